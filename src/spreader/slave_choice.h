// Which entry takes the next job: a slave that is due for a health check
// first (unheard for five minutes, or its back-off over), then the lowest
// load, turning between equally loaded entries.
#pragma once

#include "load_table.h"

namespace zept::spreader {

// The main loop asks with the master taking part (all five entries), a
// retry without it (the four slaves).
inline constexpr int kWithMaster = kEntries;
inline constexpr int kSlavesOnly = kSlaves;

struct ChoiceState {
  int last_index = -1;
  int last_load = -1;
};

// The chosen entry's index; `count` when no slave is usable (in the main
// loop the master then does the work). The master entry itself as the
// result also means that no slave is to be used. Ages of healthy slaves are
// brought up to date on the way.
int lb_get_next_slave(LoadTable& table, ChoiceState& state, int count, double now);

// True when a result of lb_get_next_slave names a slave.
inline bool is_slave_choice(int index) { return index >= 0 && index < kSlaves; }

}  // namespace zept::spreader
