// The load balancer's master switch and slave entries: lb_conf, the changed
// line for a running load balancer, and the buildrun line of each entry.
#include <signal.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>

#include "buildrun.h"
#include "file_write.h"
#include "handler_support.h"
#include "interface_api_handlers.h"
#include "lb_conf_file.h"
#include "setting_words.h"
#include "system_log.h"
#include "unit_path.h"
#include "unit_processes.h"

namespace zept::cfgd {
namespace {

constexpr const char* kDone = "success";
constexpr const char* kFailed = "error";
// The load balancer keeps this much of a slave's user name and password.
constexpr size_t kLbTextLimit = 63;
// The buildrun level of the entries: "set lb-conf-set <entry>" is the key.
constexpr int kLbSaveLevel = 3;
// What buildrun holds in place of a slave's password, and what keeps the
// stored one when a form is saved without a new password.
constexpr const char* kKeepPassword = "NULL";

std::optional<std::string> read_whole(const char* unit_file) {
  std::ifstream file(unit_path(unit_file), std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool is_slave_name(std::string_view word) {
  return word.size() == 6 && word.starts_with("slave") && word[5] >= '1' && word[5] <= '4';
}

// A word of an lb_conf line, whole in the load balancer's record.
bool is_lb_text(std::string_view word) {
  if (word.empty() || word.size() > kLbTextLimit) return false;
  for (char c : word) {
    if (!std::isgraph(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

void signal_load_balancer(int signal_number) {
  for (pid_t pid : unit_processes_named("spreader")) kill(pid, signal_number);
}

// A running load balancer rereads the changed line; otherwise one is started
// (and ends by itself when the master or every slave is off).
void reload_or_start_load_balancer() {
  if (!unit_processes_named("spreader").empty()) {
    signal_load_balancer(SIGUSR1);
    return;
  }
  start_in_background(quoted_tool(kLbProgram));
}

// The changed line holds a slave's password: made afresh for the owner only,
// never through whatever stands at that name in /var/tmp.
bool write_change_line(const std::string& line) { return recreate_file(kLbChangeFile, line + "\n", 0600); }

bool write_lb_conf(const std::string& text) { return replace_file_whole(kLbConfFile, text, 0600); }

std::string set_master(const CommandWords& words) {
  const std::string& state = words[3];
  if (!is_state_word(state)) return kError;
  std::optional<std::string> text = read_whole(kLbConfFile);
  if (!text) return kFailed;
  std::string line = "master " + state;
  if (!write_lb_conf(with_lb_line(*text, "master", line))) return kFailed;
  if (state == "enable") {
    if (!write_change_line(line)) return kFailed;
    reload_or_start_load_balancer();
  } else {
    signal_load_balancer(SIGTERM);
  }
  if (!record_command({"set", "lb-conf-set", "master", state}, kLbSaveLevel))
    log_printf(LOG_ERR, "cannot rewrite %s: the master switch is not recorded", kBuildrunFile);
  return kDone;
}

std::string set_slave(const CommandWords& words) {
  const std::string& name = words[2];
  const std::string& state = words[3];
  const std::string& username = words[4];
  const std::string& ip = words[6];
  const std::string& port = words[7];
  if (!is_slave_name(name) || !is_state_word(state) || !is_ipv4_address(ip) || !is_port_word(port))
    return kError;
  if (!is_lb_text(username) || !is_lb_text(words[5])) return kError;
  std::optional<std::string> text = read_whole(kLbConfFile);
  if (!text) return kFailed;
  std::string password = words[5];
  if (password == kKeepPassword) password = lb_slave_password(*text, name).value_or(kKeepPassword);
  std::string line = name + " " + state + " " + username + " " + password + " " + ip + " " + port;
  if (!write_lb_conf(with_lb_line(*text, name, line))) return kFailed;
  if (!write_change_line(line)) return kFailed;
  reload_or_start_load_balancer();
  // Never the clear password in buildrun: replayed, the entry keeps the one
  // lb_conf holds.
  if (!record_command({"set", "lb-conf-set", name, state, username, kKeepPassword, ip, port}, kLbSaveLevel))
    log_printf(LOG_ERR, "cannot rewrite %s: %s is not recorded", kBuildrunFile, name.c_str());
  return kDone;
}

}  // namespace

std::string lb_get_handler(const CommandWords& words, CfgdContext&) {
  // Pages append their own arguments to a query: only word 2 counts.
  if (word_at(words, 0) != "get" || word_at(words, 2) != "master") return kError;
  std::optional<std::string> text = read_whole(kLbConfFile);
  if (!text) return kFailed;
  return checked_if(lb_master_enabled(*text));
}

std::string lb_set_handler(const CommandWords& words, CfgdContext&) {
  if (word_at(words, 0) != "set") return kError;
  if (word_at(words, 2) == "master") return words.size() == 4 ? set_master(words) : kError;
  return words.size() == 8 ? set_slave(words) : kError;
}

}  // namespace zept::cfgd
