// The load table from /var/config/lb_conf at start, and one changed line of
// /var/tmp/lb_mod_conf on SIGUSR1. A slave whose line cannot be used (no
// IPv4 address, no port in range, a number outside 1..4, not six words) is
// left out, and the log says why.
#pragma once

#include <string_view>

#include "load_table.h"

namespace zept::spreader {

enum class StartSettings { usable, missing, empty, master_off, no_slave };

StartSettings apply_lb_conf_text(LoadTable& table, std::string_view text);
StartSettings load_lb_conf(LoadTable& table);

// False when the balancer is to end: the line is missing, empty, turns the
// master off, names no usable slave line, or leaves no slave enabled.
bool apply_lb_change_line(LoadTable& table, std::string_view line);
// Reads the first line of the change file; only a plain file of our own
// user counts (it lies in a directory everyone may write).
bool apply_lb_change(LoadTable& table);

}  // namespace zept::spreader
