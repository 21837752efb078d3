/*
 * Answers cfgd's time synchronisation commands: it keeps the settings in the SNTP configuration
 * file, switches the client's line in the process status file, shows the clock and runs the init
 * script. The two handlers that set several values each pass a table of keys and checks to one
 * writer, which takes the values from consecutive words starting at word 3. Storing settings does
 * not touch the running client; only the restart handler runs the script.
 */
#include "sntp_handlers.h"

#include <cctype>
#include <ctime>

#include "cli_common_api.h"
#include "handler_support.h"

namespace zept::cfgd {
namespace {

// The limit counts characters, so leading zeros use it up: "007" fails with a limit of 2.
bool is_digits(std::string_view text, size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool is_sign(char c) { return c == '+' || c == '-'; }

// The time-zone name shown after the clock: at most 4 letters, digits or
// signs ("UTC", "IST", "GMT+").
bool is_time_zone_name(std::string_view text) {
  // An empty name passes, and sntp_get_time then shows "UTC".
  if (text.size() > 4) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && !is_sign(c)) return false;
  }
  return true;
}

// The SNTP client's scripts take the server and the polling time from the
// file: both must be plain forms.
bool is_sntp_server(std::string_view text) { return text.empty() || is_host_or_address(text); }
bool is_polling_time(std::string_view text) { return is_decimal_in_range(text, 1, 99999999); }

struct SntpValue {
  const char* key;
  bool (*valid)(std::string_view);  // null: any value
};

// Writes words[first + i] to entries[i].key; every value is tried, and the
// reply is "ERROR" when any failed its check or could not be written.
template <size_t N>
std::string write_sntp_values(const CommandWords& words, size_t first, const SntpValue (&entries)[N]) {
  bool all_written = true;
  for (size_t i = 0; i < N; ++i) {
    std::string value = value_or_empty(word_at(words, first + i));
    if (entries[i].valid != nullptr && !entries[i].valid(value)) {
      all_written = false;
      continue;
    }
    // Each value is stored on its own, with no rollback: if only the polling time is bad, the
    // server before it and the time zone after it are still written although the reply is an
    // error.
    if (cli_set_key_value(kSntpConfigFile, entries[i].key, value) != 1) all_written = false;
  }
  return all_written ? kSuccess : kError;
}

std::string sntp_value(const std::string& key) {
  std::string value;
  cli_get_key_value(kSntpConfigFile, key, value);
  return value;
}

}  // namespace

// The text is split at the first colon, so in "2:00:00" the minutes are "00:00" and fail the digit
// test. The digit tests also keep signs and spaces out of both halves.
bool is_clock_time(std::string_view text) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view hours = text.substr(0, colon);
  std::string_view minutes = text.substr(colon + 1);
  return is_digits(hours, 2) && is_digits(minutes, 2) && is_decimal_in_range(hours, 0, 23) &&
         is_decimal_in_range(minutes, 0, 59);
}

bool is_time_zone_offset(std::string_view text) {
  return !text.empty() && is_sign(text[0]) && is_clock_time(text.substr(1));
}

bool is_sntp_offset(std::string_view text) {
  if (text.empty() || !is_sign(text[0])) return false;
  std::string_view number = text.substr(1);
  // "-120" leaves "120", which passes; "+121" is out of range and "+0120" has too many digits.
  return is_digits(number, 3) && is_decimal_in_range(number, 0, 120);
}

std::string sntp_status(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  if (verb == "get" && words.size() == 3) {
    // The answer comes from the client's line in the process status file, not from the stored
    // sntp-status key.
    return cli_line_exists(kProcessStatusFile, kSntpClientLine) == 1 ? "checked" : "";
  }
  if (verb != "set" || words.size() != 4) return kError;
  const std::string& state = word_at(words, 3);
  if (cli_is_enable_disable(state) != 1) return kError;
  // The check above has already limited the word, so its first letter is enough to tell the two
  // states apart.
  if (state[0] == 'd') {
    // The process line changes before the key. If the key cannot be written, the reply is an error
    // but the line stays changed.
    if (cli_remove_line(kProcessStatusFile, kSntpClientLine) != 1) return kError;
    return cli_set_key_value(kSntpConfigFile, "sntp-status", "disable") == 1 ? kSuccess : kError;
  }
  if (cli_add_line(kProcessStatusFile, kSntpClientLine) != 1) return kError;
  return cli_set_key_value(kSntpConfigFile, "sntp-status", "enable") == 1 ? kSuccess : kError;
}

std::string sntp_general(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  if (verb == "get" && words.size() >= 3) {
    const std::string& key = word_at(words, 3);
    std::string value = sntp_value(key);
    if (key == "daylight-saving") return !value.empty() && value[0] == 'e' ? "checked" : "";
    return value;
  }
  // Nine words are the verb and two more, then six values in words 3 to 8.
  if (verb != "set" || words.size() < 9) return kError;
  // The order of the entries is the order of the command's words: words[3] is the server name and
  // words[8] the offset. Moving an entry would store values under the wrong keys.
  static const SntpValue entries[] = {
      {"ntp-server-name", is_sntp_server}, {"polling-time", is_polling_time},
      {"time-zone", is_time_zone_name},    {"time-zone-offset", is_time_zone_offset},
      {"daylight-saving", nullptr},        {"offset", is_sntp_offset},
  };
  return write_sntp_values(words, 3, entries);
}

std::string sntp_others(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  if (verb == "get" && words.size() >= 3) return sntp_value(word_at(words, 3));
  // Eight values follow the first three words, in words 3 to 10, again in the order of the table.
  if (verb != "set" || words.size() < 11) return kError;
  static const SntpValue entries[] = {
      {"start-ordinal", nullptr}, {"start-month", nullptr}, {"start-weekday", nullptr},
      {"start-time", is_clock_time}, {"end-ordinal", nullptr}, {"end-month", nullptr},
      {"end-weekday", nullptr},   {"end-time", is_clock_time},
  };
  return write_sntp_values(words, 3, entries);
}

std::string sntp_get_time(const CommandWords&, CfgdContext&) {
  // The stored zone name is only a label; the hour itself comes from localtime_r and the process's
  // own time zone.
  std::string zone = sntp_value("time-zone");
  if (zone.empty()) zone = "UTC";
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return kError;
  char clock[64];
  char year[16];
  // The clock is formatted in two pieces because the zone name goes between the time and the year,
  // as in "Mon Jan  5 10:20:30 UTC 2026". strftime returns 0 when a piece does not fit.
  if (std::strftime(clock, sizeof clock, "%a %b %e %H:%M:%S ", &local) == 0 ||
      std::strftime(year, sizeof year, " %Y\n", &local) == 0) {
    return kError;
  }
  return (std::string(clock) + zone + year).substr(0, 199);
}

std::string sntp_restart(const CommandWords& words, CfgdContext&) {
  if (words.size() < 4) return kError;
  const std::string& state = word_at(words, 3);
  if (state != "enable" && state != "disable") return kError;
  // The script's result is not looked at, so the success reply only means that the state word was
  // accepted.
  run_quietly(quoted_tool("/sbin/msntp_init") + (state == "enable" ? " restart" : " stop"));
  return kSuccess;
}

}  // namespace zept::cfgd
