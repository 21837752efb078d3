// One TCP connection to the customer's server, with every wait bounded, so
// a server that never answers, or answers a byte at a time, cannot hold
// pushpost (and the post rxvault waits for) for good.
#pragma once

#include <csignal>
#include <string>
#include <string_view>

#include "unique_fd.h"

namespace zept::pushpost {

// A flag that, once set (by a signal handler), ends every wait at once.
void set_stop_flag(const volatile sig_atomic_t* flag);

enum class ConnectError { none, unknown_host, no_socket, no_bind, no_connect };

// Resolves the host and connects to it within `timeout` unit seconds (the
// socket is bound to any local address and port first).
ConnectError connect_to(const std::string& host, const std::string& port, double timeout, UniqueFd& out);

// Sends everything within `timeout` unit seconds. False on failure.
bool send_all(int fd, std::string_view bytes, double timeout);

enum class ReadResult { data, closed, timed_out, error };

// One read of up to `size` bytes, waiting at most `timeout` unit seconds.
ReadResult read_some(int fd, std::string& out, size_t size, double timeout);

}  // namespace zept::pushpost
