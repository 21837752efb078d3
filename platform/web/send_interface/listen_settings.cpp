/*
 * Reads the two listening ports and their on/off states from the settings file, and makes a short
 * stamp of that file so that a caller can tell by comparison when to read it again.
 */
#include "listen_settings.h"

#include <sys/stat.h>
#include <syslog.h>

#include <vector>

#include "cli_common_api.h"
#include "system_log.h"
#include "unit_path.h"
#include "whole_number.h"

namespace zept::sendapi {
namespace {

uint16_t port_or_default(const std::string& text, const char* key, uint16_t fallback) {
  if (text.empty()) return fallback;
  uint16_t port = 0;
  if (parse_whole_number(text, port) && port != 0) return port;
  log_printf(LOG_WARNING, "%s \"%s\" of %s is no port; using %u", key, printable_for_log(text, 20).c_str(),
             kApiSettingsFile, fallback);
  return fallback;
}

}  // namespace

ListenSettings read_listen_settings() {
  std::vector<std::string> values;
  ListenSettings settings;
  // When the four values cannot be had, the defaults go back: both ways in disabled, ports 81 and
  // 2040.
  if (cli_get_key_values(kApiSettingsFile, 4, {"api-status", "api-port", "tcp-status", "tcp-port"}, values) != 1 ||
      values.size() < 4)
    return settings;
  settings.http_enabled = values[0] == "enable";
  settings.http_port = port_or_default(values[1], "api-port", kDefaultHttpPort);
  settings.tcp_enabled = values[2] == "enable";
  settings.tcp_port = port_or_default(values[3], "tcp-port", kDefaultTcpPort);
  return settings;
}

std::string settings_file_stamp() {
  struct stat info {};
  // No real stamp can equal this word, so a file that vanishes or appears also changes the stamp.
  if (::stat(unit_path(kApiSettingsFile).c_str(), &info) != 0) return "missing";
  return std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" + std::to_string(info.st_ctim.tv_sec) +
         "." + std::to_string(info.st_ctim.tv_nsec);
}

}  // namespace zept::sendapi
