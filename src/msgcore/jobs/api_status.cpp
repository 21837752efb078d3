/*
 * Records what became of interface messages. Each update builds a fresh record, stamps it with
 * local time and writes it through ApiStatusFile; for distributed messages it first appends the
 * slave ids to a second file, so that the record can point at them. Transceiver outcomes arrive as
 * text, pass through a StatusRecorder and, when they report success, also move the "last-done" key
 * forward.
 */
#include "api_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "api_status_file.h"
#include "cli_common_api.h"
#include "fd_io.h"
#include "system_log.h"
#include "unique_fd.h"
#include "unit_path.h"
#include "wire/api_status_record.h"
#include "wire/transceiver_report.h"

namespace zept::msgcore {
namespace {

// The entries of the load balancer's slave id list for message `message_id`.
std::vector<ApiSlaveIdEntry> read_slave_info(uint32_t message_id) {
  std::ifstream in(unit_path(kSlaveIdInfoFile), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<ApiSlaveIdEntry> entries;
  // One list entry can carry several message ids for one slave; each becomes an entry of its own
  // with the slave's address repeated.
  for (const SlaveIdList& slave : decode_slave_id_info(text)) {
    uint32_t address = ipv4_address_number(slave.address);
    for (uint32_t id : slave.message_ids) entries.push_back({message_id, address, id});
  }
  return entries;
}

// Appends the slave ids of message `message_id` to the slave id file and
// notes in the record where they start and how many there are; a count of 0
// when there are none.
void append_slave_ids(uint32_t message_id, ApiStatusRecord& record) {
  const std::string path = unit_path(kApiSlaveIdFile);
  // Every early return from here on leaves the record's slave fields untouched, so set_status
  // still writes the status, just without a slave list.
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd.valid()) {
    log_printf(LOG_WARNING, "cannot open %s: %s", kApiSlaveIdFile, std::strerror(errno));
    return;
  }
  struct stat info;
  if (fstat(fd.get(), &info) != 0) return;
  ApiSlaveIdHeader header;
  // A file too short to hold a header is started anew: a default header is written and anything
  // beyond it is cut off.
  if (static_cast<size_t>(info.st_size) < kApiSlaveIdHeaderSize) {
    if (!write_all_at(fd.get(), encode_api_slave_id_header(header), 0) ||
        ftruncate(fd.get(), kApiSlaveIdHeaderSize) != 0)
      return;
  } else {
    std::optional<std::string> bytes = read_exact_at(fd.get(), kApiSlaveIdHeaderSize, 0);
    std::optional<ApiSlaveIdHeader> read = bytes ? decode_api_slave_id_header(*bytes) : std::nullopt;
    if (!read) return;
    header = *read;
  }
  std::vector<ApiSlaveIdEntry> entries = read_slave_info(message_id);
  if (entries.empty()) return;
  std::string appended;
  for (const ApiSlaveIdEntry& entry : entries) appended += encode_api_slave_id_entry(entry);
  off_t end = lseek(fd.get(), 0, SEEK_END);
  if (end < 0 || !write_all_at(fd.get(), appended, end)) return;
  // The old total is the index of the first new entry. With a total of 5 and three ids, the record
  // gets first 5 and count 3, and the header becomes 8. The header is rewritten only after the
  // entries, so it does not count entries whose write failed.
  const uint32_t first = header.total;
  header.total += static_cast<uint32_t>(entries.size());
  if (!write_all_at(fd.get(), encode_api_slave_id_header(header), 0)) return;
  record.first_slave_entry = first;
  record.slave_entry_count = static_cast<int32_t>(entries.size());
}

class StatusFileRecorder : public StatusRecorder {
 public:
  int set_status(uint32_t message_id, int code, const SlaveOutcome* outcome) override {
    // The qualification matters: a plain set_status would find this member and call itself without
    // end.
    return msgcore::set_status(message_id, code, outcome);
  }
};

}  // namespace

int set_status(uint32_t message_id, int code, const SlaveOutcome* outcome) {
  std::optional<ApiStatusFile> file = ApiStatusFile::open(false);
  if (!file) return 0;
  std::optional<uint32_t> first = file->first_id();
  if (!first || message_id < *first) return 0;

  ApiStatusRecord record;
  record.message_id = message_id;
  record.code = code;
  stamp_local_time(record);
  const bool ids_in_file = outcome && outcome->slave_ids_in_file;
  if (code == kStatusToSlave && outcome) {
    record.slave_number = outcome->slave_number;
    // A single id fits in the record itself. When the ids are in the file, the record keeps the
    // slave number and refers to the appended list instead.
    if (!ids_in_file) {
      record.slave_address = ipv4_address_number(outcome->slave_address);
      record.slave_message_id = outcome->slave_message_id;
    }
  }
  if ((code == kStatusToSlave && ids_in_file) || code == kStatusToSlaves)
    append_slave_ids(message_id, record);

  if (!file->write(record)) {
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

int process_interface_outcome(StatusRecorder& recorder, std::string_view text) {
  std::optional<InterfaceOutcome> outcome = decode_interface_outcome(text);
  if (!outcome) {
    // The text is a view without a sure NUL at its end, so its length is passed along, capped at
    // 80 bytes.
    log_printf(LOG_WARNING, "interface outcome not understood: [%.*s]",
               static_cast<int>(std::min<size_t>(text.size(), 80)), text.data());
    return 0;
  }
  if (outcome->status == -1) return 0;
  int written = recorder.set_status(outcome->message_id, outcome->status);
  // "last-done" moves only when the record was written, and failing to store it does not change
  // the result.
  if (written == 1 && outcome->status == kStatusDone && !write_last_done(outcome->message_id))
    log_printf(LOG_WARNING, "cannot write last-done %u to %s", outcome->message_id, kApiConfFile);
  return written;
}

std::unique_ptr<StatusRecorder> make_status_recorder() {
  return std::make_unique<StatusFileRecorder>();
}

}  // namespace zept::msgcore
