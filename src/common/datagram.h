// Local datagram endpoints: UNIX datagram sockets under the unit root and UDP
// on 127.0.0.1, with the framings the programs use on them.
//
// Paths are unit paths ("/var/run/UNIXSOCKET"); unit_path() is applied here.
// Every socket is close-on-exec; sends never raise SIGPIPE.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "unique_fd.h"

namespace zept {

// A received datagram and where it came from.
struct Datagram {
  std::string bytes;
  sockaddr_storage from{};
  socklen_t from_length = 0;

  // The text up to the first NUL (receivers treat a datagram as a C text).
  std::string_view text() const;
};

// UNIX datagram socket bound at `path` after removing any file there.
// Invalid on failure (errno set).
UniqueFd bind_unix_datagram(std::string_view path, bool nonblocking = false);

// An unbound UNIX datagram socket, for senders that expect no reply.
UniqueFd unbound_unix_datagram();

// UDP socket bound to 127.0.0.1:port (SO_REUSEADDR not set: a port has one
// owner). Invalid on failure.
UniqueFd bind_udp_loopback(uint16_t port, bool nonblocking = false);

// An unbound UDP socket (an ephemeral port once it sends).
UniqueFd unbound_udp();

// Sends `bytes` as one datagram. False when it could not be sent (no reader
// bound, buffer full for a non-blocking socket, ...).
bool send_unix(int fd, std::string_view path, std::string_view bytes);
bool send_udp_loopback(int fd, uint16_t port, std::string_view bytes);
bool send_reply(int fd, const Datagram& request, std::string_view bytes);

// One-shot sends from a fresh unbound socket.
bool send_unix_once(std::string_view path, std::string_view bytes);
bool send_udp_once(uint16_t port, std::string_view bytes);

// Framings.
// `text` in a zeroed buffer of exactly `size` bytes, cut to size - 1 so that
// a NUL always follows it.
std::string nul_padded(std::string_view text, size_t size);
// `text` followed by its NUL.
std::string with_nul(std::string_view text);

// Receives one datagram of at most `max_bytes` (a longer one is cut). Returns
// the byte count, 0 for an empty datagram, -1 on error (errno set; EAGAIN for
// nothing waiting on a non-blocking socket).
long receive_datagram(int fd, size_t max_bytes, Datagram& out, int flags = 0);

// Waits until `fd` is readable for at most `unit_seconds` of unit time
// (scaled). 1 readable, 0 time-out, -1 error (EINTR included).
int wait_readable(int fd, double unit_seconds);

}  // namespace zept
