// The modem's status: signal strength and its LEDs, the SIM state from
// "+WIND:" reports, the per-period counters, the allow-send watchdog and the
// statistics file.
#pragma once

#include <string>
#include <string_view>

namespace zept::mlink {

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
