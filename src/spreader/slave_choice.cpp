/*
 * Picks one table index per call in two stages: a scan in index order for a slave due for a check,
 * then a search for the lowest load. ChoiceState carries the last pick between calls, so that
 * equal loads take turns.
 */
#include "slave_choice.h"

namespace zept::spreader {
namespace {

// A healthy slave unheard for longer than this many minutes is asked again.
constexpr int kStaleMinutes = 4;

}  // namespace

int lb_get_next_slave(LoadTable& table, ChoiceState& state, int count, double now) {
  table[kMasterEntry].status = count == kWithMaster ? 1 : 0;

  bool any_usable = false;
  for (int i = 0; i < kSlaves; ++i) {
    LoadEntry& entry = table[static_cast<size_t>(i)];
    if (entry.status != 1) continue;
    int minutes = whole_minutes_since(entry.last_time, now);
    if (entry.error == -1) {
      if (minutes >= entry.age) {
        state.last_index = i;
        return i;
      }
      continue;
    }
    entry.age = minutes;
    if (entry.age > kStaleMinutes) {
      state.last_index = i;
      return i;
    }
    if (entry.load < kParkedLoad) any_usable = true;
  }
  // No enabled slave is both free of errors and below 1000. Past this point at least one has
  // status 1, so `lowest` cannot stay -1.
  if (!any_usable) {
    state.last_index = kMasterEntry;
    return count;
  }

  int lowest = -1;
  for (int i = 0; i < count; ++i) {
    const LoadEntry& entry = table[static_cast<size_t>(i)];
    if (entry.status != 1) continue;
    if (lowest < 0 || entry.load < table[static_cast<size_t>(lowest)].load) lowest = i;
  }
  const int lowest_load = table[static_cast<size_t>(lowest)].load;
  if (lowest != state.last_index && lowest_load != state.last_load) {
    state.last_index = lowest;
    state.last_load = lowest_load;
    return lowest;
  }
  // With four healthy slaves at loads 5, 5, 9, 5, last_index 0 and last_load 5, the next picks are
  // 1, 3 and 0.
  for (int step = 1; step <= count; ++step) {
    int j = ((state.last_index < 0 ? -1 : state.last_index) + step) % count;
    if (j < 0) j += count;
    if (j == state.last_index) continue;
    const LoadEntry& entry = table[static_cast<size_t>(j)];
    if (entry.status == 1 && entry.load == lowest_load) {
      state.last_index = j;
      return j;
    }
  }
  return lowest;
}

}  // namespace zept::spreader
