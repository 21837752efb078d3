/*
 * Looks a requested port up in two key=value files, admin_access_ports first and then api.conf.
 * One scan serves both, steered by predicates that say which keys to ignore, which are the
 * caller's own and which hold ports at all. A hit in the first file settles the answer, so
 * api.conf is read only when that file leaves the port open. The check itself changes no file.
 */
#include "port_conflict.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <string_view>

#include "unit_path.h"
#include "whole_number.h"

namespace zept::cfgd {
namespace {

// Requiring a leading digit turns away "", "-80" and " 80" before the parser sees them.
std::optional<long> port_number(std::string_view text) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
  return parse_whole_number<long>(text);
}

// Describes a file that was read; one that cannot be opened gives nullopt instead.
enum class Holder { none, own, other };

// Which key of a key=value file holds `port`. `shared(key)` marks keys whose
// holding the port does not count; `own(key)` the service's own key;
// `considered(key)` limits the keys that hold ports at all.
template <typename Shared, typename Own, typename Considered>
std::optional<Holder> holder_of_port(const std::string& unit_file, long port, Shared shared,
                                     Own own, Considered considered) {
  std::ifstream file(unit_path(unit_file));
  if (!file) return std::nullopt;
  Holder found = Holder::none;
  std::string line;
  while (std::getline(file, line)) {
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    std::optional<long> value = port_number(std::string_view(line).substr(equals + 1));
    if (!value || *value != port || !considered(key) || shared(key)) continue;
    if (own(key)) return Holder::own;
    // Only remembered, because a later line may be the service's own: for telnet-port and 23,
    // "dialout-port1=23" followed by "telnet-port=23" still gives own.
    found = Holder::other;
  }
  return found;
}

}  // namespace

PortCheck check_port_conflict(const CommandWords& words, const std::string& service_key,
                              const std::string& port, bool missing_file_is_error) {
  std::optional<long> requested = port_number(port);
  if (!requested) return PortCheck::in_use_admin;
  const std::string& service = word_at(words, 1);
  const std::string& interface_key = word_at(words, 2);

  // Example: api-port asking for 80 passes over "http-port=80" here and goes on to api.conf, while
  // tcp-port gets in_use_admin.
  std::optional<Holder> admin = holder_of_port(
      kAdminAccessPortsFile, *requested,
      [&](const std::string& key) { return interface_key == "api-port" && key == "http-port"; },
      [&](const std::string& key) { return !service_key.empty() && key == service_key; },
      [](const std::string&) { return true; });
  if (!admin && missing_file_is_error) return PortCheck::admin_file_missing;
  // An empty optional equals no Holder, so a tolerated missing file falls through both tests.
  if (admin == Holder::own) return PortCheck::unchanged;
  if (admin == Holder::other) return PortCheck::in_use_admin;

  // Only the port keys of api.conf hold ports: "last-done" holds a message
  // id, which may well look like a port number.
  std::optional<Holder> api = holder_of_port(
      kApiConfFile, *requested,
      [&](const std::string& key) { return service == "http" && key == "api-port"; },
      [&](const std::string& key) { return key == interface_key; },
      [](const std::string& key) { return key == "tcp-port" || key == "api-port"; });
  if (!api && missing_file_is_error) return PortCheck::api_file_missing;
  if (api == Holder::own) return PortCheck::unchanged;
  if (api == Holder::other) return PortCheck::in_use_api;
  return PortCheck::free;
}

bool touch_admin_access_error() {
  // O_NONBLOCK keeps a FIFO at that name from stalling the daemon; existing content stays, as
  // nothing truncates it.
  int fd = ::open(unit_path(kAdminAccessErrorMark).c_str(),
                  O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return false;
  // Opening an existing file leaves its times alone, so they are set to now explicitly.
  bool touched = ::futimens(fd, nullptr) == 0;
  // close comes first in the condition so that the descriptor is released even when futimens
  // failed.
  return ::close(fd) == 0 && touched;
}

}  // namespace zept::cfgd
