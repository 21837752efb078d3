// The interface message status files, which msgcore writes and the web pages
// read, and the load balancer's list of slave message ids that msgcore
// copies into them.
//
// /var/config/api_stat.st: a 4-byte header (not used), then one 72-byte
// record per message id, consecutive from the id of the first record:
//    0  message id
//    4  status code, in bits 15 to 6 of a 16-bit word
//    8  local time of the change: eleven 32-bit words (seconds, minutes,
//       hours, day of month, month 0-11, years since 1900, day of week, day
//       of year, daylight-saving flag, offset from UTC in seconds, unused)
//   52  IPv4 address of the slave (status 6, one slave with one id)
//   56  slave number, in bits 7 to 5 of a byte
//   60  message id at the slave (status 6, one slave with one id)
//   64  index of the message's first entry in the slave id file
//   68  number of slave id entries, in bits 15 to 5 of a 16-bit word
// Bytes between the fields are zero.
//
// /var/config/api_slavemsgid_stat.st: an 8-byte header (index of the first
// entry present, number of entries ever appended), then 12-byte entries
// (message id, slave IPv4 address, message id at the slave).
//
// Integers are big-endian; an IPv4 address is held as a number (10.0.0.2 is
// 0x0a000002), so it lies in the file in network order.
//
// /var/run/slavemsgidinfo_file (the load balancer's): per slave one line,
// its address, ":" and its index, then ";" and each message id it returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zept {

inline constexpr const char* kApiStatusFile = "/var/config/api_stat.st";
inline constexpr const char* kApiSlaveIdFile = "/var/config/api_slavemsgid_stat.st";
inline constexpr const char* kSlaveIdInfoFile = "/var/run/slavemsgidinfo_file";

inline constexpr size_t kApiStatusHeaderSize = 4;
inline constexpr size_t kApiStatusRecordSize = 72;
inline constexpr size_t kApiSlaveIdHeaderSize = 8;
inline constexpr size_t kApiSlaveIdEntrySize = 12;

struct ApiStatusRecord {
  uint32_t message_id = 0;
  int32_t code = 0;
  // The local time of the change, as the C library breaks it down.
  int32_t seconds = 0;
  int32_t minutes = 0;
  int32_t hours = 0;
  int32_t day_of_month = 0;
  int32_t month = 0;
  int32_t years_since_1900 = 0;
  int32_t day_of_week = 0;
  int32_t day_of_year = 0;
  int32_t daylight_saving = 0;
  int32_t utc_offset = 0;
  uint32_t slave_address = 0;
  int32_t slave_number = 0;
  uint32_t slave_message_id = 0;
  uint32_t first_slave_entry = 0;
  int32_t slave_entry_count = 0;
};

std::string encode_api_status_record(const ApiStatusRecord& record);
// None when fewer than 72 bytes are given.
std::optional<ApiStatusRecord> decode_api_status_record(std::string_view bytes);

// Where the record of `message_id` lies in a status file whose first record
// holds `first_id` (message_id >= first_id).
inline size_t api_status_record_offset(uint32_t first_id, uint32_t message_id) {
  return kApiStatusHeaderSize + static_cast<size_t>(message_id - first_id) * kApiStatusRecordSize;
}

struct ApiSlaveIdHeader {
  uint32_t first_present = 0;
  uint32_t total = 0;
};
std::string encode_api_slave_id_header(const ApiSlaveIdHeader& header);
std::optional<ApiSlaveIdHeader> decode_api_slave_id_header(std::string_view bytes);

struct ApiSlaveIdEntry {
  uint32_t message_id = 0;
  uint32_t slave_address = 0;
  uint32_t slave_message_id = 0;
};
std::string encode_api_slave_id_entry(const ApiSlaveIdEntry& entry);
std::optional<ApiSlaveIdEntry> decode_api_slave_id_entry(std::string_view bytes);

// One slave's line of the load balancer's id list.
struct SlaveIdList {
  std::string address;  // dotted IPv4
  int slave_index = 0;
  std::vector<uint32_t> message_ids;
};
std::string encode_slave_id_info(const std::vector<SlaveIdList>& slaves);
// Every line up to the first without ";"; ids that are not decimal numbers
// are left out, and so is an index that is not one (it stays 0).
std::vector<SlaveIdList> decode_slave_id_info(std::string_view text);

// An IPv4 address as the files hold it; 0 for a text that is no address.
uint32_t ipv4_address_number(const std::string& dotted);

// The text of a status code as users read it ("Request Received",
// "Authentication Failed"); "Unknown Status (<code>)" for other codes.
std::string api_status_text(int code);
// Codes 4 and 601 to 615 report a failure; the others progress or success.
bool is_api_status_failure(int code);

}  // namespace zept
