/*
 * Keeps the delivery status of interface messages in a file of fixed-size slots, where a message's
 * slot follows from its distance to the first record's id. An update builds a complete record,
 * appends the slave ids of a distributed message to a second file when the code calls for it, and
 * then overwrites the slot. The transceiver's text reports are parsed here and go through the
 * StatusRecorder interface, so the parsing does not depend on the file. Reads and writes of both
 * files use explicit offsets and big-endian helpers.
 */
#include "api_status.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <ctime>
#include <fstream>
#include <vector>

#include "big_endian.h"
#include "cli_common_api.h"
#include "system_log.h"
#include "unique_fd.h"
#include "unit_path.h"

namespace zept::msgcore {
namespace {

// Field offsets of a status record.
constexpr size_t kIdOffset = 0;
constexpr size_t kCodeOffset = 4;
constexpr size_t kTimeOffset = 8;
// Eleven 4-byte words from offset 8 end at 52, where the slave address starts.
constexpr size_t kTimeWords = 11;
constexpr size_t kSlaveAddressOffset = 52;
constexpr size_t kSlaveNumberOffset = 56;
constexpr size_t kSlaveIdOffset = 60;
constexpr size_t kFirstEntryOffset = 64;
// The count takes two bytes; the last two of the 72 stay zero.
constexpr size_t kEntryCountOffset = 68;

// pwrite may take only part of the bytes, so the rest is written again from the advanced offset.
bool write_at(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    ssize_t done = pwrite(fd, bytes.data(), bytes.size(), offset);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(done));
    offset += done;
  }
  return true;
}

// Succeeds only with all `size` bytes: reaching the end of the file early counts as failure, so a
// caller does not work on a partial field.
bool read_at(int fd, unsigned char* out, size_t size, off_t offset) {
  size_t got = 0;
  while (got < size) {
    ssize_t done = pread(fd, out + got, size - got, offset + static_cast<off_t>(got));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    got += static_cast<size_t>(done);
  }
  return true;
}

// Blanks around the number are dropped, then all that is left must be the number: "12x", a value
// too large for T and a minus sign for an unsigned T fail. `out` can be changed even on failure,
// as "12x" stores 12 first, so use it only after true.
template <typename T>
bool parse_number(std::string_view text, T& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n'))
    text.remove_suffix(1);
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

struct SlaveEntry {
  uint32_t address = 0;  // network order
  uint32_t slave_message_id = 0;
};

// The entries of the load balancer's slave information file: per line the
// slave's address, ":" and text up to ";", then ";"-separated ids. A line
// without ";" ends the reading.
std::vector<SlaveEntry> read_slave_info() {
  std::vector<SlaveEntry> entries;
  std::ifstream in(unit_path(kSlaveInfoFile), std::ios::binary);
  std::string line;
  while (in && std::getline(in, line)) {
    size_t semicolon = line.find(';');
    if (semicolon == std::string::npos) break;
    std::string address_text = line.substr(0, line.find(':'));
    in_addr address{};
    // An address that cannot be parsed becomes 0; the ids of the line are still kept.
    if (inet_pton(AF_INET, address_text.c_str(), &address) != 1) address.s_addr = 0;
    std::string_view ids = std::string_view(line).substr(semicolon + 1);
    while (!ids.empty()) {
      size_t end = ids.find(';');
      uint32_t id = 0;
      // Empty or non-numeric ids are skipped, so "7;8;" after the address gives two entries with
      // the same address, and the closing semicolon adds none.
      if (parse_number(ids.substr(0, end), id)) entries.push_back({address.s_addr, id});
      if (end == std::string_view::npos) break;
      ids.remove_prefix(end + 1);
    }
  }
  return entries;
}

// Appends the slave ids of message `message_id` to the slave id file. The
// index of the first appended entry and the count, or a count of 0.
void append_slave_ids(uint32_t message_id, StatusRecord& record) {
  // Every early return leaves the record's entry index and count untouched, which is how the
  // caller's record keeps its count of 0.
  const std::string path = unit_path(kSlaveIdFile);
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd.valid()) {
    log_printf(LOG_WARNING, "cannot open %s: %s", kSlaveIdFile, std::strerror(errno));
    return;
  }
  struct stat info;
  if (fstat(fd.get(), &info) != 0) return;
  unsigned char header[kSlaveIdHeaderSize] = {};
  // A new or cut-off file gets an all-zero header and exactly that length, so the first entry
  // lands at offset 8.
  if (static_cast<size_t>(info.st_size) < kSlaveIdHeaderSize) {
    if (!write_at(fd.get(), std::string_view(reinterpret_cast<char*>(header), sizeof header), 0) ||
        ftruncate(fd.get(), kSlaveIdHeaderSize) != 0)
      return;
  } else if (!read_at(fd.get(), header, sizeof header, 0)) {
    return;
  }
  std::vector<SlaveEntry> entries = read_slave_info();
  if (entries.empty()) return;
  // The second header word numbers entries over all appends, so it serves as the index of the next
  // one.
  const uint32_t total = get_be32(header + 4);
  std::string appended;
  for (const SlaveEntry& entry : entries) {
    unsigned char bytes[kSlaveIdEntrySize];
    put_be32(bytes, message_id);
    // The address is already in network order; put_be32 would swap it on a little-endian machine.
    std::memcpy(bytes + 4, &entry.address, 4);
    put_be32(bytes + 8, entry.slave_message_id);
    appended.append(reinterpret_cast<char*>(bytes), sizeof bytes);
  }
  off_t end = lseek(fd.get(), 0, SEEK_END);
  if (end < 0 || !write_at(fd.get(), appended, end)) return;
  unsigned char new_total[4];
  put_be32(new_total, total + static_cast<uint32_t>(entries.size()));
  if (!write_at(fd.get(), std::string_view(reinterpret_cast<char*>(new_total), 4), 4)) return;
  // Set only after entries and total are written. With a total of 40 and 3 new entries, the header
  // becomes 43 and the record gets first entry 40, count 3.
  record.first_slave_entry = total;
  record.slave_entry_count = static_cast<int>(entries.size());
}

