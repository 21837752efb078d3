// The modem settings: init strings, signal command and SIM number, modem
// status, reset, flow control, re-registration, number munging, the date
// format and the modem log text.
#include "sms_modem_handlers.h"

#include <signal.h>

#include <fstream>
#include <optional>

#include "buildrun.h"
#include "charset_init_strings.h"
#include "cli_common_api.h"
#include "file_write.h"
#include "handler_support.h"
#include "system_log.h"
#include "unit_path.h"
#include "unit_processes.h"
#include "whole_number.h"
#include "wire/endpoints.h"

namespace zept::cfgd {
namespace {

constexpr const char* kModemConfFile = "/var/config/modem_conf";
constexpr const char* kReregisterFile = "/var/config/reregister.conf";
constexpr const char* kReregisterTool = "/sbin/auto_reregister";
constexpr const char* kMungFile = "/var/config/mung.conf";
constexpr const char* kDateFormatFile = "/var/config/date_format";
constexpr const char* kModemLogFile = "/var/run/modem_log";
// What the pages take of a one-line file.
constexpr size_t kShortLineLength = 19;

// A modem number of the commands: 1 to 8.
std::optional<int> modem_word(std::string_view word) {
  if (!is_decimal_in_range(word, 1, endpoints::kMaxModems)) return std::nullopt;
  return parse_whole_number<int>(word);
}

bool write_key(const std::string& file, const std::string& key, const std::string& value) {
  if (cli_set_key_value(file, key, value) == 1) return true;
  log_printf(LOG_ERR, "cannot write %s of %s", key.c_str(), file.c_str());
  return false;
}

std::string key_value_or_empty(const std::string& file, const std::string& key) {
  std::string value;
  return cli_get_key_value(file, key, value) == 1 ? value : std::string();
}

// The first line of a file without its newline, at most 19 characters; ""
// when the file is missing.
std::string first_short_line(const char* file) {
  std::ifstream in(unit_path(file), std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return "";
  if (line.size() > kShortLineLength) line.resize(kShortLineLength);
  return line;
}

// A whole-file setting (no key): "set <name> <word 2> <text>" writes it,
// "get <name> <word 2>" reads its first line back.
std::string whole_file_setting(const CommandWords& words, size_t name_index, std::string_view name,
                               const char* file) {
  const std::string& verb = words[0];
  if (verb == "set" && words.size() == 4 && words[name_index] == name) {
    if (replace_file_whole(file, words[3])) return kSuccess;
    log_printf(LOG_ERR, "cannot write %s", file);
    return kError;
  }
  if (verb == "get" && words.size() == 3 && words[name_index] == name) return first_short_line(file);
  return kError;
}

// "set <name> <value>" and "get <name>" of one key of a key=value file.
std::string one_key_setting(const CommandWords& words, const char* file, const char* key) {
  if (words[0] == "set" && words.size() == 3) return write_key(file, key, words[2]) ? kSuccess : kError;
  if (words[0] == "get" && words.size() == 2) return key_value_or_empty(file, key);
  return kError;
}

}  // namespace

std::string pppdbk_modem_initstrings_handler(const CommandWords& words, CfgdContext&) {
  if (words[0] != "set") return kSuccess;
  if (words.size() != 9) return kError;
  std::optional<int> modem = modem_word(words[3]);
  if (!modem) return kError;
  const std::string file = modem_settings_file(*modem);
  for (size_t i = 1; i <= 5; ++i) {
    if (!write_key(file, "initstring" + std::to_string(i), value_or_empty(words[3 + i]))) return kError;
  }
  return kSuccess;
}

std::string pppdbk_sigstrength_cmd_handler(const CommandWords& words, CfgdContext&) {
  if (words[0] != "set") return kSuccess;
  if (words.size() != 5) return kError;
  const std::string& key = words[2];
  if (!is_one_of(key, {"signal_strength_cmd", "sim_number"})) return kSuccess;
  std::optional<int> modem = modem_word(words[3]);
  if (!modem) return kError;
  return write_key(modem_settings_file(*modem), key, value_or_empty(words[4])) ? kSuccess : kError;
}

std::string reset_modem(const CommandWords&, CfgdContext&) {
  run_tool({unit_path("/bin/reset-modem")});
  return kSuccess;
}

std::string modem_cmd_handler(const CommandWords& words, CfgdContext&) {
  if (words.size() < 4) return "error";
  std::string key;
  if (words[1] == "signal_strength_cmd")
    key = "signal_strength_cmd";
  else if (words[1] == "cell_modem_status")
    key = "status";
  else
    return "error";
  std::optional<int> modem = modem_word(words[2]);
  if (!modem) return "error";
  if (!write_key(modem_settings_file(*modem), key, value_or_empty(words[3]))) return "error";
  // The reply is not the server's "SUCCESS", so the line is recorded here.
  if (!record_command(CommandWords(words.begin(), words.begin() + 4), 3))
    log_printf(LOG_ERR, "cannot rewrite %s: the %s change is not recorded", kBuildrunFile, words[1].c_str());
  return "success";
}

std::string telnet_dialout_handler(const CommandWords& words, CfgdContext&) {
  const std::string& verb = words[0];
  const std::string& key = word_at(words, 2);
  // The key becomes a line of its own in the file: one plain word.
  if (!is_plain_word(key)) return kError;
  if (verb == "set") {
    if (words.size() < 4) return kError;
    if (!is_one_of(words[3], {"rts-cts", "none"})) return "ERROR: Possible values are <rts-cts/none>";
    return write_key(kModemConfFile, key, words[3]) ? kSuccess : kError;
  }
  if (verb == "get") {
    std::string value;
    return cli_get_key_value(kModemConfFile, key, value) == 1 ? value : kError;
  }
  return kError;
}

std::string reregister_timeout_handler(const CommandWords& words, CfgdContext&) {
  if (words[0] == "get" && words.size() == 2) return key_value_or_empty(kReregisterFile, "reregister_timeout");
  if (words[0] != "set" || words.size() != 3) return kError;
  // A value the file does not hold must not be recorded as the setting.
  if (!write_key(kReregisterFile, "reregister_timeout", words[2])) return kError;
  // As killall does, but only this unit's: a unit root shares its host.
  for (pid_t pid : unit_processes_named("auto_reregister")) ::kill(pid, SIGTERM);
  if (leading_number_or_zero(words[2]) != 0) start_in_background(quoted_tool(kReregisterTool));
  return kSuccess;
}

std::string mung_iplus_handler(const CommandWords& words, CfgdContext&) {
  return one_key_setting(words, kMungFile, "mung_incoming_sms_plus");
}

std::string mung_oplus_handler(const CommandWords& words, CfgdContext&) {
  return one_key_setting(words, kMungFile, "mung_outgoing_sms_plus");
}

std::string modem_no_handler(const CommandWords& words, CfgdContext&) {
  return whole_file_setting(words, 2, "modemval", kModemLogFile);
}

std::string date_format_handler(const CommandWords& words, CfgdContext&) {
  return whole_file_setting(words, 1, "dateformat", kDateFormatFile);
}

}  // namespace zept::cfgd
