// The records that bring messages into the inbox: the SMSG record msgcore
// forwards for every received message, and the records of the legacy
// smsinbox .dat files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zept::rxvault {

// One received message as the inbox stores it.
struct InboxMessage {
  int modem = 0;  // 0-based modem index (the inbox stores modem + 1)
  std::string sender;
  std::string date;  // "yy/mm/dd"
  std::string time;  // "hh:mm:ss"
  std::string text;
  std::string enc_class = "0";  // "0", "1" or "2"
};

// Highest 0-based modem index a unit carries.
constexpr int kMaxModemIndex = 7;

// The "^|^"-separated fields of a record; a closing "^|^" after the last
// field is optional (it ends the record rather than opening an empty field).
std::vector<std::string_view> split_record_fields(std::string_view record);

// Parses "SMSG" + optional modem byte + "^|^" sender, date, time, text and
// class. The text is everything between the time and the last field, so a
// text holding "^|^" is kept whole. None for fewer than six fields, a tag
// other than "SMSG" with at most one modem byte, a modem byte above 7 or a
// class that is not a number.
std::optional<InboxMessage> parse_inbox_record(std::string_view record);

// Parses a legacy record "sender^|^date^|^time^|^text" (at least four
// fields; later ones are not part of the message) of 0-based modem `modem`;
// class 0.
std::optional<InboxMessage> parse_legacy_record(std::string_view record, int modem);

}  // namespace zept::rxvault