void fill_local_time(StatusRecord& record) {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  // The values go in as struct tm holds them: months from 0, years from 1900. The array is long
  // because tm_gmtoff is.
  const long words[kTimeWords] = {local.tm_sec,  local.tm_min,  local.tm_hour, local.tm_mday,
                                  local.tm_mon,  local.tm_year, local.tm_wday, local.tm_yday,
                                  local.tm_isdst, local.tm_gmtoff, 0};
  for (size_t i = 0; i < kTimeWords; ++i) record.time_words[i] = static_cast<int32_t>(words[i]);
}

class StatusFileRecorder : public StatusRecorder {
 public:
  int set_status(uint32_t message_id, int code, const SlaveOutcome* outcome) override {
    // The qualified name reaches the free function; a bare set_status would call this method again
    // without end.
    return msgcore::set_status(message_id, code, outcome);
  }
};

}  // namespace

std::string encode_status_record(const StatusRecord& record) {
  unsigned char bytes[kStatusRecordSize] = {};
  put_be32(bytes + kIdOffset, record.message_id);
  // The code fills the top 10 bits of the field: 606 becomes 606 * 64 = 38784, bytes 0x97 0x80.
  // Bits above the tenth are dropped.
  put_be16(bytes + kCodeOffset, static_cast<uint16_t>((record.code & 0x3ff) << 6));
  for (size_t i = 0; i < kTimeWords; ++i)
    put_be32_signed(bytes + kTimeOffset + 4 * i, record.time_words[i]);
  std::memcpy(bytes + kSlaveAddressOffset, &record.slave_address, 4);
  // Three bits at the top of the byte, so 0 to 7 fit: 5 is stored as 160.
  bytes[kSlaveNumberOffset] = static_cast<unsigned char>((record.slave_number & 0x7) << 5);
  put_be32(bytes + kSlaveIdOffset, record.slave_message_id);
  put_be32(bytes + kFirstEntryOffset, record.first_slave_entry);
  // Eleven bits at the top of the field, so counts up to 2047 fit.
  put_be16(bytes + kEntryCountOffset, static_cast<uint16_t>((record.slave_entry_count & 0x7ff) << 5));
  return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

StatusRecord decode_status_record(std::string_view bytes) {
  StatusRecord record;
  // Input that is too short gives a default record with every field zero; bytes past the 72nd are
  // ignored.
  if (bytes.size() < kStatusRecordSize) return record;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  record.message_id = get_be32(in + kIdOffset);
  record.code = get_be16(in + kCodeOffset) >> 6;
  for (size_t i = 0; i < kTimeWords; ++i)
    record.time_words[i] = get_be32_signed(in + kTimeOffset + 4 * i);
  std::memcpy(&record.slave_address, in + kSlaveAddressOffset, 4);
  record.slave_number = in[kSlaveNumberOffset] >> 5;
  record.slave_message_id = get_be32(in + kSlaveIdOffset);
  record.first_slave_entry = get_be32(in + kFirstEntryOffset);
  record.slave_entry_count = get_be16(in + kEntryCountOffset) >> 5;
  return record;
}

int set_status(uint32_t message_id, int code, const SlaveOutcome* outcome) {
  const std::string path = unit_path(kStatusFile);
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return 0;
  unsigned char first[4];
  if (!read_at(fd.get(), first, sizeof first, kStatusHeaderSize)) return 0;
  const uint32_t first_id = get_be32(first);
  // Both ids are unsigned, so a lower id would wrap in the offset below and land far beyond the
  // file.
  if (message_id < first_id) return 0;

  // Starts from zeros, so nothing of the slot's earlier record survives the update.
  StatusRecord record;
  record.message_id = message_id;
  record.code = code;
  fill_local_time(record);
  const bool ids_in_file = outcome && outcome->slave_ids_in_file;
  if (code == kStatusToSlave && outcome) {
    record.slave_number = outcome->slave_number;
    if (!ids_in_file) {
      in_addr address{};
      if (inet_pton(AF_INET, outcome->slave_address.c_str(), &address) == 1)
        record.slave_address = address.s_addr;
      record.slave_message_id = outcome->slave_message_id;
    }
  }
  // Code 8 takes its ids from the slave information file even without an outcome; code 6 does so
  // only when the outcome says the ids are there. This must come before encoding, as it fills in
  // the entry index and count.
  if ((code == kStatusToSlave && ids_in_file) || code == kStatusToSlaves)
    append_slave_ids(message_id, record);

  // With a first id of 100, message 103 goes to 4 + 3 * 72 = 220. An id past the last record makes
  // the file longer.
  const off_t offset = static_cast<off_t>(kStatusHeaderSize) +
                       static_cast<off_t>(message_id - first_id) * static_cast<off_t>(kStatusRecordSize);
  if (!write_at(fd.get(), encode_status_record(record), offset)) {
    log_printf(LOG_WARNING, "cannot write the status of message %u: %s", message_id,
               std::strerror(errno));
    return 0;
  }
  log_printf(LOG_DEBUG, "debug: %s: %d: %s: status of message %u: %d", __FILE_NAME__, __LINE__,
             __func__, message_id, code);
  return 1;
}

bool write_last_done(uint32_t message_id) {
  return cli_set_key_value(kApiConfFile, "last-done", std::to_string(message_id)) == 1;
}

// For "SMSGapi 17 0" the text after "api " is "17 0", giving id 17 and status 0. Text after a
// further blank or a NUL is ignored. A missing "api " or blank returns 0 silently, while bad
// numbers are logged.
int process_interface_outcome(StatusRecorder& recorder, std::string_view text) {
  size_t api = text.find("api ");
  if (api == std::string_view::npos) return 0;
  std::string_view rest = text.substr(api + 4);
  rest = rest.substr(0, rest.find('\0'));
  size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) return 0;
  uint32_t message_id = 0;
  int status = 0;
  std::string_view status_text = rest.substr(blank + 1);
  status_text = status_text.substr(0, status_text.find(' '));
  if (!parse_number(rest.substr(0, blank), message_id) || !parse_number(status_text, status)) {
    log_printf(LOG_WARNING, "interface outcome not understood: [%.*s]",
               static_cast<int>(std::min<size_t>(text.size(), 80)), text.data());
    return 0;
  }
  if (status == -1) return 0;
  int written = recorder.set_status(message_id, status);
  // last-done moves only once the record is written; failing to store it is logged and does not
  // change the result.
  if (written == 1 && status == kStatusDone && !write_last_done(message_id))
    log_printf(LOG_WARNING, "cannot write last-done %u to %s", message_id, kApiConfFile);
  return written;
}

std::unique_ptr<StatusRecorder> make_status_recorder() {
  return std::make_unique<StatusFileRecorder>();
}

}  // namespace zept::msgcore
