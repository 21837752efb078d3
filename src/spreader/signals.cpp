/*
 * Turns SIGTERM and SIGUSR1 into flags that the rest of the process polls. SIGPIPE is ignored, so
 * a write to a closed connection returns an error instead of ending the process.
 */
#include "signals.h"

#include <poll.h>

#include <csignal>

#include "time_scale.h"

namespace zept::spreader {
namespace {

volatile sig_atomic_t stop_flag = 0;
volatile sig_atomic_t reload_flag = 0;

void on_term(int) { stop_flag = 1; }
void on_usr1(int) { reload_flag = 1; }

}  // namespace

void install_signal_handlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_term;
  sigaction(SIGTERM, &action, nullptr);
  action.sa_handler = on_usr1;
  sigaction(SIGUSR1, &action, nullptr);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
}

bool stop_requested() { return stop_flag != 0; }

bool take_reload_request() {
  if (!reload_flag) return false;
  // Cleared before the caller starts the reload, so a signal during that work sets the flag again
  // and is not lost.
  reload_flag = 0;
  return true;
}

void pause_for(double unit_seconds) {
  const double deadline = monotonic_seconds() + scaled_seconds(unit_seconds);
  // Leaves the reload flag set: until take_reload_request() clears it, further pauses return at
  // once.
  while (!stop_flag && !reload_flag) {
    double left = deadline - monotonic_seconds();
    if (left <= 0) return;
    // Short steps: a signal that lands just before poll() still ends the
    // wait soon.
    double step = left < 0.05 ? left : 0.05;
    poll(nullptr, 0, static_cast<int>(step * 1000) + 1);
  }
}

}  // namespace zept::spreader
