// Administration access settings kept in single files: the web session
// time-outs and the further administration networks.
#include "access_handlers.h"

#include "cli_common_api.h"
#include "file_write.h"
#include "handler_support.h"
#include "text_file_lines.h"

namespace zept::cfgd {
namespace {

constexpr const char* kSessionTimeoutFile = "/var/config/httptimeout";
constexpr const char* kSavedSessionTimeoutFile = "/var/config/tmp_httptimeout";
constexpr const char* kAdminNetworksFile = "/var/config/admin_networks";

// A file whose whole content is the value (written without a newline, read
// up to the first one).
std::string whole_file_value(const CommandWords& words, const char* unit_file) {
  const std::string& verb = word_at(words, 0);
  if (verb == "get" && words.size() == 3) {
    std::optional<std::vector<std::string>> lines = read_file_lines(unit_file);
    return lines && !lines->empty() ? lines->front() : "";
  }
  if (verb != "set" || words.size() != 4) return kError;
  // The web glue counts with it: a number or nothing.
  const std::string& value = word_at(words, 3);
  if (!is_decimal_in_range(value, 0, 99999999)) return kError;
  return replace_file_whole(unit_file, value) ? kSuccess : kError;
}

}  // namespace

std::string http_access_timeout_fnhandler(const CommandWords& words, CfgdContext&) {
  return whole_file_value(words, kSessionTimeoutFile);
}

std::string http_access_tmp_timeout_fnhandler(const CommandWords& words, CfgdContext&) {
  return whole_file_value(words, kSavedSessionTimeoutFile);
}

std::string admin_access_network_fnhandler(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  const std::string& network = word_at(words, 3);
  if ((verb != "set" && verb != "del") || words.size() != 4 || !is_plain_word(network)) return kError;
  std::vector<std::string> lines =
      read_file_lines(kAdminNetworksFile).value_or(std::vector<std::string>{});
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (line != network) kept.push_back(line);
  }
  if (verb == "set") {
    if (kept.size() != lines.size()) return kSuccess;  // listed already
    kept.push_back(network);
  } else if (kept.size() == lines.size()) {
    return kSuccess;  // not listed
  }
  return write_file_lines(kAdminNetworksFile, kept) ? kSuccess : kError;
}

}  // namespace zept::cfgd
