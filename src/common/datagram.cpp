/*
 * Builds UNIX and loopback UDP addresses, opens close-on-exec datagram sockets held by UniqueFd,
 * and moves one datagram per call. Binding and sending share the same address builders, and the
 * senders all end in send_to, where success is decided. receive_datagram fills a Datagram whose
 * sender address send_reply uses later, so the request must be kept as received until it is
 * answered. wait_readable comes before a receive when the caller needs a time limit.
 */
#include "datagram.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "time_scale.h"
#include "unit_path.h"

namespace zept {
namespace {

bool make_unix_address(std::string_view path, sockaddr_un& address) {
  std::string host = unit_path(path);
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // The terminator needs a byte too: with the 108-byte sun_path of Linux, a host path of 107
  // characters fits and one of 108 is refused. An empty host path is reported with the same errno.
  if (host.empty() || host.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address.sun_path, host.c_str(), host.size() + 1);
  return true;
}

sockaddr_in loopback_address(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int socket_flags(bool nonblocking) {
  return SOCK_DGRAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0);
}

bool send_to(int fd, std::string_view bytes, const sockaddr* address, socklen_t length) {
  // The one-shot senders pass their new descriptor on unchecked, so a failed socket() ends here as
  // false.
  if (fd < 0) return false;
  ssize_t sent = sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, address, length);
  // A partial count is a failure as well. An empty datagram succeeds, because 0 bytes sent equals
  // its size.
  return sent == static_cast<ssize_t>(bytes.size());
}

}  // namespace

// The view points into bytes, so it is valid only while this Datagram lives and bytes is
// unchanged.
std::string_view Datagram::text() const {
  std::string_view view(bytes);
  size_t nul = view.find('\0');
  return nul == std::string_view::npos ? view : view.substr(0, nul);
}

UniqueFd bind_unix_datagram(std::string_view path, bool nonblocking) {
  sockaddr_un address;
  if (!make_unix_address(path, address)) return UniqueFd();
  UniqueFd fd(socket(AF_UNIX, socket_flags(nonblocking), 0));
  if (!fd) return fd;
  // A socket file outlives the process that bound it, and bind() fails on an existing name. The
  // result is ignored because having nothing to remove is normal.
  unlink(address.sun_path);
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0)
    return UniqueFd();
  return fd;
}

UniqueFd unbound_unix_datagram() { return UniqueFd(socket(AF_UNIX, socket_flags(false), 0)); }

UniqueFd bind_udp_loopback(uint16_t port, bool nonblocking) {
  UniqueFd fd(socket(AF_INET, socket_flags(nonblocking), 0));
  if (!fd) return fd;
  sockaddr_in address = loopback_address(port);
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0)
    return UniqueFd();
  return fd;
}

UniqueFd unbound_udp() { return UniqueFd(socket(AF_INET, socket_flags(false), 0)); }

bool send_unix(int fd, std::string_view path, std::string_view bytes) {
  sockaddr_un address;
  if (!make_unix_address(path, address)) return false;
  return send_to(fd, bytes, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

bool send_udp_loopback(int fd, uint16_t port, std::string_view bytes) {
  sockaddr_in address = loopback_address(port);
  return send_to(fd, bytes, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

bool send_reply(int fd, const Datagram& request, std::string_view bytes) {
  // No sender address is known after a failed receive, or when an unbound UNIX socket sent the
  // request, so there is nowhere to reply.
  if (request.from_length == 0) return false;
  return send_to(fd, bytes, reinterpret_cast<const sockaddr*>(&request.from),
                 request.from_length);
}

bool send_unix_once(std::string_view path, std::string_view bytes) {
  UniqueFd fd = unbound_unix_datagram();
  return send_unix(fd.get(), path, bytes);
}

bool send_udp_once(uint16_t port, std::string_view bytes) {
  UniqueFd fd = unbound_udp();
  return send_udp_loopback(fd.get(), port, bytes);
}

std::string nul_padded(std::string_view text, size_t size) {
  std::string out(size, '\0');
  // Must come before size - 1, which would wrap to a huge value for 0. With size 4, "hello"
  // becomes "hel" and a NUL.
  if (size == 0) return out;
  size_t length = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out.data(), text.data(), length);
  return out;
}

std::string with_nul(std::string_view text) {
  std::string out(text);
  out.push_back('\0');
  return out;
}

long receive_datagram(int fd, size_t max_bytes, Datagram& out, int flags) {
  out.bytes.assign(max_bytes, '\0');
  out.from = sockaddr_storage{};
  // recvfrom reads this as the room available for the address and overwrites it with the length
  // really used, so it has to be reset before each call.
  out.from_length = sizeof out.from;
  ssize_t got = recvfrom(fd, out.bytes.data(), max_bytes, flags,
                         reinterpret_cast<sockaddr*>(&out.from), &out.from_length);
  if (got < 0) {
    // Clearing both keeps a reused Datagram from showing blank filler as text or offering an
    // address to reply to.
    out.bytes.clear();
    out.from_length = 0;
    return -1;
  }
  out.bytes.resize(static_cast<size_t>(got));
  return static_cast<long>(got);
}

int wait_readable(int fd, double unit_seconds) {
  // FD_SET with a descriptor outside 0 to FD_SETSIZE - 1 would touch memory beyond the set.
  if (fd < 0 || fd >= FD_SETSIZE) {
    errno = EBADF;
    return -1;
  }
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  timeval timeout = scaled_timeval(unit_seconds);
  int ready = select(fd + 1, &readable, nullptr, nullptr, &timeout);
  if (ready < 0) return -1;
  return ready > 0 ? 1 : 0;
}

}  // namespace zept
