// Which ports the send interface listens on: "api-status"/"api-port" (HTTP)
// and "tcp-status"/"tcp-port" (the bare line) of /var/config/api.conf, as
// cfgd writes them.
#pragma once

#include <cstdint>
#include <string>

namespace zept::sendapi {

inline constexpr const char* kApiSettingsFile = "/var/config/api.conf";
inline constexpr uint16_t kDefaultHttpPort = 81;
inline constexpr uint16_t kDefaultTcpPort = 2040;

struct ListenSettings {
  bool http_enabled = false;
  uint16_t http_port = kDefaultHttpPort;
  bool tcp_enabled = false;
  uint16_t tcp_port = kDefaultTcpPort;

  bool operator==(const ListenSettings&) const = default;
};

// The settings of the file now: a way in listens only while its status is
// "enable"; a missing or unusable port is the default one (logged).
ListenSettings read_listen_settings();

// What identifies a version of the settings file (its inode, size and
// change time): when it differs, the file was rewritten.
std::string settings_file_stamp();

}  // namespace zept::sendapi
