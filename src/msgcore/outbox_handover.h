// Handing outbox records to txvault ("add <path>" on /var/run/SQL_SMS), and
// the one record kept back while the load balancer decides who sends a
// distributed job (requests and broadcasts alike).
#pragma once

#include <string>

#include "unique_fd.h"

namespace zept::msgcore {

inline constexpr const char* kOutboxAddSocket = "/var/run/SQL_SMS";

class OutboxHandover {
 public:
  ~OutboxHandover() { discard_distribution(); }
  // False (and the record removed) when txvault did not get it.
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

// The process's one hand-over.
OutboxHandover& outbox_handover();

}  // namespace zept::msgcore
