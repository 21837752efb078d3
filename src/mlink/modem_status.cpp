// Tracks whether the modem can be used and how well it is doing. SIM reports switch it on or off;
// while it is off, check_allow_send_timeout measures the wait from allow_send_start and may reset
// it. The alarm handler only counts ticks, and run_timer_ticks later turns each into a queued
// status poll and fresh traffic rates. Signal figures go to the LEDs and, with the counters, into
// a statistics file that is written on request and read back at start-up.
#define MLINK_UNIT "utilities"
#include "modem_status.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "at_parsers.h"
#include "diagnostics.h"
#include "file_write.h"
#include "modem_line.h"
#include "modem_session.h"
#include "parsing.h"
#include "reception.h"
#include "send_queue.h"
#include "time_scale.h"
#include "unique_fd.h"
#include "unit_path.h"
#include "whole_number.h"

namespace zept::mlink {

namespace {

// Both bounds are exclusive. A value of 20 lights LEDs 7 and 8 but not 9, since 20 is not above
// 23; 50 or more turns all three off.
struct Led {
  int number;
  int lower;  // on above this value (and below 50)
  const char* name;
};
constexpr Led kLeds[] = {{7, 6, "SEVEN"}, {8, 14, "EIGHT"}, {9, 23, "NINE"}};
constexpr int kLedUpper = 50;
constexpr unsigned long kLedOn = 2;
constexpr unsigned long kLedOff = 3;

}  // namespace

void toggle_gpio_pins(int value) {
  // No LED device (as in a unit root): the LEDs are simply not shown.
  UniqueFd led(::open(unit_path("/dev/ledman").c_str(), O_WRONLY | O_CLOEXEC));
  if (!led) {
    DIAG("Unable to open LED device");
    return;
  }
  for (const Led& entry : kLeds) {
    bool on = value > entry.lower && value < kLedUpper;
    if (::ioctl(led.get(), on ? kLedOn : kLedOff, entry.number) < 0)
      std::fprintf(stderr, "GPIO %s set to %s Failed\n", entry.name, on ? "ON" : "OFF");
  }
}

void update_signal_strength(int fd) {
  ModemSession& t = session();
  DIAG("Update signal strength");
  receive_new_sms();
  if (write_command(fd, t.status.signal_command) != 0) return;
  pause_unit(1);
  std::string answer = read_now(fd);
  if (answer.empty()) return;
  live_recv(answer);
  // An answer without a figure leaves the LEDs and the last known value as they were.
  if (auto figure = signal_figure(answer, t.status.signal_command)) {
    toggle_gpio_pins(*figure);
    t.status.signal_value = std::to_string(*figure);
  }
  check_response_for_events(answer);
}

void update_sim_status(std::string_view text) {
  ModemSession& t = session();
  auto disable = [&](const char* report, const char* status) {
    DIAG("Received a %s. Disabling the modem.", report);
    set_modem_usable(false);
    t.status.sim_status = status;
    t.status.allow_send_start = monotonic_seconds();
    t.status.modem_enabled = false;
    t.status.sim_ready_seen = false;
  };
  // The three tests run in this order on the whole text, so one holding both "+WIND: 0" and
  // "+WIND: 4" ends enabled, whichever came first.
  if (text.find("+WIND: 0") != std::string_view::npos) disable("+WIND: 0", "Disabled - No SIM");
  if (text.find("+WIND: 1") != std::string_view::npos) disable("+WIND: 1", "Disabled - SIM Inactive");
  if (text.find("+WIND: 4") != std::string_view::npos) {
    DIAG("Received a %s. Enabling the modem.", "+WIND: 4");
    set_modem_usable(true);
    t.status.sim_status = "Enabled";
    t.status.modem_enabled = true;
    t.status.sim_ready_seen = true;
    // The flags are set before this dialogue because its answers may bring the same report again;
    // the nested call then returns at once through init_depth.
    issue_init_commands(t.ttyfd);
    // main tests the same flag, so whichever of the two comes first asks for the first job.
    if (!t.queue.first_request_sent) {
      request_next_job();
      t.queue.first_request_sent = true;
    }
  }
}

void check_allow_send_timeout(int fd) {
  ModemSession& t = session();
  if (t.status.modem_enabled) return;
  double elapsed = unit_seconds_since(t.status.allow_send_start);
  // At 300 the wait goes on, at 700 the modem is reset, and at 1500 or a negative value only a new
  // wait begins. The stamp is renewed after the reset, so the time the reset took does not count
  // towards the next wait.
  if (elapsed >= 0 && elapsed <= 600) return;
  if (elapsed > 600 && elapsed <= 1200) {
    DIAG("allow send timed out. Calling resetmodem(ttyfd:%d) because select returned 0", fd);
    resetmodem(fd, "AT+CFUN=0");
  }
  t.status.allow_send_start = monotonic_seconds();
}

std::string sms_stats_path() {
  return "/var/run/sms_stats_modem" + std::to_string(session().modem_index);
}

void dump_sms_stats() {
  ModemSession& t = session();
  // Replaced whole: the statistics page may read it at any moment.
  std::string content = "sigVal=" + t.status.signal_value + "\nsmsCount=" + std::to_string(t.counters.sms_count) +
                        "\nsend_rate=" + std::to_string(t.counters.send_rate) + "\nrecv_rate=" +
                        std::to_string(t.counters.recv_rate) + "\nsim_status=" + t.status.sim_status + "\n";
  if (!replace_file_whole(sms_stats_path(), content)) DIAG("cannot write %s", sms_stats_path().c_str());
}

void load_sms_stats() {
  ModemSession& t = session();
  std::string path = sms_stats_path();
  std::string value;
  // A key that cannot be read leaves the session's value alone. The key names must match those
  // dump_sms_stats writes.
  if (get_config_value(path, "sigVal", value) == 0) t.status.signal_value = value.substr(0, 99);
  if (get_config_value(path, "smsCount", value) == 0) t.counters.sms_count = leading_number_or_zero(value);
  if (get_config_value(path, "send_rate", value) == 0) t.counters.send_rate = leading_number_or_zero(value);
  if (get_config_value(path, "recv_rate", value) == 0) t.counters.recv_rate = leading_number_or_zero(value);
  if (get_config_value(path, "sim_status", value) == 0) t.status.sim_status = value.substr(0, 29);
}

void serve_stats_request() {
  SignalEvents& events = signal_events();
  if (!events.dump_stats) return;
  // Cleared before the write, so that a request arriving during it is served next time instead of
  // being lost.
  events.dump_stats = 0;
  dump_sms_stats();
}

void start_sig_strength_Timer() {
  DIAG("Starting Signal Strength Timer");
  scaled_setitimer(ITIMER_REAL, 180, 120);
}

void run_timer_ticks() {
  ModemSession& t = session();
  SignalEvents& events = signal_events();
  while (events.timer_ticks > 0) {
    events.timer_ticks = events.timer_ticks - 1;
    DIAG("Signal Strength Handler");
    t.counters.tick_counter += 2;
    // The poll is queued rather than written to the line here, so it takes its turn with the
    // messages.
    SendQueueNode poll;
    poll.reference = kStatusPollReference;
    poll.filename = poll.reference;
    add_to_send_queue(poll);
    // Counting from 0 in steps of 2, the tenth tick reaches 20 and asks for a sweep. While
    // unforwarded is set, every tick does. The main loop carries it out.
    if (t.counters.tick_counter % 20 == 0 || t.reception.unforwarded) t.reception.sweep_due = true;
    // Half the count since the previous tick: 8 sent gives a rate of 4. The counts must be zeroed
    // only after this.
    t.counters.send_rate = t.counters.period_sent / 2;
    t.counters.recv_rate = t.counters.period_received / 2;
    t.counters.period_sent = 0;
    t.counters.period_received = 0;
    t.counters.period_failed = 0;
  }
}

}  // namespace zept::mlink
