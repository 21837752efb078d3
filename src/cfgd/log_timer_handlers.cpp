// Remote and local logging, the automatic reboot timer and the periodic save.
#include <signal.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "cli_common_api.h"
#include "file_write.h"
#include "handler_support.h"
#include "notification_handlers.h"
#include "setting_words.h"
#include "unit_path.h"
#include "unit_processes.h"

namespace zept::cfgd {
namespace {

// "get remote-syslog status|hostip", answered by both remote-syslog handlers.
std::string remote_syslog_query(const CommandWords& words) {
  if (!is_get_form(words, 3)) return kError;
  // A single space, not the empty text, for a switch that is off.
  if (words[2] == "status") return stored_value(kRemoteSyslogFile, "status") == "enable" ? "checked" : " ";
  if (words[2] == "hostip") return stored_value(kRemoteSyslogFile, "hostip");
  return kError;
}

// The lines of syslogd.conf each selector (word 2) switches.
struct LogSelector {
  std::string_view word;
  std::vector<std::string_view> sources;
};

// Built on the first call and kept until the program ends, so the pointers find_selector returns
// stay valid. A selector with no sources is handled as a restart, not as a set of lines to switch.
const std::vector<LogSelector>& log_selectors() {
  static const std::vector<LogSelector> selectors = {
      {"ipsec", {"ipsec", "pluto", "netbios"}},
      {"pppdbk", {"pppdbk-pppd", "chat"}},
      {"pktfilters", {"kernel: mtrfToFWd", "kernel: mtrfThFWd", "kernel: mtrfAR", "kernel: mtrfUSR"}},
      {"pptp", {"pptp"}},
      {"dhcp_wan1", {"wan1-dhcpcd"}},
      {"dhcp_wan2", {"wan2-dhcpcd"}},
      {"pppoe_wan1", {"wan1-pppoe-pppd"}},
      {"pppoe_wan2", {"wan2-pppoe-pppd"}},
      {"ddns_wan1", {"ddns-wan1"}},
      {"ddns_wan2", {"ddns-wan2"}},
      {"restart", {}},  // no source: restarts the log daemon
  };
  return selectors;
}

const LogSelector* find_selector(std::string_view word) {
  for (const LogSelector& selector : log_selectors()) {
    if (selector.word == word) return &selector;
  }
  return nullptr;
}

bool is_name_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// A line of `source`: it begins with the whole source name ("chat", not
// "chatter").
bool is_source_line(std::string_view line, std::string_view source) {
  // The character after the name must not be able to continue it: "pptp: x" is a line of "pptp",
  // but "pptpd" and "pptp-x" are not. A line that is just the name counts too.
  return line.starts_with(source) && (line.size() == source.size() || !is_name_character(line[source.size()]));
}

// Where the whole word "enable" or "disable" stands in the line, after
// `from`; npos when neither does.
size_t state_word_at(std::string_view line, size_t from, size_t& length) {
  // In "chat enable" with from 4, the blank is skipped and the word runs from 5 to 11, so 5 is
  // returned and length becomes 6. "enabled" is a different word and is passed over. When nothing
  // is found, length keeps the caller's value.
  size_t position = from;
  while (position < line.size()) {
    while (position < line.size() && !is_name_character(line[position])) ++position;
    size_t end = position;
    while (end < line.size() && is_name_character(line[end])) ++end;
    std::string_view word = line.substr(position, end - position);
    if (word == "enable" || word == "disable") {
      length = word.size();
      return position;
    }
    position = end;
  }
  return std::string_view::npos;
}

// A file that cannot be opened gives nullopt, while an empty one gives an empty list. The lines
// come without their newlines, so whoever writes them back has to add them.
std::optional<std::vector<std::string>> read_lines(const char* unit_file) {
  std::ifstream file(unit_path(unit_file), std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  return lines;
}

// Only the state word changes; the rest of each line and the lines of other sources are written
// back as read. When no line matches, the file is still rewritten and the answer is success. The
// caller must have checked that state is a state word, as it goes into the file unchanged.
std::string switch_log_sources(const LogSelector& selector, const std::string& state) {
  std::optional<std::vector<std::string>> lines = read_lines(kLogSourcesFile);
  if (!lines) return kError;
  std::string bytes;
  for (std::string& line : *lines) {
    for (std::string_view source : selector.sources) {
      size_t length = 0;
      size_t at = is_source_line(line, source) ? state_word_at(line, source.size(), length)
                                               : std::string_view::npos;
      // For "chat enable" and the state "disable" this replaces 6 characters at position 5, giving
      // "chat disable". The two words differ in length, hence the length reported by
      // state_word_at.
      if (at != std::string_view::npos) line.replace(at, length, state);
    }
    // Every line gets a newline, so a last line that had none gains one.
    bytes += line + "\n";
  }
  return replace_file_whole(kLogSourcesFile, bytes) ? kSuccess : kError;
}

// Answers for the whole selector from its first source alone: for "ipsec" the first "ipsec" line
// decides, whatever the "pluto" and "netbios" lines say. If there is no such line, or it holds no
// state word, the answer is kSuccess rather than a switch position.
std::string log_source_state(const LogSelector& selector) {
  std::optional<std::vector<std::string>> lines = read_lines(kLogSourcesFile);
  if (!lines) return kError;
  // Must come before the loop, since front() on the empty source list of "restart" would be
  // undefined.
  if (selector.sources.empty()) return kError;
  for (const std::string& line : *lines) {
    if (!is_source_line(line, selector.sources.front())) continue;
    size_t length = 0;
    size_t at = state_word_at(line, selector.sources.front().size(), length);
    if (at == std::string::npos) return kSuccess;
    return std::string_view(line).substr(at, length) == "enable" ? "checked" : " ";
  }
  return kSuccess;
}

}  // namespace

std::string remote_syslog_status(const CommandWords& words, CfgdContext&) {
  // Anything but the four-word set form falls through to the shared query, which answers kError
  // when it is no query either.
  if (is_set_form(words, 4)) {
    if (!is_state_word(words[3])) return kError;
    return cli_set_key_value(kRemoteSyslogFile, "status", words[3]) == 1 ? kSuccess : kError;
  }
  return remote_syslog_query(words);
}

std::string remote_syslog_hostip(const CommandWords& words, CfgdContext&) {
  if (is_set_form(words, 4)) {
    // The log daemon's start-up script puts the address on its command line.
    if (is_null_word(words[3]) || !is_host_or_address(words[3])) return kError;
    return cli_set_key_value(kRemoteSyslogFile, "hostip", words[3]) == 1 ? kSuccess : kError;
  }
  return remote_syslog_query(words);
}

// The selector is looked up before the form of the command, so an unknown word 2 is an error for
// set and get alike.
std::string system_log_handler(const CommandWords& words, CfgdContext&) {
  const LogSelector* selector = find_selector(word_at(words, 2));
  if (selector == nullptr) return kError;
  if (is_set_form(words, 4)) {
    if (!is_state_word(words[3])) return kError;
    // For "restart" the state word only has to be valid: "enable" and "disable" both restart the
    // daemon, and nothing is written to the file.
    if (selector->sources.empty()) {
      run_quietly(quoted_tool("/sbin/syslog_init") + " restart");
      return kSuccess;
    }
    return switch_log_sources(*selector, words[3]);
  }
  if (is_get_form(words, 4)) return log_source_state(*selector);
  return kError;
}

// The new value is stored before any process is touched, so a failed write leaves a running timer
// as it was. The null word skips the range check and switches the timer off: running copies are
// killed and none is started.
std::string auto_reboot_timer(const CommandWords& words, CfgdContext&) {
  if (is_set_form(words, 3)) {
    const std::string& timer = words[2];
    bool off = is_null_word(timer);
    // Hours; 0 would reboot the unit at once and over again.
    if (!off && !is_decimal_in_range(timer, 1, 99999)) return kError;
    if (cli_set_key_value(kGeneralConfFile, "reboot_timer", value_or_empty(timer)) != 1) return kError;
    // Old copies go before the new one starts; otherwise each change of the setting would add
    // another timer beside those already running.
    for (pid_t pid : unit_processes_named("auto_reboot")) kill(pid, SIGKILL);
    if (!off) start_in_background(quoted_tool("/sbin/auto_reboot"));
    return kSuccess;
  }
  if (is_get_form(words, 2)) return stored_value(kGeneralConfFile, "reboot_timer");
  return kError;
}

std::string cli_implicit_save_handler(const CommandWords& words, CfgdContext&) {
  if (word_at(words, 1) != "implicit_save_period") return kError;
  if (is_set_form(words, 3)) {
    if (!is_decimal_in_range(words[2], 1, 99999)) return kError;
    // Setting a period also puts the elapsed count back to "1", so the new period does not inherit
    // the old count. The && runs the second write only when the first succeeded, and success is
    // answered only when both did.
    bool written = cli_set_key_value(kImplicitSaveFile, "hours", words[2]) == 1 &&
                   cli_set_key_value(kImplicitSaveFile, "elapsed", "1") == 1;
    return written ? kSuccess : kError;
  }
  if (is_get_form(words, 2)) return stored_value(kImplicitSaveFile, "hours");
  return kError;
}

std::string cli_implicit_save(const CommandWords& words, CfgdContext&) {
  if (is_set_form(words, 4)) {
    return cli_set_key_value(kImplicitSaveFile, "status", value_or_empty(words[3])) == 1 ? kSuccess : kError;
  }
  if (is_get_form(words, 3)) return stored_value(kImplicitSaveFile, "status");
  return kError;
}

}  // namespace zept::cfgd
