/*
 * Carries one request to a slave over a fresh non-blocking socket and classifies what comes back.
 * Connect, send and receive each wait through wait_for against a deadline of their own, set once,
 * so interrupted or partial steps do not lengthen it. A failure before the request is fully sent
 * leaves the code at kLinkFailed; after that the code depends on what was read.
 */
#include "slave_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "lb_trace.h"
#include "time_scale.h"
#include "unique_fd.h"

namespace zept::spreader {
namespace {

// 1 ready, 0 timed out, -1 error. A signal does not cut the wait short.
int wait_for(int fd, short events, double deadline) {
  while (true) {
    double left = deadline - monotonic_seconds();
    if (left <= 0) return 0;
    pollfd p{fd, events, 0};
    // Rounded up by 1 ms, since a remainder under a millisecond would otherwise become 0 and make
    // the loop spin.
    int rc = poll(&p, 1, static_cast<int>(left * 1000) + 1);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return -1;
    if (rc == 0) continue;
    return 1;
  }
}

double deadline_in(double unit_seconds) { return monotonic_seconds() + scaled_seconds(unit_seconds); }

bool connect_within(int fd, const sockaddr_in& address, double unit_seconds) {
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  // An interrupted connect goes on in the background like one in progress, so both wait for the
  // socket to become writable.
  if (errno != EINPROGRESS && errno != EINTR) return false;
  if (wait_for(fd, POLLOUT, deadline_in(unit_seconds)) != 1) return false;
  int error = 0;
  socklen_t length = sizeof error;
  // Writable only means the attempt has ended; SO_ERROR tells whether it succeeded.
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool send_within(int fd, std::string_view bytes, double unit_seconds) {
  double deadline = deadline_in(unit_seconds);
  // send may take only part of the bytes, so that part is cut off and the rest goes out under the
  // same deadline.
  while (!bytes.empty()) {
    ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, POLLOUT, deadline) == 1) continue;
    return false;
  }
  return true;
}

enum class Received { answer, nothing, failed };

// Reads until a line end, the peer's close or one byte past the limit.
Received receive_answer(int fd, double unit_seconds, std::string& out) {
  double deadline = deadline_in(unit_seconds);
  // One byte more than the limit, so an overlong reply can reach 352 bytes and parse_slave_answer
  // can tell it from one of exactly 351.
  char buffer[kSlaveAnswerLimit + 1];
  while (out.size() <= kSlaveAnswerLimit && out.find('\n') == std::string::npos) {
    int ready = wait_for(fd, POLLIN, deadline);
    if (ready < 0) return Received::failed;
    if (ready == 0) break;
    ssize_t got = recv(fd, buffer, sizeof buffer - out.size(), 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got < 0) return Received::failed;
    if (got == 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  // A time-out or close after some bytes still counts as an answer, judged by what arrived.
  return out.empty() ? Received::nothing : Received::answer;
}

}  // namespace

SlaveExchange send_tcp_msg(const std::string& ip, int port, const std::string& request,
                           const ExchangeLimits& limits) {
  SlaveExchange exchange;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  trace_request(ip, request);
  // inet_pton takes only a numeric IPv4 address, so no name lookup can stall here. The port is
  // tested as an int because the cast above would turn 65537 into 1.
  if (port < 1 || port > 65535 || inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1 || !fd ||
      !connect_within(fd.get(), address, limits.connect_seconds)) {
    trace(TraceDirection::error, ip, "Failed to Connect");
    return exchange;
  }
  if (!send_within(fd.get(), request, limits.send_seconds)) {
    trace(TraceDirection::error, ip, "Failed to Send");
    return exchange;
  }
  std::string text;
  Received received = receive_answer(fd.get(), limits.answer_seconds, text);
  if (received == Received::failed) {
    trace(TraceDirection::error, ip, "Failed to Receive");
    return exchange;
  }
  if (received == Received::nothing) {
    // A peer that closed without a word took nothing; one that stays silent
    // may be working on it, and is not asked again.
    bool closed = false;
    char probe;
    // Peeks without waiting: 0 means the peer has closed, and any other result is reported as
    // kNoAnswer.
    ssize_t got = recv(fd.get(), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0) closed = true;
    trace(TraceDirection::error, ip, closed ? "Failed to Receive: connection closed" : "Failed to Receive");
    exchange.code = closed ? kLinkFailed : kNoAnswer;
    return exchange;
  }
  trace(TraceDirection::from_slave, ip, text);
  exchange.text = text;
  exchange.answer = parse_slave_answer(text);
  switch (exchange.answer.kind) {
    // An accepted reply has at least five characters, as in "a 1 2", so its length cannot be
    // mistaken for kNoAnswer, which is 0.
    case SlaveAnswerKind::accepted: exchange.code = static_cast<int>(text.size()); break;
    case SlaveAnswerKind::login_refused: exchange.code = kLoginRefused; break;
    default: exchange.code = kErrorAnswer; break;
  }
  return exchange;
}

}  // namespace zept::spreader
