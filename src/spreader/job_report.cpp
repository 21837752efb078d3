/*
 * Gathers which slaves took parts of a job and which ids they returned, then condenses that into
 * one outcome for msgcore. Participation and ids are recorded separately, so a slave can have
 * taken part without an id. take_outcome is the closing step: it builds the outcome, writes the id
 * file if there is one, and empties the report for the next job.
 */
#include "job_report.h"

#include <syslog.h>

#include "file_write.h"
#include "system_log.h"

namespace zept::spreader {

bool JobReport::add_message_id(int slave, uint32_t id) {
  std::vector<uint32_t>& list = ids_[static_cast<size_t>(slave)];
  if (list.size() >= kMessageIdsPerSlave) return false;
  list.push_back(id);
  return true;
}

int JobReport::participants() const {
  int count = 0;
  for (bool taking : participating_) count += taking ? 1 : 0;
  return count;
}

LbOutcome JobReport::outcome(uint32_t message_id, const LoadTable& table,
                             std::optional<std::string>& ids_file) const {
  LbOutcome outcome;
  outcome.message_id = message_id;
  ids_file.reset();
  int count = participants();
  if (count == 0) {
    outcome.mode = kLbNoSlave;
    outcome.result = "ERROR";
    return outcome;
  }
  if (count == 1) {
    // Exactly one flag is set here, so the search ends inside the array.
    int slave = 0;
    while (!participating_[static_cast<size_t>(slave)]) ++slave;
    const std::vector<uint32_t>& list = ids_[static_cast<size_t>(slave)];
    // A single slave with no id, or with several, falls through to the id file.
    if (list.size() == 1) {
      outcome.mode = kLbOneSlaveOneId;
      outcome.result = encode_lb_slave_result(table[static_cast<size_t>(slave)].ip, slave + 1, list.front());
      return outcome;
    }
    outcome.mode = kLbOneSlaveIdsInFile;
    // Slaves are numbered from 1 in the result, so index 0 becomes "1"; the lists below keep the
    // index from 0.
    outcome.result = std::to_string(slave + 1);
  } else {
    outcome.mode = kLbSeveralSlaves;
  }
  std::vector<SlaveIdList> lists;
  for (int slave = 0; slave < kSlaves; ++slave) {
    const std::vector<uint32_t>& list = ids_[static_cast<size_t>(slave)];
    if (!list.empty()) lists.push_back({table[static_cast<size_t>(slave)].ip, slave, list});
  }
  ids_file = encode_slave_id_info(lists);
  return outcome;
}

void JobReport::clear() {
  participating_.fill(false);
  for (std::vector<uint32_t>& list : ids_) list.clear();
}

LbOutcome take_outcome(JobReport& report, uint32_t message_id, const LoadTable& table) {
  std::optional<std::string> ids_file;
  LbOutcome outcome = report.outcome(message_id, table, ids_file);
  // Always rewritten when due, so no id of an earlier job is read with this one.
  if (ids_file && !replace_file_whole(kSlaveIdsFile, *ids_file, 0644))
    log_printf(LOG_ERR, "cannot write %s: the slave message ids of job %u are not recorded", kSlaveIdsFile,
               message_id);
  // Cleared even when the file could not be written; the outcome is still returned.
  report.clear();
  return outcome;
}

}  // namespace zept::spreader
