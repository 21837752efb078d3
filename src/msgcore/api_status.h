// Status records of interface messages (/var/config/api_stat.st).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

// The recorder this build provides (until the status file is built: logs only).
std::unique_ptr<StatusRecorder> make_status_recorder();

}  // namespace zept::msgcore
