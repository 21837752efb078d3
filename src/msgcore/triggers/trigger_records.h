// The record framing of the trigger tables: a record is its length as
// decimal digits immediately followed by that many bytes of record text; the
// text starts with "^|^" and every field is followed by "^|^". A length that
// cannot be read, or 0, or one running past the end of the file ends the
// table.
//
// Header-only, so the list maintenance (linked with the address book) and the
// table commands share one reading of the format.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fields.h"

namespace zept::msgcore::trigger_records {

inline constexpr std::string_view kBroadcastTable = "/var/config/trigger_broadcast";
inline constexpr std::string_view kActionTable = "/var/config/trigger_ctrl";
inline constexpr std::string_view kPreconfTable = "/var/config/preconf_sms";
inline constexpr std::string_view kAuthorisedList = "/var/config/authenticate_list";

// Fields per record of each table.
inline constexpr size_t kBroadcastFields = 7;
inline constexpr size_t kActionFields = 4;
inline constexpr size_t kPreconfFields = 3;
inline constexpr size_t kAuthorisedFields = 2;

inline constexpr size_t kMaxBroadcasts = 100;
inline constexpr size_t kMaxPreconfs = 100;
inline constexpr size_t kMaxAuthorised = 20;

// The record texts of a table file, in order.
inline std::vector<std::string> parse_records(std::string_view data) {
  std::vector<std::string> records;
  while (!data.empty()) {
    size_t digits = 0;
    size_t length = 0;
    while (digits < data.size() && digits < 9 && data[digits] >= '0' && data[digits] <= '9')
      length = length * 10 + static_cast<size_t>(data[digits++] - '0');
    if (digits == 0 || length == 0 || length > data.size() - digits) break;
    records.emplace_back(data.substr(digits, length));
    data.remove_prefix(digits + length);
  }
  return records;
}

// The fields of a record text: each one followed by "^|^", after the leading
// "^|^". Text after the last delimiter is not a field.
inline std::vector<std::string> split_fields(std::string_view record) {
  std::vector<std::string> fields;
  if (!record.starts_with(kFieldDelimiter)) return fields;
  for (std::string_view field : split_ended_fields(record.substr(kFieldDelimiter.size())))
    fields.emplace_back(field);
  return fields;
}

// "^|^" and each field followed by "^|^".
inline std::string join_fields(const std::vector<std::string>& fields) {
  std::string text(kFieldDelimiter);
  for (const std::string& field : fields) {
    text += field;
    text += kFieldDelimiter;
  }
  return text;
}

// The table file of these record texts.
inline std::string frame_records(const std::vector<std::string>& records) {
  std::string data;
  for (const std::string& record : records) {
    if (record.empty()) continue;  // a 0 length would end the table
    data += std::to_string(record.size());
    data += record;
  }
  return data;
}

// The table file of records each given as its fields.
inline std::string frame_field_records(const std::vector<std::vector<std::string>>& records) {
  std::vector<std::string> texts;
  texts.reserve(records.size());
  for (const auto& fields : records) texts.push_back(join_fields(fields));
  return frame_records(texts);
}

}  // namespace zept::msgcore::trigger_records
