// The trigger statistics (/var/run/trig_stat: broadcast triggers, action
// triggers) and the refusal counters of interface trigger requests (in
// /var/config/sms_stats_file), read, incremented and written back each time.
#pragma once

#include <cstddef>

namespace zept::msgcore {

// Counts an action about to run: code 0 in the first counter of trig_stat;
// codes 1 to 5, 9 and 10 in the second; other codes are not counted.
void count_trigger(int action_code);

// Byte offsets of the refusal counters in sms_stats_file.
inline constexpr size_t kRefusedBroadcastKeywordOffset = 16;  // action request, broadcast keyword
inline constexpr size_t kRefusedRequestOffset = 20;           // every refused request

// Increments the 32-bit big-endian counter at `offset` in place; a missing
// file is left missing.
void count_refusal(size_t offset);

}  // namespace zept::msgcore
