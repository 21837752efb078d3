// The load table: what the balancer knows of each slave (and of the master
// itself), the health and back-off rules that change it, and the two files
// that show it: /var/run/load_table_file (never the password) and
// /var/tmp/ld_n_job_stats (read by the statistics page).
#pragma once

#include <array>
#include <optional>
#include <string>

#include "wire/lb_conf.h"

namespace zept::spreader {

inline constexpr int kSlaves = kLbSlaveCount;
inline constexpr int kMasterEntry = 4;  // entries 0..3 are slaves 1..4
inline constexpr int kEntries = 5;
inline constexpr int kParkedLoad = 1000;  // a disabled or failing slave
inline constexpr int kMaxBackoffMinutes = 30;
inline constexpr const char* kLoadTableFile = "/var/run/load_table_file";
inline constexpr const char* kJobStatsFile = "/var/tmp/ld_n_job_stats";

struct LoadEntry {
  std::string name;  // "slave<N>"
  std::string ip;
  int load = kParkedLoad;
  int age = 0;  // healthy: minutes since the last good answer; in error: the back-off in minutes
  int retries = 0;
  // Unit seconds (unit_now()) of the last good answer or failure; none before
  // the first one, which makes a fresh slave look long unheard.
  std::optional<double> last_time;
  std::string username;
  std::string password;
  int port = 0;
  int status = 0;  // 1 enabled
  long jobs = 0;   // request parts the slave took
  int error = 0;   // -1 after a failed send
};

using LoadTable = std::array<LoadEntry, kEntries>;

// Unit time in seconds on a monotonic clock (host time divided by the time
// scale), so back-off minutes and staleness scale with ZEPT_TIME_SCALE.
double unit_now();
// Whole minutes from `since` to `now` (a very large number when never).
int whole_minutes_since(const std::optional<double>& since, double now);

// Takes a line of lb_conf or lb_mod_conf for its slave: the words, the
// counters and health reset; enabled with load 0, else disabled at 1000.
void apply_slave_line(LoadTable& table, const LbSlaveLine& line);
// A slave whose line cannot be used: known by name only, never chosen.
void disable_slave(LoadTable& table, int number);

bool any_slave_enabled(const LoadTable& table);

// A send that failed: back-off of 1, 2, 4, 8, 16, 30, 30 ... minutes.
void record_failure(LoadEntry& entry, double now);
// The slave refused the login: parked until its next health check.
void record_refusal(LoadEntry& entry, double now);
// A good answer with the slave's load.
void record_good_answer(LoadEntry& entry, int load, double now);
// One more request part accepted.
void count_accepted_part(LoadEntry& entry);

std::string load_table_text(const LoadTable& table);
std::string job_stats_text(const LoadTable& table);
// Rewrites both files (each whole, so readers never see half of one).
void write_load_table_file(const LoadTable& table);
void write_job_stats_file(const LoadTable& table);

}  // namespace zept::spreader
