// Small checks and reads shared by the settings handlers of the e-mail,
// logging, push-client, send-interface and load-balancer commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli_common_api.h"
#include "command_words.h"
#include "handler_support.h"
#include "whole_number.h"

namespace zept::cfgd {

// The verb and the exact word count of a form.
inline bool is_set_form(const CommandWords& words, size_t count) {
  return word_at(words, 0) == "set" && words.size() == count;
}
inline bool is_get_form(const CommandWords& words, size_t count) {
  return word_at(words, 0) == "get" && words.size() == count;
}

// The value of `key` in a key=value file, "" when the file or key is missing.
inline std::string stored_value(const char* unit_file, const std::string& key) {
  std::string value;
  cli_get_key_value(unit_file, key, value);
  return value;
}

// What a page's check box shows for a switch.
inline std::string checked_if(bool on) { return on ? "checked" : ""; }

inline bool is_state_word(std::string_view word) { return is_one_of(word, {"enable", "disable"}); }

// A TCP or UDP port, 1..65535 ("080" reads as 80).
inline std::optional<long> parse_port(std::string_view word) {
  std::optional<long> port = parse_whole_number<long>(word);
  if (!port || *port < 1 || *port > 65535) return std::nullopt;
  return port;
}
inline bool is_port_word(std::string_view word) { return parse_port(word).has_value(); }

}  // namespace zept::cfgd
