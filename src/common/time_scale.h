// The unit's fixed waits, scaled by ZEPT_TIME_SCALE.
//
// Every fixed wait, select timeout, timer and every duration compared with
// elapsed time goes through these helpers, so that tests can run the unit's
// 2-second loops and 600-second watchdogs at a small scale. Time stamps and
// dates written anywhere are never scaled.
#pragma once

#include <sys/time.h>

namespace zept {

// The factor from ZEPT_TIME_SCALE (a positive decimal number); 1 when unset,
// empty, not a number or not positive. Read once per process.
double time_scale();

// `seconds` of unit time as host seconds.
double scaled_seconds(double seconds);

// Sleeps for `seconds` of unit time; a signal does not cut the wait short.
void scaled_sleep(double seconds);

// A select() timeout of `seconds` of unit time.
timeval scaled_timeval(double seconds);

// setitimer(which) with a first expiry and an interval in unit time (0: none).
int scaled_setitimer(int which, double first_seconds, double interval_seconds);

// Monotonic clock in host seconds, for measuring elapsed unit time together
// with scaled_seconds().
double monotonic_seconds();

}  // namespace zept
