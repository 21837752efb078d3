// Status records of interface messages (/var/config/api_stat.st), the
// slave id file of distributed messages and the "last-done" key.
//
// api_stat.st: a 4-byte header, then one 72-byte record per message id,
// consecutive from the id of the first record; a record is rewritten in
// place. api_slavemsgid_stat.st: an 8-byte header (index of the first entry
// present, entries ever appended), then 12-byte entries (message id, slave
// IPv4 address, id at the slave). Integers are 32-bit big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zept::msgcore {

// Status codes the server sets.
enum StatusCode : int {
  kStatusDone = 0,
  kStatusInProgress = 2,
  kStatusError = 4,
  kStatusToSlave = 6,
  kStatusDistributionError = 7,
  kStatusToSlaves = 8,
  kStatusInvalidRecipient = 606,
  kStatusSystemBusy = 608,
  kStatusInvalidActionTrigger = 610,
  kStatusBroadcastError = 611,
};

// What the load balancer reported for a distributed job (codes 6 and 8).
struct SlaveOutcome {
  std::string slave_address;  // dotted IPv4, single slave with one message id
  int slave_number = 0;
  uint32_t slave_message_id = 0;
  bool slave_ids_in_file = false;  // the ids are in /var/run/slavemsgidinfo_file
};

class StatusRecorder {
 public:
  virtual ~StatusRecorder() = default;
  // 1 when a record was written.
  virtual int set_status(uint32_t message_id, int code, const SlaveOutcome* outcome = nullptr) = 0;
};

inline constexpr const char* kStatusFile = "/var/config/api_stat.st";
inline constexpr const char* kSlaveIdFile = "/var/config/api_slavemsgid_stat.st";
inline constexpr const char* kSlaveInfoFile = "/var/run/slavemsgidinfo_file";
inline constexpr const char* kApiConfFile = "/var/config/api.conf";
inline constexpr size_t kStatusHeaderSize = 4;
inline constexpr size_t kStatusRecordSize = 72;
inline constexpr size_t kSlaveIdHeaderSize = 8;
inline constexpr size_t kSlaveIdEntrySize = 12;

// The update of one message's record (see the file layout above): 1 when a
// record was written; 0 when the status file is missing, holds no record,
// or the id lies below the first record's.
int set_status(uint32_t message_id, int code, const SlaveOutcome* outcome = nullptr);

// A status record as laid out in the file, for readers and tests.
struct StatusRecord {
  uint32_t message_id = 0;
  int code = 0;
  int32_t time_words[11] = {};
  uint32_t slave_address = 0;  // network order, as in the file
  int slave_number = 0;
  uint32_t slave_message_id = 0;
  uint32_t first_slave_entry = 0;
  int slave_entry_count = 0;
};
std::string encode_status_record(const StatusRecord& record);
StatusRecord decode_status_record(std::string_view bytes);  // 72 bytes

// "last-done" of /var/config/api.conf: the newest interface message done.
bool write_last_done(uint32_t message_id);

// "SMSGapi <id> <status>" from the transceiver: the status is recorded
// (-1 records nothing); status 0 also becomes "last-done". 1 when recorded.
int process_interface_outcome(StatusRecorder& recorder, std::string_view text);

// The recorder of this build: the status file above.
std::unique_ptr<StatusRecorder> make_status_recorder();

}  // namespace zept::msgcore
