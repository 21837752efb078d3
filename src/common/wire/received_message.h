// The record of a received message, as the transceiver sends it to msgcore
// ("/var/run/UNIXSOCKET") and msgcore hands it on to the inbox:
//
//   "SMSG" [modem byte] "^|^" sender "^|^" date "^|^" time "^|^" text "^|^" class "^|^"
//
// The modem byte is the binary 0-based modem index, present only for modems
// other than the first. Date "yy/mm/dd", time "hh:mm:ss"; the class is the
// encoding class of the text ("0" plain, "1" 8-bit, "2" UCS-2 hexadecimal).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zept {

inline constexpr std::string_view kReceivedMessageTag = "SMSG";
// Highest 0-based modem index a unit carries.
inline constexpr int kHighestModemIndex = 7;

struct ReceivedRecord {
  int modem = 0;  // 0-based modem index
  std::string sender;
  std::string date;
  std::string time;
  std::string text;
  std::string enc_class = "0";
};

std::string encode_received_record(const ReceivedRecord& record);

// Sender, date and time are the first fields and the class the last one; the
// text is everything between, so a text holding "^|^" stays whole. The
// closing "^|^" is optional. None for fewer than six fields, a tag other
// than "SMSG" with at most one modem byte, a modem byte above 7, or a class
// that is not a number of one to three digits (a record cut short).
std::optional<ReceivedRecord> decode_received_record(std::string_view bytes);

}  // namespace zept
