// The two character-set modes beside the plain one: extended ASCII and
// Unicode. They exclude each other, both as the mode in use ("status") and
// as the mode the factory defaults restore ("asdefault").
#include "charset_init_strings.h"
#include "cli_common_api.h"
#include "handler_support.h"
#include "sms_modem_handlers.h"
#include "system_log.h"
#include "transceiver_notice.h"

namespace zept::cfgd {
namespace {

constexpr const char* kApiConfFile = "/var/config/api.conf";

struct ModeKeys {
  CharsetMode mode;
  const char* status;
  const char* asdefault;
  const char* other_status;
  const char* other_asdefault;
  CharsetMode other_mode;
  const char* status_conflict;
  const char* asdefault_conflict;
};

constexpr ModeKeys kExtendedAscii{
    CharsetMode::extended_ascii,
    "extendedAscii-status",
    "extascii-asdefault",
    "unicode-status",
    "unicode-asdefault",
    CharsetMode::unicode,
    "ERROR:Disable Unicode to enable Extended ASCII (Both cannot be enabled).",
    "ERROR:Disable Unicode Configuration as a Factory Default (Both cannot be enabled).",
};

constexpr ModeKeys kUnicode{
    CharsetMode::unicode,
    "unicode-status",
    "unicode-asdefault",
    "extendedAscii-status",
    "extascii-asdefault",
    CharsetMode::extended_ascii,
    "ERROR:Disable Extended ASCII to enable Unicode (Both cannot be enabled).",
    "ERROR:Disable Extended ASCII Configuration as a Factory Default (Both cannot be enabled).",
};

bool is_enabled(const char* key) {
  std::string value;
  return cli_get_key_value(kApiConfFile, key, value) == 1 && value == "enable";
}

bool write_api_key(const char* key, const std::string& value) {
  if (cli_set_key_value(kApiConfFile, key, value) == 1) return true;
  log_printf(LOG_ERR, "cannot write %s of %s", key, kApiConfFile);
  return false;
}

// "checked" for an enabled switch; a missing one is written as disabled.
std::string query_switch(const char* key) {
  std::string value;
  if (cli_get_key_value(kApiConfFile, key, value) != 1) {
    write_api_key(key, "disable");
    return "";
  }
  return value == "enable" ? "checked" : "";
}

std::string set_status(const ModeKeys& keys, const std::string& value) {
  bool other_enabled = is_enabled(keys.other_status);
  CharsetMode mode = CharsetMode::plain;
  if (value == "enable") {
    if (other_enabled) return keys.status_conflict;
    mode = keys.mode;
  } else if (other_enabled) {
    // Switching this mode off leaves the other one in use: the modem keeps
    // its strings, not the plain ones that would disagree with its status.
    mode = keys.other_mode;
  }
  if (!write_charset_init_strings(mode)) {
    log_printf(LOG_ERR, "cannot write the character-set init strings of modem 1");
    return kError;
  }
  if (!write_api_key(keys.status, value)) return kError;
  tell_transceiver_to_reset(1);
  return kSuccess;
}

std::string set_asdefault(const ModeKeys& keys, const std::string& value) {
  if (is_enabled(keys.other_asdefault)) return keys.asdefault_conflict;
  return write_api_key(keys.asdefault, value) ? kSuccess : kError;
}

// Words: verb, "sms-settings", the mode, "status" or "asdefault", the value.
std::string charset_setting(const CommandWords& words, const ModeKeys& keys) {
  const std::string& verb = words[0];
  const std::string& which = word_at(words, 3);
  if (verb == "get") {
    if (which == "status") return query_switch(keys.status);
    if (which == "asdefault") return query_switch(keys.asdefault);
    return kSuccess;
  }
  if (verb != "set" || words.size() != 5) return kError;
  if (which == "status") return set_status(keys, words[4]);
  if (which == "asdefault") return set_asdefault(keys, words[4]);
  return kError;
}

}  // namespace

std::string sms_settings_ascii(const CommandWords& words, CfgdContext&) {
  return charset_setting(words, kExtendedAscii);
}

std::string sms_settings_unicode(const CommandWords& words, CfgdContext&) {
  return charset_setting(words, kUnicode);
}

}  // namespace zept::cfgd
