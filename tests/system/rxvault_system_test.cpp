// rxvault as a daemon in a unit root: messages arrive on
// /var/run/INBOXSQL_SMS exactly as msgcore sends them (an 8-byte big-endian
// header, then the record with its NUL, from /var/run/INBOXSQL_SMSTEMP) and
// are fetched through the polling interface and the web pages' requests.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "big_endian.h"
#include "sqlite_db.h"
#include "test_support.h"
#include "wire/endpoints.h"

using namespace zept;
namespace fs = std::filesystem;

namespace {

// A UNIX datagram socket bound at a host path.
class HostSocket {
 public:
  // The socket is bound to a path, not just opened, because the tests take part under fixed
  // addresses: as msgcore, as a page or as the polling client.
  explicit HostSocket(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = make_address(path);
    // bind fails when the path already exists, even if the socket that made it is long closed.
    unlink(path.c_str());
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot bind " + path);
  }
  // Removing the path lets the daemon's later sends to it fail and lets the next object bind it;
  // poll makes a new client on the same path for each request.
  ~HostSocket() {
    close(fd_);
    unlink(path_.c_str());
  }
  // A copy would close the same descriptor and unlink the same path a second time.
  HostSocket(const HostSocket&) = delete;
  HostSocket& operator=(const HostSocket&) = delete;

  // A datagram goes out whole or not at all, so success means that the full size was sent. It
  // returns false when nothing is bound at the target path.
  bool send(const std::string& to, const std::string& bytes) {
    sockaddr_un address = make_address(to);
    return sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                  reinterpret_cast<sockaddr*>(&address),
                  sizeof address) == static_cast<ssize_t>(bytes.size());
  }

  // One datagram, or none within the time-out.
  std::optional<std::string> receive(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd_, &readable);
    // Splits the milliseconds into seconds and microseconds: 300 ms gives 0 and 300000, 10 s gives
    // 10 and 0.
    timeval wait{static_cast<time_t>(timeout.count() / 1000),
                 static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    if (select(fd_ + 1, &readable, nullptr, nullptr, &wait) != 1) return std::nullopt;
    // recv cuts a datagram to the size of the buffer, so 65536 bytes is the longest one that can
    // be seen whole.
    std::string buffer(65536, '\0');
    ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
    if (n < 0) return std::nullopt;
    // Cut to the received size, not at a NUL, so closing NULs stay in the text and the tests can
    // compare them. An empty datagram gives an empty string, which differs from no datagram.
    buffer.resize(static_cast<size_t>(n));
    return buffer;
  }

 private:
  // The path and its NUL must fit in sun_path, which has 108 bytes on Linux.
  static sockaddr_un make_address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
  }
  int fd_ = -1;
  std::string path_;
};

// Two big-endian words: header(1, 40) is 00 00 00 01 00 00 00 28. Type 1 announces a record of
// that many bytes; type 4 switches push delivery with 0 or 1 and has no record after it.
std::string header(int32_t type, int32_t value) {
  std::string bytes;
  append_be32(bytes, type);
  append_be32(bytes, value);
  return bytes;
}

// Put together from two datagrams: the status comes from an 8-byte head, the text from the
// datagram after it. Status 3 marks the last answer to a request.
struct Answer {
  int32_t status;
  std::string text;
};

// The tests prepare files under root_ first and then call start, so the daemon finds them when it
// comes up. Storing is asynchronous, so a test sends records, waits with wait_for_rows and only
// then polls or reads files.
class RxvaultUnit : public ::testing::Test {
 protected:
  void start() {
    // With old paths gone, the three sockets existing again shows that this daemon has bound them.
    // Without this, leftovers would end the wait below too early.
    for (const char* socket :
         {endpoints::kInboxAddSocket, endpoints::kInboxPageSocket, endpoints::kRecvApiSocket})
      fs::remove(root_ / socket);
    daemon_ = test::Process({root_ / "/bin/rxvault"}, root_.env());
    ASSERT_TRUE(test::wait_until([&] {
      return test::path_exists(root_ / endpoints::kInboxAddSocket) &&
             test::path_exists(root_ / endpoints::kInboxPageSocket) &&
             test::path_exists(root_ / endpoints::kRecvApiSocket);
    })) << daemon_.stderr_text();
    msgcore_ = std::make_unique<HostSocket>(root_ / endpoints::kInboxSenderSocket);
  }

