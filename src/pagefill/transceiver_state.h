// The transceiver as the statistics pages see it: its process id from the
// pid file, whether it is a zombie, and the signal that makes it rewrite its
// statistics and signal files.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace zept::pagefill {

// The process id in the first record of /var/run/mlink_pid_file; none when
// the file is missing or shorter than a record. 0 when no transceiver has
// written its record yet.
std::optional<pid_t> transceiver_pid();

// True when /proc/<pid>/status names the process a zombie. A missing status
// file is no zombie.
bool mlink_is_zombie(pid_t pid);

// Sends SIGUSR1 to the transceiver. A pid of 0 is no process: kill() would
// signal our own process group, so nothing is sent.
void ask_transceiver_for_statistics(pid_t pid);

}  // namespace zept::pagefill
