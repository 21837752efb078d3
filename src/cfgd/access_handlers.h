// cfgd handlers: Administration access: telnet, dial-out and web server ports, allowed networks, the
// administrator password, web users, the web session time-outs.
#pragma once

#include <string>

#include "cfgd_context.h"

namespace zept::cfgd {

std::string allowedNetwork_handler(const CommandWords& words, CfgdContext& context);
std::string cli_user_handler(const CommandWords& words, CfgdContext& context);
std::string apps_modifyportnumber(const CommandWords& words, CfgdContext& context);
std::string http_modifyportnumber(const CommandWords& words, CfgdContext& context);
std::string http_redirect_ip(const CommandWords& words, CfgdContext& context);
std::string telnet_auth_fnhandler(const CommandWords& words, CfgdContext& context);
std::string http_access_timeout_fnhandler(const CommandWords& words, CfgdContext& context);
std::string http_access_tmp_timeout_fnhandler(const CommandWords& words, CfgdContext& context);
std::string admin_access_network_fnhandler(const CommandWords& words, CfgdContext& context);
std::string admin_access_password_fnhandler(const CommandWords& words, CfgdContext& context);
std::string user_id(const CommandWords& words, CfgdContext& context);

}  // namespace zept::cfgd
