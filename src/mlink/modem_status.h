// The modem's status: signal strength and its LEDs, the SIM state from
// "+WIND:" reports, the per-period counters, the allow-send watchdog and the
// statistics file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zept::mlink {

struct ModemStatus {
  bool modem_enabled = false;
  bool sim_ready_seen = false;  // "+WIND: 4" came since the last reset began
  std::string signal_value = "0";
  std::string signal_command = "AT+CSQ";
  std::string sim_status = "Disabled - No SIM";
  double allow_send_start = 0;  // monotonic host seconds
};

// Message counts of the statistics file; the period ones restart with every
// timer tick.
struct TrafficCounters {
  int32_t sms_count = 0;
  int period_sent = 0;
  int period_received = 0;
  int period_failed = 0;
  int send_rate = 0;
  int recv_rate = 0;
  int tick_counter = 2;
};

void update_signal_strength(int fd);
void toggle_gpio_pins(int value);
void update_sim_status(std::string_view text);
void check_allow_send_timeout(int fd);

std::string sms_stats_path();
void dump_sms_stats();
void load_sms_stats();
// Writes the statistics file when SIGUSR1 asked for it.
void serve_stats_request();

void start_sig_strength_Timer();
// The work of the timer ticks that came since the last call.
void run_timer_ticks();

}  // namespace zept::mlink
