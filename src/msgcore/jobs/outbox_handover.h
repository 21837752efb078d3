// Handing outbox records to txvault ("add <path>" on /var/run/SQL_SMS), and
// the one record kept back while the load balancer decides who sends a
// distributed job (requests and broadcasts alike).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "job_destination.h"
#include "unique_fd.h"

namespace zept {
struct OutboxRecord;
}

namespace zept::msgcore {

class OutboxHandover {
 public:
  ~OutboxHandover() { discard_distribution(); }
  // Writes the outbox record of the job at `job_path` under a new temporary
  // name, then keeps it for the load balancer or hands it over. A record
  // that cannot be written is logged and dropped.
  void file_record(const OutboxRecord& record, JobDestination destination, std::string_view job_path);
  // Moves the record to a pending name (wire/outbox_pending.h) and sends
  // "add" with it. False when txvault did not get the request: the record
  // then waits under that name for txvault's start. It is never removed.
  bool hand_over(const std::string& record_path);
  // Keeps a record for the balancer's answer; an earlier record it never
  // answered for is removed.
  void keep_for_balancer(std::string record_path);
  // The balancer's answer: the distribution value goes into the kept record,
  // which then goes to the outbox; or the kept record is removed.
  void complete_distribution(int distribution_value);
  void discard_distribution();
  const std::string& kept_record() const { return kept_record_; }

 private:
  UniqueFd outbox_fd_;
  std::string kept_record_;
};

// The handler field of a new record: the local unit, or a placeholder that
// the balancer's report replaces.
int32_t outbox_handler_for(JobDestination destination);

// The process's one hand-over.
OutboxHandover& outbox_handover();

}  // namespace zept::msgcore
