// The commands a transceiver's command port takes besides job references
// (job_reference.h). msgcore (and cfgd) write them, mlink reads them:
//
//   "cmd signal_strength_cmd <AT command>"   the command that reads the signal
//   "cmd reset_modem"                        reset the modem now
//   "cmd set_international_num_dial <n>"     at most n digits per number; 0: no limit
//
// Each goes as a 100-byte NUL-padded datagram. The reader matches loosely, as
// the transceiver always has: a datagram holding "cmd" and a command's word
// anywhere is that command, and everything else is a job reference.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zept {

inline constexpr size_t kTransceiverCommandSize = 100;
// The most a transceiver reads of one datagram of its command port.
inline constexpr size_t kTransceiverDatagramLimit = 5120;
// The longest signal command a transceiver keeps.
inline constexpr size_t kSignalCommandMaxLength = 49;

std::string signal_strength_command(std::string_view at_command);
std::string reset_modem_command();
std::string dialing_limit_command(int max_digits);

enum class TransceiverCommandKind { signal_command, reset_modem, dialing_limit };

struct TransceiverCommand {
  TransceiverCommandKind kind = TransceiverCommandKind::reset_modem;
  // signal_command: the new command (cut to 49 characters); none when the
  // datagram names no AT command, which then changes nothing.
  std::optional<std::string> signal_command;
  // dialing_limit: the leading number of the value as atoi reads it (0 for
  // none); no value at all changes nothing.
  std::optional<int> dialing_limit;
};

// The command a datagram of the command port carries (the text up to its
// first NUL); none when it is a job reference.
std::optional<TransceiverCommand> decode_transceiver_command(std::string_view datagram);

}  // namespace zept
