// Supervision of the transceiver (mlink) of the first modem: starting it,
// restarting it when it ends, and lending its serial line to a dial-out user.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zept::msgcore {

class TransceiverSupervisor {
 public:
  // `modem_enabled` is read at each decision (the GUI can change it).
  explicit TransceiverSupervisor(const bool& modem_enabled) : modem_enabled_(modem_enabled) {}

  // Starts "<root>/bin/mlink <device>" without waiting. False when it could
  // not be started.
  bool spawn_mlink_for_modem(const std::string& device);

  // Reaps every ended child (shell commands end too); remembers when the
  // transceiver itself ended.
  void reap_children();
  // After the transceiver ended: starts a new one unless the line is lent
  // out or the modem is disabled. Restarts are at least a second apart, so a
  // transceiver that cannot start does not spin the loop.
  void restart_check();

  // "DialoutRequest <device>" and "DialoutRelease <device>".
  void dialout_request(std::string_view command);
  void dialout_release(std::string_view command);

  // Starts the transceiver when the modem is enabled and none runs.
  void start_if_enabled();

  // The GUI enabled the modem: starts the transceiver on `device` unless one
  // runs already or the line is lent to a dial-out user (the release starts
  // it then). True when it started one.
  bool start_after_enable(const std::string& device);
  // The GUI disabled the modem: SIGTERM, without waiting, to the transceiver
  // we started, else to `record_pid` (from the pid file) when that names a
  // transceiver. True when a signal was sent.
  bool stop_after_disable(pid_t record_pid);

  pid_t child() const { return child_; }
  bool running() const { return child_ > 0; }

 private:
  void stop_child(pid_t pid);

  const bool& modem_enabled_;
  pid_t child_ = 0;
  bool ended_ = false;
  double last_spawn_ = -1e9;
  std::string device_;
};

// The device word of a dial-out command (its second blank-separated word);
// empty when it is missing or not a plain path under /dev/.
std::string dialout_device(std::string_view command);

}  // namespace zept::msgcore
