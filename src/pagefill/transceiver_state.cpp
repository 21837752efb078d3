/*
 * Finds the transceiver's process through its pid record, tells whether it is a zombie, and asks
 * it by signal to refresh its statistics.
 */
#include "transceiver_state.h"

#include <signal.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "system_log.h"
#include "wire/mlink_pid_record.h"

namespace zept::pagefill {

std::optional<pid_t> transceiver_pid() {
  MlinkPidRecord record;
  if (!read_mlink_pid_record(kMlinkPidFile, 0, record)) return std::nullopt;
  return static_cast<pid_t>(record.pid);
}

bool mlink_is_zombie(pid_t pid) {
  if (pid <= 0) return false;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("State:", 0) != 0) continue;
    size_t open = line.find('(');
    size_t close = line.find(')', open);
    // The state is the word in parentheses, as in "Z (zombie)". A status file that cannot be read
    // counts as no zombie.
    return open != std::string::npos && close != std::string::npos &&
           line.compare(open + 1, close - open - 1, "zombie") == 0;
  }
  return false;
}

void ask_transceiver_for_statistics(pid_t pid) {
  // To kill, 0 means the caller's process group and negative values mean other groups, so only a
  // positive id may pass.
  if (pid <= 0) return;
  if (kill(pid, SIGUSR1) != 0)
    log_printf(LOG_DEBUG, "debug: statistics: cannot signal transceiver %d: %s", static_cast<int>(pid),
               std::strerror(errno));
}

}  // namespace zept::pagefill
