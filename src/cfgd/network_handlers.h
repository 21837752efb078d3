// cfgd handlers: Network interfaces: addresses, host name, DNS and WINS servers, aliases, routes, the
// factory default address.
#pragma once

#include <string>

#include "cfgd_context.h"

namespace zept::cfgd {

std::string interface_ipmask_handler(const CommandWords& words, CfgdContext& context);
std::string interface_localhost_handler(const CommandWords& words, CfgdContext& context);
std::string interface_nameserver_handler(const CommandWords& words, CfgdContext& context);
std::string interface_wins_server_handler(const CommandWords& words, CfgdContext& context);
std::string interface_alias_handler(const CommandWords& words, CfgdContext& context);
std::string default_ip_handler(const CommandWords& words, CfgdContext& context);
std::string interface_ip_handler(const CommandWords& words, CfgdContext& context);

}  // namespace zept::cfgd
