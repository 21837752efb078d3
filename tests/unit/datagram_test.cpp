/*
 * Checks the message framing and the Unix and UDP datagram helpers with real sockets inside one
 * process. A client sends to a bound server, the server receives a Datagram that also carries the
 * sender's address, and send_reply uses that address to answer. Each read that expects a reply
 * first waits for readability with a time limit, so a lost reply fails the test instead of hanging
 * it.
 */
#include "datagram.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <fcntl.h>

#include "test_support.h"

using namespace zept;

TEST(Framing, NulPaddedAndWithNul) {
  EXPECT_EQ(nul_padded("123", 6), std::string("123\0\0\0", 6));
  // Text that is too long is cut to width minus one, so the last byte is still a NUL: five
  // characters are left out of seven.
  EXPECT_EQ(nul_padded("1234567", 6), std::string("12345\0", 6));
  EXPECT_EQ(nul_padded("", 3), std::string("\0\0\0", 3));
  EXPECT_EQ(nul_padded("x", 0), "");
  EXPECT_EQ(with_nul("NOJOBS"), std::string("NOJOBS\0", 7));
  Datagram d;
  // The length is given because the literal holds a NUL; text() must stop there and ignore the
  // bytes behind it.
  d.bytes = std::string("P_JB\0garbage", 12);
  EXPECT_EQ(d.text(), "P_JB");
}

TEST(UnixDatagram, BindReplacesAStaleFileAndCarriesReplies) {
  test::TempDir dir;
  std::string server_path = dir / "SERVER";
  std::string client_path = dir / "SERVERTEMP";
  // A plain bind fails when the path already exists, so the helper has to clear the old file
  // first.
  test::write_file(server_path, "stale");
  UniqueFd server = bind_unix_datagram(server_path);
  ASSERT_TRUE(server.valid());
  // The client needs a path of its own, as the server can only reply to a sender that has an
  // address.
  UniqueFd client = bind_unix_datagram(client_path);
  ASSERT_TRUE(client.valid());
  ASSERT_TRUE(send_unix(client.get(), server_path, with_nul("add /var/tmp/x")));

  Datagram request;
  // 14 characters plus the closing NUL make 15 bytes.
  ASSERT_EQ(receive_datagram(server.get(), 300, request), 15);
  EXPECT_EQ(request.text(), "add /var/tmp/x");
  ASSERT_TRUE(send_reply(server.get(), request, "SUCCESS"));
  Datagram reply;
  ASSERT_EQ(wait_readable(client.get(), 5), 1);
  ASSERT_EQ(receive_datagram(client.get(), 100, reply), 7);
  EXPECT_EQ(reply.text(), "SUCCESS");
}

TEST(UnixDatagram, SendToNobodyFailsQuietlyAndLongPathsAreRefused) {
  test::TempDir dir;
  EXPECT_FALSE(send_unix_once(dir / "nobody", "x"));
  // A path of 201 characters does not fit a Unix socket address and must be refused, not shortened
  // to another name.
  EXPECT_FALSE(bind_unix_datagram("/" + std::string(200, 'a')).valid());
  EXPECT_FALSE(send_unix_once("/" + std::string(200, 'a'), "x"));
}

TEST(UdpLoopback, OversizedDatagramIsCutAndSenderGetsTheReply) {
  // Port 0 lets the system pick a free port, which getsockname then reports in network byte order.
  UniqueFd server = bind_udp_loopback(0);
  ASSERT_TRUE(server.valid());
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  ASSERT_EQ(getsockname(server.get(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
  uint16_t port = ntohs(bound.sin_port);

  UniqueFd client = unbound_udp();
  // The first send gives the unbound client a port, and the reply goes back to it.
  ASSERT_TRUE(send_udp_loopback(client.get(), port, std::string(100, 'x')));
  Datagram request;
  ASSERT_EQ(receive_datagram(server.get(), 64, request), 64);  // cut to what is read
  ASSERT_TRUE(send_reply(server.get(), request, "OK"));
  Datagram reply;
  ASSERT_EQ(wait_readable(client.get(), 5), 1);
  EXPECT_EQ(receive_datagram(client.get(), 1024, reply), 2);
  EXPECT_EQ(reply.text(), "OK");
}

TEST(UdpLoopback, APortHasOneOwnerAndNonBlockingReadsReturnAtOnce) {
  UniqueFd first = bind_udp_loopback(0, true);
  ASSERT_TRUE(first.valid());
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  getsockname(first.get(), reinterpret_cast<sockaddr*>(&bound), &length);
  EXPECT_FALSE(bind_udp_loopback(ntohs(bound.sin_port)).valid());
  Datagram nothing;
  EXPECT_EQ(receive_datagram(first.get(), 10, nothing), -1);
  // EAGAIN means that nothing has arrived yet, as opposed to a broken socket.
  EXPECT_EQ(errno, EAGAIN);
  // wait_readable gives 0 when the time runs out and -1 for a bad descriptor.
  EXPECT_EQ(wait_readable(first.get(), 0.01), 0);
  EXPECT_EQ(wait_readable(-1, 1), -1);
}

TEST(UdpLoopback, SocketsAreCloseOnExec) {
  UniqueFd udp = bind_udp_loopback(0);
  UniqueFd unix_socket = unbound_unix_datagram();
  // Without this flag, programs started later would inherit the sockets and could keep the port in
  // use.
  EXPECT_TRUE(fcntl(udp.get(), F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(fcntl(unix_socket.get(), F_GETFD) & FD_CLOEXEC);
}
