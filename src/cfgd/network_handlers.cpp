#include "network_handlers.h"

namespace zept::cfgd {

std::string interface_ipmask_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string interface_localhost_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string interface_nameserver_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string interface_wins_server_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string interface_alias_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string default_ip_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string interface_ip_handler(const CommandWords&, CfgdContext&) { return kError; }

}  // namespace zept::cfgd
