/*
 * Builds and recognises the text commands "cmd <word> <value>", sent as NUL-padded datagrams.
 * kCommands serves both directions: encode uses the kind as a row index, while the decoder
 * searches the text for each row's word in turn. A decoded command may have neither option set, so
 * a caller has to test the option as well as the kind.
 */
#include "wire/transceiver_command.h"

#include <array>

#include "datagram.h"
#include "whole_number.h"

namespace zept {
namespace {

constexpr std::string_view kCommandTag = "cmd";

struct CommandDescription {
  TransceiverCommandKind kind;
  std::string_view word;
  bool takes_value;
};

// Matched in this order: the first command whose word a datagram holds is
// the one it carries. Rows stand in the order of TransceiverCommandKind.
constexpr std::array<CommandDescription, 3> kCommands{{
    {TransceiverCommandKind::signal_command, "signal_strength_cmd", true},
    {TransceiverCommandKind::reset_modem, "reset_modem", false},
    {TransceiverCommandKind::dialing_limit, "set_international_num_dial", true},
}};

constexpr bool rows_follow_kinds() {
  for (size_t row = 0; row < kCommands.size(); ++row)
    if (static_cast<size_t>(kCommands[row].kind) != row) return false;
  return true;
}
// encode indexes kCommands by kind, so a row out of place would send another command's word; this
// stops the build instead.
static_assert(rows_follow_kinds());

// A dialing limit of 20 becomes "cmd set_international_num_dial 20" before the padding. Without a
// value, no blank follows the word.
std::string encode(TransceiverCommandKind kind, std::optional<std::string_view> value = std::nullopt) {
  std::string text = std::string(kCommandTag) + " " + std::string(kCommands[static_cast<size_t>(kind)].word);
  if (value) text += " " + std::string(*value);
  return nul_padded(text, kTransceiverCommandSize);
}

bool holds(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

// The text after the second blank, to the end; none without one.
std::optional<std::string_view> value_after_word(std::string_view text) {
  // Counts blanks and does not look at the words: "cmd signal_strength_cmd AT+CSQ" gives "AT+CSQ",
  // and further blanks stay in the value. A text that ends at its second blank gives an empty
  // value, which is not the same as none.
  size_t first = text.find(' ');
  if (first == std::string_view::npos) return std::nullopt;
  size_t second = text.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return text.substr(second + 1);
}

}  // namespace

std::string signal_strength_command(std::string_view at_command) {
  return encode(TransceiverCommandKind::signal_command, at_command);
}

std::string reset_modem_command() { return encode(TransceiverCommandKind::reset_modem); }

std::string dialing_limit_command(int max_digits) {
  return encode(TransceiverCommandKind::dialing_limit, std::to_string(max_digits));
}

std::optional<TransceiverCommand> decode_transceiver_command(std::string_view datagram) {
  std::string_view text = datagram.substr(0, datagram.find('\0'));
  if (!holds(text, kCommandTag)) return std::nullopt;
  for (const CommandDescription& description : kCommands) {
    if (!holds(text, description.word)) continue;
    TransceiverCommand command;
    command.kind = description.kind;
    std::optional<std::string_view> value =
        description.takes_value ? value_after_word(text) : std::nullopt;
    // Reached by reset_modem, which takes no value, and by the other two when the text has no
    // second blank; the kind is then reported with both options unset.
    if (!value) return command;
    // The search below covers the whole text, but neither "cmd" nor this command's word contains
    // "AT" or "at", so in a datagram built by encode a match comes from the value.
    if (description.kind == TransceiverCommandKind::signal_command) {
      // Only a datagram that names an AT command sets one.
      if (holds(text, "AT") || holds(text, "at"))
        command.signal_command = std::string(value->substr(0, kSignalCommandMaxLength));
    } else {
      command.dialing_limit = leading_number_or_zero(*value);
    }
    return command;
  }
  return std::nullopt;
}

}  // namespace zept
