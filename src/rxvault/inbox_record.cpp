#include "inbox_record.h"

namespace zept::rxvault {
namespace {

constexpr std::string_view kDelimiter = "^|^";
constexpr std::string_view kTag = "SMSG";

std::string join_fields(const std::vector<std::string_view>& fields, size_t first, size_t end) {
  std::string text;
  for (size_t i = first; i < end; ++i) {
    if (i > first) text.append(kDelimiter);
    text.append(fields[i]);
  }
  return text;
}

}  // namespace

std::vector<std::string_view> split_record_fields(std::string_view record) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (start < record.size()) {
    size_t found = record.find(kDelimiter, start);
    if (found == std::string_view::npos) {
      fields.push_back(record.substr(start));
      break;
    }
    fields.push_back(record.substr(start, found - start));
    start = found + kDelimiter.size();
  }
  return fields;
}

std::optional<InboxMessage> parse_inbox_record(std::string_view record) {
  std::vector<std::string_view> fields = split_record_fields(record);
  if (fields.size() < 6) return std::nullopt;
  std::string_view tag = fields[0];
  if (!tag.starts_with(kTag) || tag.size() > kTag.size() + 1) return std::nullopt;
  InboxMessage message;
  if (tag.size() > kTag.size()) {
    // The modem byte is a binary number, not a digit.
    message.modem = static_cast<unsigned char>(tag[kTag.size()]);
    if (message.modem > kMaxModemIndex) return std::nullopt;
  }
  message.sender = fields[1];
  message.date = fields[2];
  message.time = fields[3];
  message.text = join_fields(fields, 4, fields.size() - 1);
  message.enc_class = fields.back();
  // The class is a small number; anything else means the record is broken.
  if (message.enc_class.empty() || message.enc_class.size() > 3) return std::nullopt;
  for (char c : message.enc_class)
    if (c < '0' || c > '9') return std::nullopt;
  return message;
}

std::optional<InboxMessage> parse_legacy_record(std::string_view record, int modem) {
  std::vector<std::string_view> fields = split_record_fields(record);
  if (fields.size() < 4) return std::nullopt;
  InboxMessage message;
  message.modem = modem;
  message.sender = fields[0];
  message.date = fields[1];
  message.time = fields[2];
  message.text = fields[3];
  message.enc_class = "0";
  return message;
}

}  // namespace zept::rxvault
