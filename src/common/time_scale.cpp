/*
 * Converts unit seconds to host time with one factor, fixed at first use. Sleeps, select timeouts
 * and timers share the path through scaled_seconds() and to_timespec(), so they shrink or stretch
 * alike: at 0.01, a wait of 600 becomes 6 seconds.
 */
#include "time_scale.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace zept {

double time_scale() {
  static const double scale = [] {
    const char* text = std::getenv("ZEPT_TIME_SCALE");
    if (!text || !*text) return 1.0;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text, &end);
    // The whole text has to be a finite positive number; "0.5x", "inf" and "0" each give 1.0.
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value) || value <= 0)
      return 1.0;
    return value;
  }();
  return scale;
}

double scaled_seconds(double seconds) { return seconds * time_scale(); }

static timespec to_timespec(double seconds) {
  if (seconds < 0) seconds = 0;
  timespec ts;
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  // nanosleep() rejects a nanosecond part of a full second, so it is carried over.
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000L;
  }
  return ts;
}

void scaled_sleep(double seconds) {
  timespec remaining = to_timespec(scaled_seconds(seconds));
  // nanosleep() stores the unslept rest in `remaining`, so the next round waits only for that.
  while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
  }
}

timeval scaled_timeval(double seconds) {
  timespec ts = to_timespec(scaled_seconds(seconds));
  timeval tv;
  tv.tv_sec = ts.tv_sec;
  tv.tv_usec = ts.tv_nsec / 1000;
  // A positive wait never becomes a zero timeout, which would spin.
  if (seconds > 0 && tv.tv_sec == 0 && tv.tv_usec == 0) tv.tv_usec = 1;
  return tv;
}

int scaled_setitimer(int which, double first_seconds, double interval_seconds) {
  itimerval timer{};
  timer.it_value = scaled_timeval(first_seconds);
  // A zero it_value disarms the timer, whatever the interval.
  if (first_seconds <= 0) timer.it_value = timeval{};
  timer.it_interval = scaled_timeval(interval_seconds);
  if (interval_seconds <= 0) timer.it_interval = timeval{};
  return setitimer(which, &timer, nullptr);
}

double monotonic_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace zept
