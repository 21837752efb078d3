// The port conflict check shared by the administration ports (telnet,
// dial-out, web server) and the send-interface ports: is a requested port
// free, the service's own already, or used by another service?
#pragma once

#include <string>

#include "command_words.h"

namespace zept::cfgd {

enum class PortCheck {
  free,
  unchanged,          // the service's own port already
  in_use_admin,       // held by another key of /var/config/admin_access_ports
  in_use_api,         // held by another key of /var/config/api.conf
  admin_file_missing, // only when missing files count as errors
  api_file_missing,
};

// `service_key` is the service's own key in admin_access_ports ("telnet-port",
// "http-port", "dialout-port<n>"); the command's words 1 and 2 take part as
// the rules of the two files say. With `missing_file_is_error` a missing file
// is reported; otherwise it counts as free.
PortCheck check_port_conflict(const CommandWords& words, const std::string& service_key,
                              const std::string& port, bool missing_file_is_error);

}  // namespace zept::cfgd