  // As msgcore forwards an SMSG datagram: its length with the NUL, then the text with it.
  void send_record(const std::string& record) {
    // Header and record are separate datagrams and must go in this order. For
    // "SMSG^|^+1^|^20/12/20", 20 characters long, the header says 21 to count the NUL.
    ASSERT_TRUE(msgcore_->send(root_ / endpoints::kInboxAddSocket,
                               header(1, static_cast<int32_t>(record.size() + 1))));
    ASSERT_TRUE(msgcore_->send(root_ / endpoints::kInboxAddSocket, record + '\0'));
  }

  // Every answer to one polling request, up to the last (empty when none came).
  std::vector<Answer> poll(const std::string& request,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    // Has to be bound before the request goes out, as the answers are sent to this path.
    HostSocket client(root_ / endpoints::kRecvApiReplySocket);
    std::vector<Answer> answers;
    if (!client.send(root_ / endpoints::kRecvApiSocket, request)) return answers;
    while (true) {
      // The time-out applies to each datagram anew, so a request with several answers may take
      // longer than one time-out in all.
      std::optional<std::string> head = client.receive(timeout);
      if (!head || head->size() != 8) break;
      Answer answer{};
      int32_t length = 0;
      read_be32(*head, 0, answer.status);
      read_be32(*head, 4, length);
      std::optional<std::string> text = client.receive(timeout);
      if (!text) break;
      answer.text = *text;
      answers.push_back(answer);
      // Without this stop, each successful poll would sit out a full time-out waiting for a head
      // that does not come.
      if (answer.status == 3) break;
    }
    return answers;
  }

  // Waits until the inbox holds `rows` rows (the daemon stores asynchronously).
  bool wait_for_rows(int64_t rows) {
    // Each try opens the database afresh. Read-only mode does not create a missing file, so a test
    // that looks too early cannot get in the daemon's way, and the default of -1 never matches a
    // row count.
    return test::wait_until([&] {
      Database db;
      if (db.open(root_ / "/var/Inbox/Inbox.db", SQLITE_OPEN_READONLY) != SQLITE_OK) return false;
      return db.query_int("select count(*) from inbox", {}, -1) == rows;
    });
  }

  std::vector<int32_t> counts() {
    std::string bytes = test::read_file(root_ / "/var/run/inbox_count");
    std::vector<int32_t> values;
    int32_t value;
    // Reads big-endian words until fewer than four bytes are left; a file of 32 bytes gives eight
    // values.
    for (size_t offset = 0; read_be32(bytes, offset, value); offset += 4) values.push_back(value);
    return values;
  }

  test::UnitRoot root_;
  test::Process daemon_;
  std::unique_ptr<HostSocket> msgcore_;
};

// Six unused fields that fill a request up to its full number. "querycount" with them makes 7
// fields, and "tcp^|^recvmsg^|^Nil" with them makes 9.
const std::string kAllNil = "^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil";

}  // namespace

TEST_F(RxvaultUnit, StoresWhatMsgcoreSendsAndServesItToThePollingClient) {
  start();
  const std::string record = "SMSG^|^+4915112345^|^20/12/20^|^10:20:30^|^Hello & welcome^|^0^|^";
  send_record(record);
  send_record(record);  // the same record again
  send_record(std::string("SMSG") + '\x01' + "^|^+4916^|^20/12/21^|^11:00:00^|^it's me^|^1^|^");
  // Three records were sent but two rows are expected, because the exact repeat is not stored
  // again.
  ASSERT_TRUE(wait_for_rows(2));
  EXPECT_EQ(counts(), (std::vector<int32_t>{1, 1, 0, 0, 0, 0, 0, 0}));

  std::vector<Answer> count = poll("http^|^querycount" + kAllNil);
  ASSERT_EQ(count.size(), 1u);
  EXPECT_EQ(count[0].status, 3);
  // Appending the char '\0' puts the NUL into the expected text, as this answer includes it. The
  // line-form answers below are compared without one.
  EXPECT_EQ(count[0].text, std::string("Count:2") + '\0');

  // The hand client fetches one message in the XML form...
  auto env = root_.env();
  // The client program runs in the same unit root through env and takes the place of poll. The
  // unread count of 1 shows that the fetched message no longer counts, and the text arrives
  // percent-encoded, with & as %26.
  test::RunResult fetched =
      test::run({test::bin_dir() + "/recvapi-client", "-v", "--http", "recvmsg", "1"}, env);
  ASSERT_EQ(fetched.status, 0) << fetched.err;
  EXPECT_NE(fetched.out.find("<Unread_Available>1</Unread_Available>"), std::string::npos);
  EXPECT_NE(fetched.out.find("<SenderNumber>+4915112345</SenderNumber>"), std::string::npos);
  EXPECT_NE(fetched.out.find("<Message>Hello%20%26%20welcome</Message>"), std::string::npos);
  EXPECT_NE(fetched.err.find("status 3"), std::string::npos);

  // ...and the other in the line form; then nothing is left.
  std::vector<Answer> rest = poll("tcp^|^recvmsg^|^Nil" + kAllNil);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].text,
            "From: Telvora Zept/1.41\r\n1\r\n1\r\n01\r\nMsg_index_1\r\n+4916\r\n20/12/21\r\n"
            "11:00:00\r\nExtended ASCII\r\nit's me\r\n");
  // With nothing left to fetch there is still one answer, with zero counts, so a client can tell
  // an empty inbox from a daemon that does not respond.
  std::vector<Answer> none = poll("tcp^|^recvmsg^|^Nil" + kAllNil);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].text, "From: Telvora Zept/1.41\r\n1\r\n0\r\n00\r\n");
}

