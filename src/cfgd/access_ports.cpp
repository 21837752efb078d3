// Administration ports: telnet and dial-out services of the super-server,
// the web server's port, the dial-out authorisation and the redirect target.
#include <csignal>
#include <string>
#include <vector>

#include "access_handlers.h"
#include "cli_common_api.h"
#include "handler_support.h"
#include "port_conflict.h"
#include "text_file_lines.h"
#include "unit_processes.h"
#include "whole_number.h"

namespace zept::cfgd {
namespace {

constexpr const char* kInetdConfFile = "/var/config/inetd.conf";
constexpr const char* kBoaConfFile = "/var/config/boa.conf";
constexpr const char* kDialoutAuthFile = "/var/config/admin_dialout_auth";
constexpr const char* kIpRedirectFile = "/var/run/ip-redirect";
constexpr long kMostDialouts = 64;

// A port word as the decimal number it stands for ("0023" -> "23"), or ""
// when it is no port.
std::string canonical_port(const std::string& word) {
  if (!is_decimal_in_range(word, 1, 65535)) return "";
  return std::to_string(*parse_whole_number<long>(word));
}

// Line numbers of the commands: dial-out n and the n-th service line count
// from 1.
bool is_line_number(const std::string& word) { return is_decimal_in_range(word, 1, kMostDialouts); }

std::string refusal(PortCheck check) {
  touch_admin_access_error();
  return std::string("ERROR:") +
         (check == PortCheck::in_use_api ? kPortInUseApiText : kPortInUseAdminText);
}

bool is_refused(PortCheck check) {
  return check == PortCheck::in_use_admin || check == PortCheck::in_use_api ||
         check == PortCheck::admin_file_missing || check == PortCheck::api_file_missing;
}

// The service lines of inetd.conf: "name,port rest"; comments begin with '#'.
bool is_service_line(const std::string& line, const std::string& service) {
  return !line.empty() && line[0] != '#' && line.find(',') != std::string::npos &&
         first_field(line, ",") == service;
}

// The port of a service line: after ',' up to the first blank.
std::string service_line_port(const std::string& line) {
  size_t comma = line.find(',');
  size_t end = line.find(' ', comma + 1);
  return line.substr(comma + 1, end == std::string::npos ? std::string::npos : end - comma - 1);
}

// The index in `lines` of the n-th (from 0) line of the service, or npos.
size_t nth_service_line(const std::vector<std::string>& lines, const std::string& service, long n) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (is_service_line(lines[i], service) && n-- == 0) return i;
  }
  return std::string::npos;
}

std::string inetd_port_query(const CommandWords& words) {
  long n = 0;
  if (words.size() != 3 || !parse_whole_number<long>(word_at(words, 2), n)) return kError;
  std::optional<std::vector<std::string>> lines = read_file_lines(kInetdConfFile);
  if (!lines) return kError;
  size_t at = nth_service_line(*lines, word_at(words, 1), n);
  return at == std::string::npos ? kError : service_line_port((*lines)[at]);
}

// Replaces the port of the service's n-th line (from 1), keeping the rest of
// the line. False when the file or the line is missing or cannot be written.
bool rewrite_inetd_port(const std::string& service, long n, const std::string& port) {
  std::optional<std::vector<std::string>> lines = read_file_lines(kInetdConfFile);
  if (!lines) return false;
  size_t at = nth_service_line(*lines, service, n - 1);
  if (at == std::string::npos) return false;
  std::string& line = (*lines)[at];
  size_t rest = line.find(' ', line.find(',') + 1);
  line = service + "," + port + (rest == std::string::npos ? "" : line.substr(rest));
  return write_file_lines(kInetdConfFile, *lines);
}

}  // namespace

