#include "time_scale.h"

#include <gtest/gtest.h>

#include <chrono>

#include "test_support.h"

using namespace zept;

namespace {

// Host seconds a `contract_probe sleep` of `unit_seconds` takes at `scale`.
double timed_probe_sleep(const char* scale, const char* unit_seconds) {
  auto start = std::chrono::steady_clock::now();
  auto result = test::run({test::test_bin_dir() + "/contract_probe", "sleep", unit_seconds},
                          {{"ZEPT_TIME_SCALE", scale}});
  EXPECT_EQ(result.status, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(TimeScale, UnscaledByDefault) {
  EXPECT_EQ(time_scale(), 1.0);
  EXPECT_EQ(scaled_seconds(2), 2.0);
  timeval tv = scaled_timeval(2.5);
  EXPECT_EQ(tv.tv_sec, 2);
  EXPECT_EQ(tv.tv_usec, 500000);
  timeval zero = scaled_timeval(0);
  EXPECT_EQ(zero.tv_sec, 0);
  EXPECT_EQ(zero.tv_usec, 0);
}

TEST(TimeScale, AScaledWaitIsScaled) {
  // 30 unit seconds at 1/1000 are 30 ms; far below the unscaled wait even on
  // a slow machine.
  EXPECT_LT(timed_probe_sleep("0.001", "30"), 5.0);
  // Garbage, zero and negative scales count as 1: a 0.3-second wait stays one.
  for (const char* scale : {"abc", "0", "-2", "1x"})
    EXPECT_GE(timed_probe_sleep(scale, "0.3"), 0.29) << scale;
}

TEST(TimeScale, IntervalTimerFires) {
  ASSERT_EQ(scaled_setitimer(ITIMER_REAL, 0, 0), 0);
  itimerval current{};
  getitimer(ITIMER_REAL, &current);
  EXPECT_EQ(current.it_value.tv_sec, 0);
  EXPECT_EQ(current.it_value.tv_usec, 0);
  ASSERT_EQ(scaled_setitimer(ITIMER_REAL, 100, 5), 0);
  getitimer(ITIMER_REAL, &current);
  EXPECT_GT(current.it_value.tv_sec, 90);
  EXPECT_EQ(current.it_interval.tv_sec, 5);
  scaled_setitimer(ITIMER_REAL, 0, 0);
}