TEST_F(RxvaultUnit, AnswersThePagesDisplayAndClear) {
  start();
  // The seconds run from 01 to 25, padded to two digits, so no record repeats another and all of
  // them are stored.
  for (int i = 1; i <= 25; ++i)
    send_record("SMSG^|^+49^|^20/12/20^|^10:00:" + std::string(i < 10 ? "0" : "") +
                std::to_string(i) + "^|^page " + std::to_string(i) + "^|^0^|^");
  ASSERT_TRUE(wait_for_rows(25));

  HostSocket page(root_ / endpoints::kInboxPageReplySocket);
  ASSERT_TRUE(page.send(root_ / endpoints::kInboxPageSocket, std::string("display 1 11") + '\0'));
  std::optional<std::string> reply = page.receive();
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->back(), '\0');
  std::string text = reply->substr(0, reply->size() - 1);
  ASSERT_TRUE(text.starts_with("25 /var/tmp/")) << text;
  // Skips the three characters "25 ", the total of rows, and leaves the path, which is relative to
  // the unit root.
  std::string bytes = test::read_file(root_ / text.substr(3));
  int32_t length = 0;
  // The page file has a big-endian length before each record. Display starts at place 11 with the
  // newest first: place 1 is page 25, so place 11 is page 15.
  ASSERT_TRUE(read_be32(bytes, 0, length));
  EXPECT_EQ(bytes.substr(4, static_cast<size_t>(length)),
            "1^|^+49^|^20/12/20^|^10:00:15^|^page 15^|^0^|^0");

  // A modem number that is not digits is refused; a good one clears.
  for (const char* bad : {"clear 1 or 1=1", "clear x", "clear ../1", "display 1' 1"})
    ASSERT_TRUE(page.send(root_ / endpoints::kInboxPageSocket, std::string(bad) + '\0'));
  // None of the four requests may bring a reply. The pause also gives the daemon time to act on
  // them before the rows are counted again.
  EXPECT_FALSE(page.receive(std::chrono::milliseconds(300)));
  ASSERT_TRUE(wait_for_rows(25));
  ASSERT_TRUE(page.send(root_ / endpoints::kInboxPageSocket, std::string("clear 1") + '\0'));
  ASSERT_TRUE(wait_for_rows(0));
  // The count file is separate from the database and may change a moment after the rows are gone,
  // hence the wait.
  ASSERT_TRUE(test::wait_until([&] { return counts()[0] == 0; }));
  EXPECT_TRUE(daemon_.running());
}

TEST_F(RxvaultUnit, RemovesAPageFileNobodyWaitsFor) {
  start();
  send_record("SMSG^|^+49^|^20/12/20^|^10:00:00^|^lonely^|^0^|^");
  ASSERT_TRUE(wait_for_rows(1));
  {
    // cfgd's way of sending: from its own path, not waiting for the page reply.
    HostSocket cfgd(root_ / endpoints::kCfgdInboxSocket);
    // This test binds no page reply socket, so the daemon's reply has no receiver and nobody would
    // learn the name of the page file.
    ASSERT_TRUE(cfgd.send(root_ / endpoints::kInboxPageSocket, std::string("display 1 1") + '\0'));
  }
  // The polling answer comes after the page request was handled.
  ASSERT_EQ(poll("querycount" + kAllNil).size(), 1u);
  for (const auto& entry : fs::directory_iterator(root_ / "/var/tmp"))
    ADD_FAILURE() << "left behind: " << entry.path();
}

