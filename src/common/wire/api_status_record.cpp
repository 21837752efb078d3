/*
 * Converts status records, slave id headers and slave id entries to and from fixed-size bytes, and
 * slave id lists to and from text lines. Each binary pair walks one field table, so a layout
 * change is made in the table and checked against the record size at compile time. The status
 * texts are found by position in two arrays, and the bounds of the refusal range serve both the
 * text lookup and the failure test.
 */
#include "wire/api_status_record.h"

#include <arpa/inet.h>

#include <iterator>

#include "whole_number.h"
#include "wire/fixed_layout.h"

namespace zept {
namespace {

// The two optional numbers ending a row are the lowest bit and the bit width. Code 601 is stored
// as 601 << 6 = 38464, the bytes 0x96 0x40. Values are masked to their width and read back without
// sign extension, so a code must lie in 0 to 1023, a slave number in 0 to 7 and an entry count in
// 0 to 2047; slave number 8 would come back as 0.
constexpr FixedField<ApiStatusRecord> kStatusFields[] = {
    {"message_id", 0, 4, &ApiStatusRecord::message_id},
    {"code", 4, 2, &ApiStatusRecord::code, 6, 10},
    {"seconds", 8, 4, &ApiStatusRecord::seconds},
    {"minutes", 12, 4, &ApiStatusRecord::minutes},
    {"hours", 16, 4, &ApiStatusRecord::hours},
    {"day_of_month", 20, 4, &ApiStatusRecord::day_of_month},
    {"month", 24, 4, &ApiStatusRecord::month},
    {"years_since_1900", 28, 4, &ApiStatusRecord::years_since_1900},
    {"day_of_week", 32, 4, &ApiStatusRecord::day_of_week},
    {"day_of_year", 36, 4, &ApiStatusRecord::day_of_year},
    {"daylight_saving", 40, 4, &ApiStatusRecord::daylight_saving},
    {"utc_offset", 44, 4, &ApiStatusRecord::utc_offset},
    {"slave_address", 52, 4, &ApiStatusRecord::slave_address},
    {"slave_number", 56, 1, &ApiStatusRecord::slave_number, 5, 3},
    {"slave_message_id", 60, 4, &ApiStatusRecord::slave_message_id},
    {"first_slave_entry", 64, 4, &ApiStatusRecord::first_slave_entry},
    {"slave_entry_count", 68, 2, &ApiStatusRecord::slave_entry_count, 5, 11},
};
static_assert(fixed_layout_is_sound(kStatusFields, kApiStatusRecordSize));

constexpr FixedField<ApiSlaveIdHeader> kSlaveIdHeaderFields[] = {
    {"first_present", 0, 4, &ApiSlaveIdHeader::first_present},
    {"total", 4, 4, &ApiSlaveIdHeader::total},
};
static_assert(fixed_layout_is_sound(kSlaveIdHeaderFields, kApiSlaveIdHeaderSize));

constexpr FixedField<ApiSlaveIdEntry> kSlaveIdEntryFields[] = {
    {"message_id", 0, 4, &ApiSlaveIdEntry::message_id},
    {"slave_address", 4, 4, &ApiSlaveIdEntry::slave_address},
    {"slave_message_id", 8, 4, &ApiSlaveIdEntry::slave_message_id},
};
static_assert(fixed_layout_is_sound(kSlaveIdEntryFields, kApiSlaveIdEntrySize));

// Bytes beyond `size` are ignored, so a longer buffer yields the record at its start.
template <class Record, size_t N>
std::optional<Record> decode_record(std::string_view bytes, size_t size, const FixedField<Record> (&fields)[N]) {
  Record record;
  if (!decode_fixed(bytes, size, fields, record)) return std::nullopt;
  return record;
}

// The position is the status code, so a text inserted in the middle would renumber those after it.
constexpr const char* kProgressTexts[] = {
    "Done",
    "Done with error",
    "In Progress",
    "Request Received",
    "Error",
    "Message ID Not Found",
    "Distributed to Slave",
    "Distribution resulted in error",
    "Distributed to Slaves",
    "Request Canceled",
};

// Position 0 is code 601 and the fifteenth text is code 615. Appending a text raises
// kLastRefusalCode, and with it the range that is_api_status_failure reports.
constexpr const char* kRefusalTexts[] = {
    "Authentication Failed",
    "Parse Error",
    "Invalid Category",
    "SMS message size is greater than 160 chars",
    "Recipient Overflow",
    "Invalid Recipient",
    "No Recipient",
    "System Busy",
    "Receive Timeout",
    "Invalid Action Trigger",
    "Broadcast Error",
    "System Error",
    "Invalid modem index",
    "Invalid device model number",
    "Invalid encoding type",
};
constexpr int kFirstRefusalCode = 601;
constexpr int kLastRefusalCode = kFirstRefusalCode + static_cast<int>(std::size(kRefusalTexts)) - 1;
// Must stay the position of "Error" in kProgressTexts.
constexpr int kErrorCode = 4;

}  // namespace

std::string encode_api_status_record(const ApiStatusRecord& record) {
  return encode_fixed(record, kApiStatusRecordSize, kStatusFields);
}

std::optional<ApiStatusRecord> decode_api_status_record(std::string_view bytes) {
  return decode_record(bytes, kApiStatusRecordSize, kStatusFields);
}

std::string encode_api_slave_id_header(const ApiSlaveIdHeader& header) {
  return encode_fixed(header, kApiSlaveIdHeaderSize, kSlaveIdHeaderFields);
}

std::optional<ApiSlaveIdHeader> decode_api_slave_id_header(std::string_view bytes) {
  return decode_record(bytes, kApiSlaveIdHeaderSize, kSlaveIdHeaderFields);
}

std::string encode_api_slave_id_entry(const ApiSlaveIdEntry& entry) {
  return encode_fixed(entry, kApiSlaveIdEntrySize, kSlaveIdEntryFields);
}

std::optional<ApiSlaveIdEntry> decode_api_slave_id_entry(std::string_view bytes) {
  return decode_record(bytes, kApiSlaveIdEntrySize, kSlaveIdEntryFields);
}

std::string encode_slave_id_info(const std::vector<SlaveIdList>& slaves) {
  std::string text;
  for (const SlaveIdList& slave : slaves) {
    text += slave.address + ':' + std::to_string(slave.slave_index);
    for (uint32_t id : slave.message_ids) text += ';' + std::to_string(id);
    text += '\n';
  }
  return text;
}

std::vector<SlaveIdList> decode_slave_id_info(std::string_view text) {
  std::vector<SlaveIdList> slaves;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The text moves on before the line is parsed, and a last line without a newline is still
    // read.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    size_t semicolon = line.find(';');
    if (semicolon == std::string_view::npos) break;
    std::string_view head = line.substr(0, semicolon);
    size_t colon = head.find(':');
    SlaveIdList slave;
    // Without a colon the position is npos, so the whole head becomes the address.
    slave.address = std::string(head.substr(0, colon));
    if (colon != std::string_view::npos) parse_whole_number(head.substr(colon + 1), slave.slave_index);
    for (std::string_view ids = line.substr(semicolon + 1); !ids.empty();) {
      size_t next = ids.find(';');
      uint32_t id = 0;
      // Empty pieces, as between two semicolons, and numbers too large for 32 bits are skipped as
      // well.
      if (parse_whole_number(ids.substr(0, next), id)) slave.message_ids.push_back(id);
      ids = next == std::string_view::npos ? std::string_view() : ids.substr(next + 1);
    }
    slaves.push_back(std::move(slave));
  }
  return slaves;
}

uint32_t ipv4_address_number(const std::string& dotted) {
  in_addr address{};
  if (inet_pton(AF_INET, dotted.c_str(), &address) != 1) return 0;
  return ntohl(address.s_addr);
}

std::string api_status_text(int code) {
  if (code >= 0 && code < static_cast<int>(std::size(kProgressTexts))) return kProgressTexts[code];
  if (code >= kFirstRefusalCode && code <= kLastRefusalCode) return kRefusalTexts[code - kFirstRefusalCode];
  return "Unknown Status (" + std::to_string(code) + ")";
}

// The texts are not consulted: codes 1 and 7 return false though their wording mentions an error.
bool is_api_status_failure(int code) {
  return code == kErrorCode || (code >= kFirstRefusalCode && code <= kLastRefusalCode);
}

}  // namespace zept
