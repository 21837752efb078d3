/*
 * Keeps the health record of each slave and turns it into text. Settings lines fill or blank an
 * entry, the outcome of a request then moves its load, age, retries and error, and the writers put
 * the slaves' entries into files. Times are unit seconds, so `now` has to come from unit_now() and
 * not from wall time.
 */
#include "load_table.h"

#include <syslog.h>

#include <climits>
#include <cmath>

#include "file_write.h"
#include "system_log.h"
#include "time_scale.h"

namespace zept::spreader {
namespace {

// The table's fields are 16-bit on the unit.
constexpr int kSixteenBitMax = 32767;

}  // namespace

double unit_now() { return monotonic_seconds() / time_scale(); }

// 299 seconds give 4 minutes and 300 give 5. A missing time gives 32767, which is above the
// 30-minute back-off cap, so a slave never heard from is due at once.
int whole_minutes_since(const std::optional<double>& since, double now) {
  if (!since) return kSixteenBitMax;
  double minutes = std::floor((now - *since) / 60.0);
  if (minutes < 0) return 0;
  return minutes > kSixteenBitMax ? kSixteenBitMax : static_cast<int>(minutes);
}

// Needs a number from 1 to 4, since it indexes the array unchecked. Clearing last_time makes an
// enabled slave due for a check at once, whatever its load.
void apply_slave_line(LoadTable& table, const LbSlaveLine& line) {
  LoadEntry& entry = table[static_cast<size_t>(line.number - 1)];
  entry = LoadEntry{};
  entry.name = "slave" + std::to_string(line.number);
  entry.ip = line.address;
  entry.username = line.username;
  entry.password = line.password;
  entry.port = line.port;
  entry.status = line.enabled ? 1 : 0;
  entry.load = line.enabled ? 0 : kParkedLoad;
}

void disable_slave(LoadTable& table, int number) {
  LoadEntry& entry = table[static_cast<size_t>(number - 1)];
  entry = LoadEntry{};
  entry.name = "slave" + std::to_string(number);
}

bool any_slave_enabled(const LoadTable& table) {
  for (int i = 0; i < kSlaves; ++i) {
    if (table[static_cast<size_t>(i)].status == 1) return true;
  }
  return false;
}

void record_failure(LoadEntry& entry, double now) {
  if (entry.retries < kSixteenBitMax) ++entry.retries;
  int exponent = entry.retries - 1;
  // The first failure gives 1 << 0 = 1 minute, the fifth 16, the sixth 30. Stopping at exponent 5
  // also keeps the shift in range once retries has grown large.
  entry.age = exponent >= 5 ? kMaxBackoffMinutes : std::min(1 << exponent, kMaxBackoffMinutes);
  entry.last_time = now;
  entry.error = -1;
  entry.load = kParkedLoad;
}

// error and age stay as they were, so a slave without a failed send comes back through the
// staleness check, not through a back-off.
void record_refusal(LoadEntry& entry, double now) {
  entry.load = kParkedLoad;
  entry.last_time = now;
}

void record_good_answer(LoadEntry& entry, int load, double now) {
  entry.load = load;
  entry.last_time = now;
  entry.age = 0;
  entry.retries = 0;
  entry.error = 0;
}

void count_accepted_part(LoadEntry& entry) {
  // Restarts the count before it could overflow: after LONG_MAX the next part gives 1.
  if (entry.jobs < 0 || entry.jobs == LONG_MAX) entry.jobs = 0;
  ++entry.jobs;
}

std::string load_table_text(const LoadTable& table) {
  std::string out;
  for (int i = 0; i < kSlaves; ++i) {
    const LoadEntry& e = table[static_cast<size_t>(i)];
    out += "*********Slave " + std::to_string(i + 1) + "**************\n";
    out += "Status: " + std::to_string(e.status) + "\n";
    out += "IP Address: " + e.ip + "\n";
    out += "Port: " + std::to_string(e.port) + "\n";
    out += "Username: " + e.username + "\n";
    out += "Load: " + std::to_string(e.load) + "\n";
    out += "Age: " + std::to_string(e.age) + "\n";
    out += "Retries: " + std::to_string(e.retries) + "\n";
    out += "Job Statstics: " + std::to_string(e.jobs) + "\n";
    out += "Error Status:" + std::to_string(e.error) + "\n";
    out += std::string(41, '*') + "\n";
  }
  return out;
}

std::string job_stats_text(const LoadTable& table) {
  std::string out;
  for (int i = 0; i < kSlaves; ++i) {
    const LoadEntry& e = table[static_cast<size_t>(i)];
    std::string state = e.status != 1 ? "Disabled" : e.error == -1 ? "NA" : std::to_string(e.load);
    out += "Slave" + std::to_string(i + 1) + " " + state + " " + std::to_string(e.jobs) + "\n";
  }
  return out;
}

void write_load_table_file(const LoadTable& table) {
  if (!replace_file_whole(kLoadTableFile, load_table_text(table), 0644))
    log_printf(LOG_ERR, "cannot write %s", kLoadTableFile);
}

void write_job_stats_file(const LoadTable& table) {
  if (!replace_file_whole(kJobStatsFile, job_stats_text(table), 0644))
    log_printf(LOG_ERR, "cannot write %s", kJobStatsFile);
}

}  // namespace zept::spreader