// The bad input goes in first and one good record last. Datagrams on one socket are read in order,
// so once the good one is stored the others have been dealt with, and a count of exactly 1 shows
// that none of them became a row.
TEST_F(RxvaultUnit, BadInputChangesNothingAndKillsNothing) {
  start();
  std::string inbox = root_ / endpoints::kInboxAddSocket;
  send_record("SMSG^|^+1^|^20/12/20^|^10:00:00^|^0^|^");     // five fields
  send_record("SMSG^|^+1^|^20/12/20");                       // three
  send_record("SMSG^|^+1^|^20/12/20^|^10:00:01^|^^|^0^|^");  // empty text
  send_record("SMSG^|^+1^|^20/12/20^|^10:00:02^|^" + std::string(4000, 'h') + "^|^0^|^");
  // Promises 40 bytes, but another header comes next, so the daemon must find its way back to the
  // start of a message.
  ASSERT_TRUE(msgcore_->send(inbox, header(1, 40)));  // a header alone
  ASSERT_TRUE(msgcore_->send(inbox, header(9, 0)));   // an unknown type
  // Nine bytes, one more than a header has.
  ASSERT_TRUE(msgcore_->send(inbox, "garbage!!"));
  // Valid as a record: the quote and the SQL words must be stored as plain text, and the table
  // must still be there afterwards.
  send_record("SMSG^|^+1^|^20/12/20^|^10:00:03^|^x'); drop table inbox; --^|^0^|^");
  ASSERT_TRUE(wait_for_rows(1));

  // Too few fields, recvmsg without a leading form, an unknown form, no fields at all, and two
  // that are too long: the fifth has 10 + 36 + 520 = 566 characters, the sixth 600.
  for (const std::string& request :
       {std::string("querycount^|^Nil^|^Nil"), std::string("recvmsg") + kAllNil,
        std::string("ftp^|^querycount") + kAllNil, std::string("drop table inbox"),
        "querycount" + kAllNil + std::string(520, '^'), std::string(600, 'q')}) {
    // Silence can only be shown by letting the time run out, so the wait is short; with the
    // default of 10 s the six requests would take a minute.
    EXPECT_TRUE(poll(request, std::chrono::milliseconds(300)).empty()) << request;
  }
  // The SQL words stand in the ninth field of the request too, where other requests have Nil. The
  // stored message must still come back with its text unchanged.
  std::vector<Answer> answers =
      poll("tcp^|^recvmsg^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil^|^x'); drop table inbox; --");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_NE(answers[0].text.find("\r\nx'); drop table inbox; --\r\n"), std::string::npos);
  EXPECT_TRUE(daemon_.running());
}

