// The GUI port (UDP 127.0.0.1:20205): every command is two datagrams, first
// its length as decimal text in a 6-byte NUL-padded datagram, then the
// command text without NUL; the server answers each command with one
// datagram of at most 599 bytes of text, which the client reads with room
// for 1024. The clients (the tools, the tests, the web programs) write the
// pair and read the reply; msgcore reads the pair and writes the reply.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zept {

inline constexpr size_t kGuiLengthDatagramSize = 6;
inline constexpr size_t kGuiReplyLimit = 599;
inline constexpr size_t kGuiReplyReadSize = 1024;
// No datagram is longer, so no longer command can be announced and sent.
inline constexpr size_t kGuiLargestCommand = 65535;
// Listings reply with this path; the file holds the listing.
inline constexpr const char* kGuiResponseFile = "/var/run/RESPONSE_FILE";

// Client side.

// The length datagram of `command`; none for a command longer than
// kGuiLargestCommand.
std::optional<std::string> encode_gui_length(std::string_view command);

// Sends the length datagram and the command from the UDP socket `fd` to the
// GUI port. False when the command is too long or a send failed.
bool send_gui_command(int fd, std::string_view command);

// Waits up to `wait_seconds` (unit time) for the reply on `fd` and returns
// its text (up to its first NUL); none on time-out or error.
std::optional<std::string> receive_gui_reply(int fd, double wait_seconds);

// Server side.

// The announced length: decimal digits up to the first NUL, within the six
// bytes of the datagram. None when it is not a number.
std::optional<size_t> decode_gui_length(std::string_view datagram);

// The command as the server takes it: the datagram cut to the announced
// length and ended at its first NUL.
std::string decode_gui_command(std::string_view datagram, size_t announced_length);

// The reply datagram: the text up to its first NUL, cut to 599 bytes.
std::string encode_gui_reply(std::string_view reply);

}  // namespace zept
