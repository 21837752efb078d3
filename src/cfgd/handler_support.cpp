/*
 * Checks the form of command words and starts outside programs for the handlers. The checks only
 * answer yes or no and change nothing; the host and mail checks build on one another, as do the
 * address and netmask checks. The run functions do no checking themselves, so a handler has to
 * test its words first.
 */
#include "handler_support.h"

#include <cctype>

#include "shell.h"
#include "time_scale.h"
#include "unit_path.h"
#include "whole_number.h"

namespace zept::cfgd {

bool is_null_word(std::string_view word) { return word == "NULL"; }

std::string value_or_empty(std::string_view word) {
  return is_null_word(word) ? std::string() : std::string(word);
}

namespace {

// The four numbers of a dotted address; false unless exactly four decimal
// parts of 1 to 3 digits, each 0..255.
bool parse_dotted(std::string_view word, unsigned (&parts)[4]) {
  size_t position = 0;
  for (int i = 0; i < 4; ++i) {
    size_t end = word.find('.', position);
    if (i < 3 && end == std::string_view::npos) return false;
    // The last part takes all that remains, so "1.2.3.4.5" leaves "4.5" here and fails on the dot.
    if (i == 3) end = word.size();
    std::string_view part = word.substr(position, end - position);
    if (part.empty() || part.size() > 3) return false;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
    }
    unsigned value = 0;
    for (char c : part) value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return false;
    parts[i] = value;
    position = end + 1;
  }
  return true;
}

bool is_name_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

}  // namespace

bool is_ipv4_address(std::string_view word) {
  unsigned parts[4];
  return parse_dotted(word, parts);
}

bool is_netmask(std::string_view word) {
  unsigned parts[4];
  if (!parse_dotted(word, parts)) return false;
  uint32_t mask = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
  uint32_t inverted = ~mask;
  return (inverted & (inverted + 1)) == 0;
}

bool is_host_name(std::string_view word) {
  if (word.empty() || word.size() > 253 || word[0] == '-' || word[0] == '.') return false;
  for (char c : word) {
    if (!is_name_character(c)) return false;
  }
  return true;
}

bool is_host_or_address(std::string_view word) { return is_ipv4_address(word) || is_host_name(word); }

bool is_decimal_in_range(std::string_view word, long low, long high) {
  // Text that does not parse yields no value and is refused; both limits are inclusive.
  auto value = parse_whole_number<long>(word);
  return value && *value >= low && *value <= high;
}

bool is_plain_word(std::string_view word) {
  // A leading '-' is refused because a tool could read the word as an option.
  if (word.empty() || word[0] == '-') return false;
  for (char c : word) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

bool is_mail_address(std::string_view word) {
  size_t at = word.find('@');
  // Exactly one '@' with something before it; an empty host part is refused by is_host_name()
  // below.
  if (at == 0 || at == std::string_view::npos || word.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  for (char c : word.substr(0, at)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-' && c != '+') {
      return false;
    }
  }
  return is_host_name(word.substr(at + 1));
}

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> allowed) {
  for (std::string_view candidate : allowed) {
    if (word == candidate) return true;
  }
  return false;
}

// Quoting comes last so that it covers the whole host path, including the root in front.
std::string quoted_tool(std::string_view unit_tool_path) { return shell_quote(unit_path(unit_tool_path)); }

int run_quietly(const std::string& command) { return run_shell(command + " 1>/dev/null 2>/dev/null"); }

int start_in_background(const std::string& command) {
  // The parentheses make the redirections and the '&' cover the whole command; for "a; b" they
  // would otherwise apply to b alone.
  return run_shell("(" + command + ") 1>/dev/null 2>/dev/null &");
}

int run_tool(const std::vector<std::string>& argv) { return run_program(argv); }

void pause_seconds(double unit_seconds) { scaled_sleep(unit_seconds); }

}  // namespace zept::cfgd