TEST_F(RxvaultUnit, StartUpRestoresConvertsAndImports) {
  // A saved inbox of the old six-column layout in the archive...
  fs::create_directories(root_ / "/var/Inbox");
  {
    // The block ends the database object before tar packs the directory.
    Database old;
    ASSERT_EQ(old.open(root_ / "/var/Inbox/Inbox.db"), SQLITE_OK);
    ASSERT_EQ(
        old.exec("create table inbox (modem_index INTEGER, number varchar(60),iDate datetime, "
                 "iTime datetime, sms_txt varchar(281), status varchar(4));"
                 "insert into inbox values (1,'+30','19/01/01','08:00:00','archived','0')"),
        SQLITE_OK);
  }
  // ...with a legacy file of older firmware beside it.
  std::string record = "+31^|^19/01/02^|^09:00:00^|^legacy^|^";
  std::string legacy;
  // This length leaves out any NUL, unlike the header on the socket: the record has 37 characters
  // and the file says 37.
  append_be32(legacy, static_cast<int32_t>(record.size()));
  legacy += record;
  test::write_file(root_ / "/var/Inbox/smsinbox.dat", legacy);
  ASSERT_EQ(
      test::run({"tar", "-C", root_ / "/var", "-zcf", root_ / "/var/Inbox.tar.gz", "Inbox"}).status,
      0);
  // Now the archive is the only source, so the rows found later must have come out of it.
  fs::remove_all(root_ / "/var/Inbox");
  start();
  // One row from the converted table and one from the legacy file. Both sources must then be gone,
  // so that another start cannot bring the same messages in again.
  ASSERT_TRUE(wait_for_rows(2));
  EXPECT_FALSE(test::path_exists(root_ / "/var/Inbox.tar.gz"));
  EXPECT_FALSE(test::path_exists(root_ / "/var/Inbox/smsinbox.dat"));
  std::vector<Answer> answers = poll("tcp^|^recvmsg^|^Nil" + kAllNil);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_NE(answers[0].text.find("+30\r\n19/01/01\r\n08:00:00\r\nASCII\r\narchived\r\n"),
            std::string::npos);
  EXPECT_NE(answers[0].text.find("+31\r\n19/01/02\r\n09:00:00\r\nASCII\r\nlegacy\r\n"),
            std::string::npos);
  // The flash command is not run on a device here; its command line is looked up in standins.log
  // instead.
  std::string flashed = test::read_file(root_ / "/var/log/standins.log");
  EXPECT_NE(flashed.find("/bin/flash -w -c -f " + (root_ / "/var/Inbox.tar.gz") + " -d " +
                         (root_ / "/dev/mtd5")),
            std::string::npos)
      << flashed;
}

TEST_F(RxvaultUnit, PushDeliveryStoresAsHandedOnUntilSwitchedOff) {
  // Written before start, so the daemon comes up with push delivery on. The push answer socket
  // existing is the sign of that state throughout this test.
  test::write_file(root_ / "/var/config/http_server_conf", "status=enable\nprotocol=1\n");
  start();
  // Bound right after the request sockets.
  EXPECT_TRUE(
      test::wait_until([&] { return test::path_exists(root_ / endpoints::kPushAnswerSocket); }));
  send_record("SMSG^|^+1^|^20/12/20^|^10:00:00^|^pushed^|^0^|^");
  ASSERT_TRUE(wait_for_rows(1));
  // The message is in the inbox but does not count as available to polling, because it is already
  // waiting in the queue for push delivery, as the next check shows.
  EXPECT_EQ(poll("querycount" + kAllNil)[0].text, std::string("Count:0") + '\0');
  {
    Database queue;
    ASSERT_EQ(queue.open(root_ / "/var/Inbox/Undelivered.db", SQLITE_OPEN_READONLY), SQLITE_OK);
    EXPECT_EQ(queue.query_int("select count(*) from undelivered where sms_txt='pushed'", {}), 1);
  }

  // Switching off must also remove the answer socket; waiting for that makes sure the next record
  // is handled with push delivery off.
  ASSERT_TRUE(msgcore_->send(root_ / endpoints::kInboxAddSocket, header(4, 0)));
  ASSERT_TRUE(
      test::wait_until([&] { return !test::path_exists(root_ / endpoints::kPushAnswerSocket); }));
  send_record("SMSG^|^+1^|^20/12/20^|^10:00:01^|^polled^|^0^|^");
  ASSERT_TRUE(wait_for_rows(2));
  // There are two rows but only "polled" counts: switching off does not hand the earlier pushed
  // message back to the polling side.
  EXPECT_EQ(poll("querycount" + kAllNil)[0].text, std::string("Count:1") + '\0');

  ASSERT_TRUE(msgcore_->send(root_ / endpoints::kInboxAddSocket, header(4, 1)));
  ASSERT_TRUE(
      test::wait_until([&] { return test::path_exists(root_ / endpoints::kPushAnswerSocket); }));
  EXPECT_TRUE(daemon_.running());
}

TEST_F(RxvaultUnit, EndsWhenTheDatabaseCannotBeOpened) {
  // A plain file in the directory's place means that no database can be opened below it. The
  // daemon is started directly, since start() would fail while waiting for sockets.
  fs::remove_all(root_ / "/var/Inbox");
  test::write_file(root_ / "/var/Inbox", "not a directory");
  test::Process daemon({root_ / "/bin/rxvault"}, root_.env());
  std::optional<int> status = daemon.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  EXPECT_NE(daemon.stderr_text().find("Can't open database: "), std::string::npos);
}
