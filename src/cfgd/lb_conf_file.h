// /var/config/lb_conf as cfgd edits it: words separated by single blanks,
// the first line "master <state>", then one line per slave
// "slave<N> <state> <username> <password> <ip> <port>". The load balancer
// reads it at start and one changed line from /var/tmp/lb_mod_conf on
// SIGUSR1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wire/lb_conf.h"

namespace zept::cfgd {

// kLbConfFile and kLbChangeFile come with the shared reading of the lines.
inline constexpr const char* kLbProgram = "/bin/spreader";

// The text up to the first blank.
std::string_view first_word_of(std::string_view line);

// The file's text with the line whose first word is `name` replaced by
// `line` (given without its newline; later lines of that name are dropped).
// Without such a line, a master line goes first (the load balancer takes the
// first line for the master) and a slave line at the end.
std::string with_lb_line(std::string_view text, std::string_view name, const std::string& line);

// True when the line of "master" says "enable" as its second word.
bool lb_master_enabled(std::string_view text);

// The fourth word (the password) of the slave's six-word line; none without
// such a line.
std::optional<std::string> lb_slave_password(std::string_view text, std::string_view slave);

}  // namespace zept::cfgd
