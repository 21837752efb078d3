// How loaded the master is: its queue file's size in units of 3328 bytes
// against the modems that are usable now (the key-99 bytes msgcore keeps).
#pragma once

#include <cstddef>
#include <optional>

namespace zept::spreader {

inline constexpr long kLoadUnitBytes = 3328;
inline constexpr int kAllModemsDownLoad = 1000;
inline constexpr const char* kJobQueueFile = "/var/Jobs/PendingJobs.db";
inline constexpr const char* kModelFile = "/var/run/model-no";

struct MasterLoad {
  int load = 0;
  int available = 0;
  bool overloaded() const { return load >= available; }
};

// On the first pass every modem of the model counts as available; later the
// bytes that say '1'. No usable modem at all makes the load 1000.
MasterLoad measure_master_load(bool first_pass, int modem_count, const unsigned char* modem_bytes,
                               long queue_bytes);

// The queue file's size now (0 when it is missing).
long job_queue_bytes();

// The modems of the unit's model: 8 for "ZTOCT-X...", 4 for "ZTQUA-X...",
// 1 without a model file; none for any other model (the balancer only runs
// on the four- and eight-modem units).
std::optional<int> model_modem_count();

}  // namespace zept::spreader
