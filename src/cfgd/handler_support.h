// What many cfgd handlers need: the NULL word, the forms a word must have
// before it reaches a shell command, and running the unit's outside tools.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zept::cfgd {

// "NULL" in a value position stands for the empty value.
bool is_null_word(std::string_view word);
std::string value_or_empty(std::string_view word);

// Word forms. A word that becomes part of a shell command must pass one of
// these first; a handler refuses the command ("ERROR") otherwise.
bool is_ipv4_address(std::string_view word);                 // a.b.c.d, each 0..255
bool is_netmask(std::string_view word);                      // contiguous ones, dotted
bool is_host_name(std::string_view word);                    // letters, digits, '-', '.'; <= 253
bool is_host_or_address(std::string_view word);              // either of the two above
bool is_decimal_in_range(std::string_view word, long low, long high);
bool is_plain_word(std::string_view word);                   // letters, digits, '-', '_', '.'
bool is_mail_address(std::string_view word);                 // local@host, plain characters
bool is_one_of(std::string_view word, std::initializer_list<std::string_view> allowed);

// The host path of a unit tool ("/sbin/save" -> "<root>/sbin/save"), quoted
// for a shell command line.
std::string quoted_tool(std::string_view unit_tool_path);

// Runs `command` through the shell with its output thrown away (the command
// text is the caller's: every outside word in it must have passed a form
// check or shell_quote). Returns the exit status as run_shell() does.
int run_quietly(const std::string& command);

// Starts `command` in the background through the shell, output thrown away.
int start_in_background(const std::string& command);

// Runs a program without a shell (argument vector, argv[0] a host path) and
// waits for it.
int run_tool(const std::vector<std::string>& argv);

// A fixed pause of the unit (scaled by ZEPT_TIME_SCALE).
void pause_seconds(double unit_seconds);

}  // namespace zept::cfgd
