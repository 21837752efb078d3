/*
 * Opens an IPv4 TCP connection, sends on it and reads from it under time limits. connect_to makes
 * the socket non-blocking, so connect, send and recv return at once and the waiting is left to
 * wait_for, which polls until a deadline. The stop flag is shared by all these waits: once it is
 * set, a wait ends as an error.
 */
#include "connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "time_scale.h"

namespace zept::pushpost {
namespace {

const volatile sig_atomic_t* stop_flag = nullptr;

// Waits for `events` until the deadline (host seconds of the monotonic
// clock); a signal does not cut the wait short. 1 ready, 0 timed out, -1 error.
int wait_for(int fd, short events, double deadline) {
  while (true) {
    // Checked before each poll, so a signal that interrupts poll leads back here and a stop
    // request takes effect.
    if (stop_flag && *stop_flag) return -1;
    double left = deadline - monotonic_seconds();
    if (left <= 0) return 0;
    pollfd p{fd, events, 0};
    // The cast drops the fraction, so 1 is added: with 0.0004 s left poll waits 1 ms, not 0, which
    // would spin until the deadline.
    int rc = poll(&p, 1, static_cast<int>(left * 1000) + 1);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return -1;
    if (rc == 0) continue;
    return 1;
  }
}

}  // namespace

void set_stop_flag(const volatile sig_atomic_t* flag) { stop_flag = flag; }

ConnectError connect_to(const std::string& host, const std::string& port, double timeout, UniqueFd& out) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
    return ConnectError::unknown_host;
  sockaddr_in address{};
  address = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
  freeaddrinfo(found);

  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return ConnectError::no_socket;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return ConnectError::no_bind;
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) return ConnectError::no_connect;
    if (wait_for(fd.get(), POLLOUT, monotonic_seconds() + scaled_seconds(timeout)) != 1)
      return ConnectError::no_connect;
    // Writability only says that the attempt has ended; SO_ERROR says how, with 0 meaning
    // connected.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
      return ConnectError::no_connect;
  }
  // The caller's descriptor is replaced only on success.
  out = std::move(fd);
  return ConnectError::none;
}

bool send_all(int fd, std::string_view bytes, double timeout) {
  // One deadline covers all the partial sends, so slow progress does not extend it.
  double deadline = monotonic_seconds() + scaled_seconds(timeout);
  while (!bytes.empty()) {
    ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait_for(fd, POLLOUT, deadline) != 1) return false;
      continue;
    }
    return false;
  }
  return true;
}

ReadResult read_some(int fd, std::string& out, size_t size, double timeout) {
  int ready = wait_for(fd, POLLIN, monotonic_seconds() + scaled_seconds(timeout));
  if (ready == 0) return ReadResult::timed_out;
  if (ready < 0) return ReadResult::error;
  out.resize(size);
  while (true) {
    ssize_t got = recv(fd, out.data(), size, 0);
    if (got < 0 && errno == EINTR) continue;
    // Readiness without data counts as a timeout; the wait is not started again.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      out.clear();
      return ReadResult::timed_out;
    }
    if (got < 0) {
      out.clear();
      return ReadResult::error;
    }
    out.resize(static_cast<size_t>(got));
    return got == 0 ? ReadResult::closed : ReadResult::data;
  }
}

}  // namespace zept::pushpost