std::string apps_modifyportnumber(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  const std::string& service = word_at(words, 1);
  bool dialout = service == "telnet-dialout";
  if (!dialout && service != "telnet") return kError;
  if (verb == "get") return inetd_port_query(words);
  if (verb != "set") return kError;
  if (words.size() < 5) return "ERROR: Insufficient no of arguments";
  if (words.size() > 5) return "ERROR: Too many arguments";

  const std::string& line_word = word_at(words, dialout ? 3 : 4);
  std::string port = canonical_port(word_at(words, dialout ? 4 : 3));
  if (port.empty() || !is_line_number(line_word)) return kError;
  long n = *parse_whole_number<long>(line_word);
  // Dial-out n keeps its port under dialout-port<n-1>, which is also the key
  // its own port is found under.
  std::string own_key = dialout ? "dialout-port" + std::to_string(n - 1) : "telnet-port";

  PortCheck check = check_port_conflict(words, own_key, port, false);
  if (is_refused(check)) return refusal(check);
  if (check == PortCheck::unchanged) return kSuccess;

  if (!rewrite_inetd_port(service, n, port)) return kError;
  if (cli_set_key_value(kAdminAccessPortsFile, own_key, port) != 1) return kError;
  if (dialout) {
    // Only this unit's programs: a unit never signals another unit's.
    for (pid_t pid : unit_processes_named("telauto")) kill(pid, SIGKILL);
    run_quietly(quoted_tool("/sbin/inetd_conf"));
    for (pid_t pid : unit_processes_named("inetd")) kill(pid, SIGKILL);
    pause_seconds(2);
  }
  return kSuccess;
}

std::string http_modifyportnumber(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  std::optional<std::vector<std::string>> lines;
  if (verb == "get") {
    if (words.size() != 3 || !(lines = read_file_lines(kBoaConfFile))) return kError;
    for (const std::string& line : *lines) {
      if (line.rfind("Port ", 0) == 0) {
        std::string port = canonical_port(line.substr(5));
        return port.empty() ? kError : port;
      }
    }
    return kError;
  }
  if (verb != "set" || words.size() != 4) return kError;
  std::string port = canonical_port(word_at(words, 3));
  if (port.empty()) return kError;

  PortCheck check = check_port_conflict(words, "http-port", port, false);
  if (is_refused(check)) return refusal(check);
  if (check == PortCheck::unchanged) {
    touch_admin_access_error();
    return kSuccess;
  }

  if (!(lines = read_file_lines(kBoaConfFile))) return kError;
  std::string old_port;
  bool replaced = false;
  for (std::string& line : *lines) {
    if (line.rfind("Port ", 0) != 0) continue;
    if (!replaced) old_port = canonical_port(line.substr(5));
    line = "Port " + port;
    replaced = true;
  }
  if (!replaced) lines->push_back("Port " + port);
  if (!write_file_lines(kBoaConfFile, *lines)) return kError;
  if (cli_set_key_value(kAdminAccessPortsFile, "http-port", port) != 1) return kError;
  cli_set_key_value(kApiConfFile, "boa-status", "reboot");
  // Both ports are canonical numbers here: nothing else reaches the shell.
  if (old_port.empty()) old_port = "80";
  start_in_background(quoted_tool("/sbin/boa_restart") + " " + old_port + " " + port);
  return kSuccess;
}

std::string http_redirect_ip(const CommandWords& words, CfgdContext&) {
  if (word_at(words, 0) != "set" || words.size() != 6) return kError;
  const std::string& address = word_at(words, 3);
  std::string port = canonical_port(word_at(words, 4));
  const std::string& page = word_at(words, 5);
  // The three values end up in a page address the browser is sent to.
  if (!is_ipv4_address(address) || port.empty() || !is_plain_word(page)) return kError;
  bool written = cli_set_key_value(kIpRedirectFile, "ip-address", address) == 1 &&
                 cli_set_key_value(kIpRedirectFile, "port", port) == 1 &&
                 cli_set_key_value(kIpRedirectFile, "page", page) == 1;
  return written ? kSuccess : kError;
}

std::string telnet_auth_fnhandler(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  const std::string& dialout = word_at(words, 3);
  if (!is_line_number(dialout)) return kError;
  std::string key = "auth" + std::to_string(*parse_whole_number<long>(dialout) - 1);
  if (verb == "get" && words.size() == 4) {
    std::string value;
    cli_get_key_value(kDialoutAuthFile, key, value);
    return value == "enable" ? "checked" : "";
  }
  if (verb != "set" || words.size() != 5) return kError;
  return cli_set_key_value(kDialoutAuthFile, key, value_or_empty(word_at(words, 4))) == 1 ? kSuccess
                                                                                       : kError;
}

}  // namespace zept::cfgd
