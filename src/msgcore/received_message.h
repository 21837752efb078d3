// The "SMSG" datagram of a received message, as the transceiver sends it:
// "SMSG", one byte with the modem index when it is not 0, then sender,
// date ("yy/mm/dd"), time ("hh:mm:ss"), text and encoding, each preceded by
// "^|^", and a closing "^|^".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zept::msgcore {

struct ReceivedMessage {
  uint8_t modem = 0;
  std::string sender;
  std::string date;
  std::string time;
  std::string text;
  char encoding = '\0';  // first character of the encoding field
};

// The pieces of a datagram. Sender, date and time are the first fields, the
// encoding the last one; the text is everything between, so a text holding
// the delimiter itself stays whole. Missing fields are empty.
ReceivedMessage split_received_message(std::string_view datagram);

// For UCS-2 texts (four hexadecimal digits a character): the codes of ';'
// and ':' become the characters themselves, so the keyword separators are
// found; every other group of four stays as it is.
std::string restore_separators(std::string_view hex_text);

}  // namespace zept::msgcore
