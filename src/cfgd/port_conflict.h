// The port conflict check shared by the administration ports (telnet,
// dial-out, web server) and the send-interface ports: is a requested port
// free, the service's own already, or used by another service?
#pragma once

#include <string>

#include "command_words.h"

namespace zept::cfgd {

inline constexpr const char* kAdminAccessPortsFile = "/var/config/admin_access_ports";
inline constexpr const char* kApiConfFile = "/var/config/api.conf";
// Touched on every refused (and every unchanged) port, for the pages.
inline constexpr const char* kAdminAccessErrorMark = "/var/tmp/admin_access_err";

inline constexpr const char* kPortInUseAdminText =
    "Port already in use for admin access (HTTP/Telnet/Dialout)";
inline constexpr const char* kPortInUseApiText = "Port already in use by Send API";

enum class PortCheck {
  free,
  unchanged,          // the service's own port already
  in_use_admin,       // held by another key of /var/config/admin_access_ports
  in_use_api,         // held by another port key of /var/config/api.conf
  admin_file_missing, // only when missing files count as errors
  api_file_missing,
};

// `service_key` is the service's own key in admin_access_ports ("telnet-port",
// "http-port", "dialout-port<n>"; "" for a service without one). Word 1 (the
// service: "telnet", "http", "api" ...) and word 2 (for the send interfaces
// their api.conf key, "tcp-port" or "api-port") take part as the rules of the
// two files say:
//   - a port held in admin_access_ports by http-port is free for word 2
//     "api-port" (the send interface may share the web server's port);
//   - a port held in api.conf by api-port is free for word 1 "http";
//   - a port held by the service's own key (service_key there, word 2 in
//     api.conf) is unchanged.
// Ports compare as numbers ("080" is 80); a port that is no decimal number
// counts as in use (callers check the form first). With `missing_file_is_error` a
// missing file is reported; otherwise it counts as free.
PortCheck check_port_conflict(const CommandWords& words, const std::string& service_key,
                              const std::string& port, bool missing_file_is_error);

// "touch /var/tmp/admin_access_err", without a shell and never through a
// link planted at that name. False when it could not be made.
bool touch_admin_access_error();

}  // namespace zept::cfgd
