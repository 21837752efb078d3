// The switches and ports of the two send interfaces (HTTP "api", and the
// bare TCP line a master's load balancer sends) in api.conf.
#include <string_view>

#include "cli_common_api.h"
#include "handler_support.h"
#include "interface_api_handlers.h"
#include "port_conflict.h"
#include "setting_words.h"
#include "system_log.h"

namespace zept::cfgd {
namespace {

struct SendInterface {
  const char* status_key;
  const char* port_key;
  const char* default_port;
  // The refusal for a port held by an administration service: the HTTP
  // interface may share the web server's port, so only telnet and dial-out
  // count for it.
  const char* admin_port_text;
};

constexpr SendInterface kTcpInterface = {"tcp-status", "tcp-port", "2040", kPortInUseAdminText};
constexpr SendInterface kHttpInterface = {"api-status", "api-port", "81",
                                          "Port already in use for admin access (Telnet/Dialout)"};

constexpr const char* kWebServerDefaultPort = "80";

// The web server takes the interfaces' switches at its start; a restart
// already under way ("boa-status=reboot", cleared by the restart) takes this
// change too.
void restart_web_server() {
  std::string state;
  if (cli_get_key_value(kApiConfFile, "boa-status", state) == 1 && state == "reboot") return;
  std::string port;
  if (cli_get_key_value(kAdminAccessPortsFile, "http-port", port) != 1 || port.empty())
    port = kWebServerDefaultPort;
  if (!is_decimal_in_range(port, 1, 65535)) {
    log_printf(LOG_ERR, "web server not restarted: http-port \"%s\" of %s is no port",
               printable_for_log(port, 20).c_str(), kAdminAccessPortsFile);
    return;
  }
  cli_set_key_value(kApiConfFile, "boa-status", "reboot");
  start_in_background(quoted_tool("/sbin/boa_restart") + " " + port + " " + port);
}

std::string query(const CommandWords& words, const SendInterface& interface) {
  std::string value;
  if (words[3] == "status") {
    if (cli_get_key_value(kApiConfFile, interface.status_key, value) != 1) {
      cli_set_key_value(kApiConfFile, interface.status_key, "disable");
      return "";
    }
    return value == "enable" ? "checked" : "";
  }
  if (cli_get_key_value(kApiConfFile, interface.port_key, value) != 1) {
    cli_set_key_value(kApiConfFile, interface.port_key, interface.default_port);
    return interface.default_port;
  }
  return value;
}

std::string set_status(const CommandWords& words, const SendInterface& interface, CfgdContext& context) {
  const std::string& state = words[4];
  if (!is_state_word(state)) return kError;
  // The page sends the port first: after a refused port the interface stays
  // as it was.
  bool port_refused = context.port_check_flag == -1;
  context.port_check_flag = 1;
  if (port_refused) return kSuccess;
  if (cli_set_key_value(kApiConfFile, interface.status_key, state) != 1) return kError;
  restart_web_server();
  return kSuccess;
}

std::string set_port(const CommandWords& words, const SendInterface& interface, CfgdContext& context) {
  auto refuse = [&context](const std::string& text) {
    context.port_check_flag = -1;
    touch_admin_access_error();
    return "ERROR:" + text;
  };
  auto number = parse_port(words[4]);
  if (!number) return refuse("Invalid port number");
  std::string port = std::to_string(*number);
  switch (check_port_conflict(words, "", port, true)) {
    case PortCheck::admin_file_missing:
      return refuse(std::string(kAdminAccessPortsFile) + " - File not present");
    case PortCheck::api_file_missing:
      return refuse(std::string(kApiConfFile) + " - File not present");
    case PortCheck::in_use_admin:
      return refuse(interface.admin_port_text);
    case PortCheck::in_use_api:
      return refuse(kPortInUseApiText);
    case PortCheck::unchanged:
      context.port_check_flag = 1;
      touch_admin_access_error();
      return kSuccess;
    case PortCheck::free:
      break;
  }
  if (cli_set_key_value(kApiConfFile, interface.port_key, port) != 1) return refuse("Cannot store the port");
  context.port_check_flag = 1;
  return kSuccess;
}

// "get|set api tcp-port|api-port status|port [<value>]".
std::string send_interface_command(const CommandWords& words, const SendInterface& interface,
                                   CfgdContext& context) {
  const std::string& verb = word_at(words, 0);
  if (verb == "get" && words.size() == 4) return query(words, interface);
  if (verb != "set" || words.size() != 5) return kError;
  return words[3] == "status" ? set_status(words, interface, context) : set_port(words, interface, context);
}

}  // namespace

std::string api_config_tcp(const CommandWords& words, CfgdContext& context) {
  return send_interface_command(words, kTcpInterface, context);
}

std::string api_config_http(const CommandWords& words, CfgdContext& context) {
  return send_interface_command(words, kHttpInterface, context);
}

}  // namespace zept::cfgd
