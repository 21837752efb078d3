// The framing of the GUI port (UDP 20205): a length datagram (the command
// length as decimal text, 6 bytes NUL-padded), then the command datagram;
// one reply datagram of at most 599 bytes of text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zept::msgcore {

inline constexpr size_t kLengthDatagramSize = 6;
inline constexpr size_t kGuiReplyLimit = 599;
inline constexpr int kGuiCommandsPerPass = 25;
// No datagram is longer; a larger announced length cannot be filled.
inline constexpr size_t kLargestCommand = 65535;
// How long the server waits for the command after its length (unit seconds).
inline constexpr double kCommandWaitSeconds = 1.0;

// The announced length: decimal digits up to the first NUL (at most the six
// bytes of the datagram). None when it is not a number.
std::optional<size_t> parse_length_datagram(std::string_view bytes);

// The command as the server sees it: the datagram cut to the announced
// length and ended at its first NUL.
std::string cut_command(std::string_view datagram, size_t announced_length);

// The reply datagram: "OK" as two bytes, any other text cut to 599 bytes.
std::string gui_reply_bytes(std::string_view reply);

}  // namespace zept::msgcore
