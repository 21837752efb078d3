/*
 * Writes the outbox record of each job and gets it to txvault, at once for local jobs and only
 * after the load balancer's answer for distributed ones. Both ways end in hand_over, which renames
 * the record first and sends the datagram second. The state between calls is the socket and the
 * path of one kept record, where an empty path means that none is waiting.
 */
#include "outbox_handover.h"

#include <unistd.h>

#include "datagram.h"
#include "system_log.h"
#include "temp_files.h"
#include "unit_path.h"
#include "wire/endpoints.h"
#include "wire/outbox_pending.h"
#include "wire/outbox_record.h"
#include "wire/outbox_request.h"

namespace zept::msgcore {

int32_t outbox_handler_for(JobDestination destination) {
  return destination == JobDestination::load_balancer ? kOutboxHandlerFirstSlave : kOutboxHandlerLocal;
}

void OutboxHandover::file_record(const OutboxRecord& record, JobDestination destination,
                                 std::string_view job_path) {
  const bool for_balancer = destination == JobDestination::load_balancer;
  std::string record_path = new_temporary_name(for_balancer ? "lbout" : "out");
  if (record_path.empty() || !write_outbox_record_file(record_path, record)) {
    log_printf(LOG_WARNING, "cannot write the outbox record of %.*s",
               static_cast<int>(job_path.size()), job_path.data());
    // An empty path means no name was obtained; otherwise a partly written file may stand under
    // it.
    if (!record_path.empty()) unlink(unit_path(record_path).c_str());
    return;
  }
  if (for_balancer)
    keep_for_balancer(record_path);
  else
    hand_over(record_path);
}

bool OutboxHandover::hand_over(const std::string& record_path) {
  // Under its pending name the record waits for txvault even when the "add"
  // is lost: txvault takes every pending record when it starts.
  std::string pending = make_outbox_record_pending(record_path);
  if (pending.empty()) {
    log_printf(LOG_WARNING, "outbox record %s cannot be made pending; handed over as it is",
               record_path.c_str());
    pending = record_path;
  }
  // Opened at the first record and kept for later ones; after a failed open the next call tries
  // again.
  if (!outbox_fd_.valid()) outbox_fd_ = unbound_unix_datagram();
  if (outbox_fd_.valid() &&
      send_unix(outbox_fd_.get(), endpoints::kOutboxAddSocket, encode_outbox_add(pending)))
    return true;
  log_printf(LOG_INFO, "outbox not running: record %s waits for it", pending.c_str());
  return false;
}

void OutboxHandover::keep_for_balancer(std::string record_path) {
  // The earlier file goes before its path is overwritten, since afterwards nothing would know its
  // name.
  discard_distribution();
  kept_record_ = std::move(record_path);
}

void OutboxHandover::complete_distribution(int distribution_value) {
  if (kept_record_.empty()) return;
  // The member is emptied before the work starts, so a second answer finds nothing kept and
  // returns.
  std::string record_path = std::move(kept_record_);
  kept_record_.clear();
  if (!set_outbox_record_handler(record_path, distribution_value)) {
    log_printf(LOG_WARNING, "kept outbox record %s cannot be completed; removed",
               record_path.c_str());
    unlink(unit_path(record_path).c_str());
    return;
  }
  hand_over(record_path);
}

void OutboxHandover::discard_distribution() {
  if (kept_record_.empty()) return;
  unlink(unit_path(kept_record_).c_str());
  kept_record_.clear();
}

OutboxHandover& outbox_handover() {
  static OutboxHandover handover;
  return handover;
}

}  // namespace zept::msgcore
