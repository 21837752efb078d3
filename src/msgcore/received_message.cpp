/*
 * Cuts a datagram at its delimiters and assigns the pieces to message fields by position,
 * rejoining the middle ones into the text. A separate pass over hexadecimal text restores the two
 * separator characters. Neither reports an error: a short datagram just leaves fields empty.
 */
#include "received_message.h"

#include <vector>

namespace zept::msgcore {
namespace {

constexpr std::string_view kDelimiter = "^|^";

std::vector<std::string_view> split_all(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (;;) {
    size_t end = text.find(kDelimiter);
    // Runs at least once, even for empty input, so the caller may read pieces[0] unchecked.
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + kDelimiter.size());
  }
}

std::string join(const std::vector<std::string_view>& pieces, size_t first, size_t last) {
  std::string text;
  for (size_t i = first; i < last; ++i) {
    if (i > first) text += kDelimiter;
    text += pieces[i];
  }
  return text;
}

}  // namespace

ReceivedMessage split_received_message(std::string_view datagram) {
  ReceivedMessage message;
  std::vector<std::string_view> pieces = split_all(datagram);
  // A well-formed datagram ends with the delimiter: its last piece is empty.
  if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
  std::string_view tag = pieces[0];
  // The byte's raw value is the index, not a digit: byte 1 gives modem 1.
  if (tag.size() > 4) message.modem = static_cast<uint8_t>(tag[4]);
  auto piece = [&](size_t i) { return i < pieces.size() ? std::string(pieces[i]) : std::string(); };
  message.sender = piece(1);
  message.date = piece(2);
  message.time = piece(3);
  // Tag, sender, date, time, text and encoding make 6 pieces. With the text "a^|^b" there are 7,
  // and joining 4 and 5 restores it. With 5, the last is the text and the encoding stays NUL.
  if (pieces.size() >= 6) {
    message.text = join(pieces, 4, pieces.size() - 1);
    message.encoding = pieces.back().empty() ? '\0' : pieces.back()[0];
  } else {
    message.text = piece(4);
  }
  return message;
}

std::string restore_separators(std::string_view hex_text) {
  std::string out;
  out.reserve(hex_text.size());
  for (size_t i = 0; i < hex_text.size(); i += 4) {
    // A tail shorter than four characters is copied unchanged.
    std::string_view group = hex_text.substr(i, 4);
    if (group == "003b" || group == "003B")
      out += ';';
    else if (group == "003a" || group == "003A")
      out += ':';
    else
      out += group;
  }
  return out;
}

}  // namespace zept::msgcore
