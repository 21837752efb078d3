// SIGTERM ends the balancer and SIGUSR1 rereads one settings line; the
// handlers only set flags, which the loop reads between rounds and which cut
// its waits short.
#pragma once

namespace zept::spreader {

void install_signal_handlers();
bool stop_requested();
// True once per SIGUSR1 (or several that came together).
bool take_reload_request();

// Waits `unit_seconds` of unit time, less when a signal asks for something.
void pause_for(double unit_seconds);

}  // namespace zept::spreader
