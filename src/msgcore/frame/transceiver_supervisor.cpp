#include "transceiver_supervisor.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "wire/mlink_pid_record.h"
#include "msgcore_paths.h"
#include "system_log.h"
#include "time_scale.h"
#include "unit_path.h"

extern char** environ;

namespace zept::msgcore {
namespace {

constexpr double kRestartSpacingSeconds = 1.0;
constexpr double kStopWaitSeconds = 2.0;
constexpr double kStopGraceSeconds = 5.0;

// Waits for our child `pid` to end, at most `seconds` of unit time. True when reaped.
bool wait_child(pid_t pid, double seconds) {
  double deadline = monotonic_seconds() + scaled_seconds(seconds);
  while (true) {
    int status;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    if (monotonic_seconds() >= deadline) return false;
    usleep(10000);
  }
}

}  // namespace

std::string dialout_device(std::string_view command) {
  size_t blank = command.find(' ');
  if (blank == std::string_view::npos) return "";
  std::string_view device = command.substr(blank + 1);
  device = device.substr(0, device.find_first_of(" \r\n"));
  if (!device.starts_with("/dev/") || !is_plain_absolute_path(device)) return "";
  return std::string(device);
}

bool TransceiverSupervisor::spawn_mlink_for_modem(const std::string& device) {
  std::fprintf(stderr, "debug: %s: %s(dev_name:[%s]\n", __FILE_NAME__, __func__, device.c_str());
  std::string program = unit_path(kMlinkProgram);
  std::vector<char*> argv = {program.data(), const_cast<char*>(device.c_str()), nullptr};

  // The child starts with default signal handling and nothing blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, empty;
  sigfillset(&defaults);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &empty);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  last_spawn_ = monotonic_seconds();
  if (rc != 0) {
    log_printf(LOG_ERR, "cannot start %s: %s", program.c_str(), std::strerror(rc));
    ended_ = true;  // try again later
    return false;
  }
  child_ = pid;
  ended_ = false;
  device_ = device;
  return true;
}

void TransceiverSupervisor::reap_children() {
  while (true) {
    int status;
    pid_t done = waitpid(-1, &status, WNOHANG);
    if (done <= 0) break;
    if (done == child_) {
      child_ = 0;
      ended_ = true;
    }
  }
}

void TransceiverSupervisor::restart_check() {
  if (!ended_ || child_ > 0) return;
  if (monotonic_seconds() - last_spawn_ < scaled_seconds(kRestartSpacingSeconds)) return;
  MlinkPidRecord record;
  ended_ = false;
  if (!read_mlink_pid_record(kMlinkPidFile, 0, record)) return;
  if (record.dialout == 0 && modem_enabled_) spawn_mlink_for_modem(kFirstModemDevice);
}

// A pid from the record that is not our child is signalled only while it
// still names a transceiver: a stale record must not stop another program.
static bool is_transceiver_process(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name == "mlink";
}

void TransceiverSupervisor::stop_child(pid_t pid) {
  if (pid <= 0) return;
  if (pid != child_ && !is_transceiver_process(pid)) return;
  kill(pid, SIGTERM);
  scaled_sleep(kStopWaitSeconds);
  if (pid != child_) return;  // not ours: nothing to wait for
  if (!wait_child(pid, kStopGraceSeconds)) {
    kill(pid, SIGKILL);
    wait_child(pid, kStopGraceSeconds);
  }
  child_ = 0;
  ended_ = false;
}

void TransceiverSupervisor::dialout_request(std::string_view command) {
  std::string device = dialout_device(command);
  MlinkPidRecord record;
  bool have_record = read_mlink_pid_record(kMlinkPidFile, 0, record);
  log_printf(LOG_DEBUG, "debug: %s: %s: device name[%s], mlink pid:%d", __FILE_NAME__, __func__,
             device.c_str(), have_record ? record.pid : 0);
  if (!have_record) return;
  MlinkPidRecord lent = record;
  lent.pid = 0;
  lent.dialout = 1;
  if (!write_mlink_pid_record(kMlinkPidFile, 0, lent)) return;
  // The transceiver we started is the one on the line; the record's 16-bit
  // pid names it too, unless it has not written its record yet.
  pid_t target = child_ > 0 ? child_ : static_cast<pid_t>(record.pid);
  stop_child(target);
}

void TransceiverSupervisor::dialout_release(std::string_view command) {
  std::string device = dialout_device(command);
  if (device.empty()) {
    log_printf(LOG_WARNING, "DialoutRelease without a device under /dev: ignored");
    return;
  }
  log_printf(LOG_DEBUG, "debug: %s: %s: device name:[%s]", __FILE_NAME__, __func__, device.c_str());
  MlinkPidRecord record;
  record.device = device;
  if (!write_mlink_pid_record(kMlinkPidFile, 0, record)) return;
  log_printf(LOG_DEBUG, "debug: %s: %s: mlink pid:%d", __FILE_NAME__, __func__, 0);
  log_printf(LOG_DEBUG, "debug: %s: %s: dev name:[%s]", __FILE_NAME__, __func__, device.c_str());
  // One transceiver per line: a release without a request starts none.
  if (modem_enabled_ && child_ <= 0) spawn_mlink_for_modem(device);
}

void TransceiverSupervisor::start_if_enabled() {
  if (modem_enabled_ && child_ <= 0) spawn_mlink_for_modem(kFirstModemDevice);
}

bool TransceiverSupervisor::start_after_enable(const std::string& device) {
  if (!modem_enabled_ || child_ > 0) return false;
  MlinkPidRecord record;
  if (read_mlink_pid_record(kMlinkPidFile, 0, record) && record.dialout != 0) return false;
  return spawn_mlink_for_modem(device);
}

bool TransceiverSupervisor::stop_after_disable(pid_t record_pid) {
  // Our own child is the transceiver on the line even before it wrote its
  // record, and its pid may not fit the record's 16 bits.
  pid_t target = child_ > 0 ? child_ : record_pid;
  if (target <= 0) return false;
  if (target != child_ && !is_transceiver_process(target)) {
    log_printf(LOG_WARNING, "pid %d of the pid file is no transceiver: not signalled",
               static_cast<int>(target));
    return false;
  }
  return kill(target, SIGTERM) == 0;
}

}  // namespace zept::msgcore
