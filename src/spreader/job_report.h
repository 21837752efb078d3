// What the current job left to tell msgcore: which slaves took a part and
// the message ids they gave, turned into the report words of the next
// "LB_OK" and, for more than one id, /var/run/slavemsgidinfo_file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "load_table.h"
#include "wire/api_status_record.h"
#include "wire/lb_message.h"

namespace zept::spreader {

inline constexpr size_t kMessageIdsPerSlave = 500;
inline constexpr const char* kSlaveIdsFile = kSlaveIdInfoFile;

class JobReport {
 public:
  // A slave took a part.
  void mark_participating(int slave) { participating_[static_cast<size_t>(slave)] = true; }
  // The id a slave gave a part; false (and not kept) beyond 500 ids.
  bool add_message_id(int slave, uint32_t id);

  int participants() const;
  const std::vector<uint32_t>& ids(int slave) const { return ids_[static_cast<size_t>(slave)]; }

  // The outcome of job `message_id`; `ids_file` receives the text of the
  // slave id file when the outcome names more than one id (mode 1 or 2).
  LbOutcome outcome(uint32_t message_id, const LoadTable& table, std::optional<std::string>& ids_file) const;

  void clear();

 private:
  std::array<bool, kSlaves> participating_{};
  std::array<std::vector<uint32_t>, kSlaves> ids_;
};

// Builds the outcome, writes the id file when it is due, and clears the
// report for the next job.
LbOutcome take_outcome(JobReport& report, uint32_t message_id, const LoadTable& table);

}  // namespace zept::spreader
