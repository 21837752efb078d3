// Notification e-mail: the sender and recipient addresses, the mail server
// and its login, which events send mail; and the logo switch of the pages.
#include "notification_handlers.h"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

#include "cli_common_api.h"
#include "file_write.h"
#include "handler_support.h"
#include "setting_words.h"
#include "unit_path.h"
#include "unit_processes.h"

namespace zept::cfgd {
namespace {

constexpr size_t kMostRecipients = 3;
constexpr const char* kTooManyRecipients = "ERROR: More than 3 email addresses is not allowed";
// The event whose mail the log daemon sends: it reads the setting at start.
constexpr const char* kLogFullEvent = "Log_File_Full";

// The non-empty lines of a file; none when it cannot be read.
std::optional<std::vector<std::string>> address_lines(const char* unit_file) {
  std::ifstream file(unit_path(unit_file), std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

bool write_address_lines(const char* unit_file, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  return replace_file_whole(unit_file, bytes);
}

void restart_log_daemon() {
  for (pid_t pid : unit_processes_named("syslogd")) kill(pid, SIGKILL);
  pause_seconds(1);
  start_in_background(quoted_tool("/sbin/syslogd") + " -n");
}

}  // namespace

std::string http_emailid_fnhandler(const CommandWords& words, CfgdContext&) {
  if (is_set_form(words, 4)) {
    if (!is_mail_address(words[3])) return kError;
    return replace_file_whole(kFromAddressFile, words[3] + "\n") ? kSuccess : kError;
  }
  if (is_get_form(words, 3)) {
    std::ifstream file(unit_path(kFromAddressFile));
    std::string line;
    std::getline(file, line);
    return line;
  }
  return kError;
}

std::string admin_email_fnhandler(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  if (words.size() != 4 || (verb != "set" && verb != "del")) return kError;
  const std::string& address = words[3];
  std::optional<std::vector<std::string>> existing = address_lines(kRecipientsFile);
  if (verb == "del") {
    if (!existing) return kError;
    std::erase(*existing, address);
    return write_address_lines(kRecipientsFile, *existing) ? kSuccess : kError;
  }
  if (!is_mail_address(address)) return kError;
  std::vector<std::string> lines = existing.value_or(std::vector<std::string>());
  // A replayed or repeated address is already there: nothing to add.
  if (std::find(lines.begin(), lines.end(), address) != lines.end()) return kSuccess;
  if (lines.size() >= kMostRecipients) return kTooManyRecipients;
  lines.push_back(address);
  return write_address_lines(kRecipientsFile, lines) ? kSuccess : kError;
}

std::string admin_smtp_fnhandler(const CommandWords& words, CfgdContext&) {
  if (is_set_form(words, 5)) {
    std::string host = value_or_empty(words[3]);
    std::string port = value_or_empty(words[4]);
    if (!host.empty() && !is_host_or_address(host)) return kError;
    if (!port.empty() && !is_port_word(port)) return kError;
    bool written = cli_set_key_value(kMailServerFile, "host", host) == 1 &&
                   cli_set_key_value(kMailServerFile, "port", port) == 1;
    return written ? kSuccess : kError;
  }
  if (is_get_form(words, 4) && is_one_of(words[3], {"host", "port"})) return stored_value(kMailServerFile, words[3]);
  return kError;
}

std::string admin_smtpauth_fnhandler(const CommandWords& words, CfgdContext&) {
  if (is_set_form(words, 6)) {
    if (!is_state_word(words[3])) return kError;
    // The password stays as given: the mail tool logs in with it.
    bool written = cli_set_key_value(kMailServerFile, "auth", words[3]) == 1 &&
                   cli_set_key_value(kMailServerFile, "username", value_or_empty(words[4])) == 1 &&
                   cli_set_key_value(kMailServerFile, "password", value_or_empty(words[5])) == 1;
    return written ? kSuccess : kError;
  }
  if (is_get_form(words, 4)) {
    if (words[3] == "status") return checked_if(stored_value(kMailServerFile, "auth") == "enable");
    if (words[3] == "username") return stored_value(kMailServerFile, "username");
    // A stored password is never read back.
    if (words[3] == "password") return "";
  }
  return kError;
}

std::string admin_emailnotify_handler(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  if (words.size() != 4 || (verb != "set" && verb != "del")) return kError;
  const std::string& event = words[3];
  if (!is_plain_word(event)) return kError;
  if (cli_set_key_value(kNotifyFile, event, verb == "set" ? "1" : "0") != 1) return kError;
  // After the write, so that the restarted daemon reads the new setting.
  if (event == kLogFullEvent) restart_log_daemon();
  return kSuccess;
}

std::string admin_logo_fnhandler(const CommandWords& words, CfgdContext&) {
  if (is_set_form(words, 4)) {
    if (!is_state_word(words[3])) return kError;
    return cli_set_key_value(kLogoFile, "logo", words[3]) == 1 ? kSuccess : kError;
  }
  if (is_get_form(words, 3)) return checked_if(stored_value(kLogoFile, "logo") == "enable");
  return kError;
}

}  // namespace zept::cfgd
