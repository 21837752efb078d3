// The configuration service's datagrams (UDP 127.0.0.1:32000): a request is
// one datagram holding a one-line command of at most 1023 characters (words
// separated by spaces, optionally ended by a newline); the answer is one
// datagram of exactly 1024 bytes holding the reply text ended by a NUL. The
// clients (the web programs, msgcore's notices, the tools) write requests and
// read answers; cfgd reads requests and writes answers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zept {

inline constexpr size_t kCfgdCommandLimit = 1023;
inline constexpr size_t kCfgdAnswerSize = 1024;
// Room for one byte more than the longest request, so that a longer one shows.
inline constexpr size_t kCfgdRequestReadSize = kCfgdAnswerSize + 1;

// Client side.

// The request datagram: the command and its NUL. None when the command is
// longer than 1023 characters.
std::optional<std::string> encode_cfgd_command(std::string_view command);

// The command in a zeroed 1024-byte datagram, the form the web programs send
// (cut to 1023 characters).
std::string encode_cfgd_padded_command(std::string_view command);

// Sends the command from the UDP socket `fd` to the service. False when it is
// too long or the send failed.
bool send_cfgd_command(int fd, std::string_view command);

// The reply text of an answer datagram (up to its first NUL).
std::string decode_cfgd_answer(std::string_view datagram);

// Waits up to `wait_seconds` (unit time) for the answer on `fd`; none on
// time-out or error.
std::optional<std::string> receive_cfgd_answer(int fd, double wait_seconds);

// Server side.

// The command text of a request datagram: up to its first NUL and its first
// newline. None when the text is longer than 1023 characters.
std::optional<std::string> decode_cfgd_command(std::string_view datagram);

// The 1024-byte answer: the reply cut to 1023 characters, NUL-filled.
std::string encode_cfgd_answer(std::string_view reply);

}  // namespace zept
