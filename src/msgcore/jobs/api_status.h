// The status updates of interface messages: their records in
// /var/config/api_stat.st (rewritten in place), the slave ids of distributed
// messages (layouts in wire/api_status_record.h) and the "last-done" key.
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

inline constexpr const char* kApiConfFile = "/var/config/api.conf";

// The update of one message's record: 1 when a record was written; 0 when
// the status file is missing, holds no record, or the id lies below the
// first record's.
int set_status(uint32_t message_id, int code, const SlaveOutcome* outcome = nullptr);

// "last-done" of /var/config/api.conf: the newest interface message done.
bool write_last_done(uint32_t message_id);

// "SMSGapi <id> <status>" from the transceiver: the status is recorded
// (-1 records nothing); status 0 also becomes "last-done". 1 when recorded.
int process_interface_outcome(StatusRecorder& recorder, std::string_view text);

// The recorder of this build: the status file above.
std::unique_ptr<StatusRecorder> make_status_recorder();

}  // namespace zept::msgcore
