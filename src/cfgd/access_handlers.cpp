#include "access_handlers.h"

namespace zept::cfgd {

std::string allowedNetwork_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string cli_user_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string apps_modifyportnumber(const CommandWords&, CfgdContext&) { return kError; }

std::string http_modifyportnumber(const CommandWords&, CfgdContext&) { return kError; }

std::string http_redirect_ip(const CommandWords&, CfgdContext&) { return kError; }

std::string telnet_auth_fnhandler(const CommandWords&, CfgdContext&) { return kError; }

std::string http_access_timeout_fnhandler(const CommandWords&, CfgdContext&) { return kError; }

std::string http_access_tmp_timeout_fnhandler(const CommandWords&, CfgdContext&) { return kError; }

std::string admin_access_network_fnhandler(const CommandWords&, CfgdContext&) { return kError; }

std::string admin_access_password_fnhandler(const CommandWords&, CfgdContext&) { return kError; }

std::string user_id(const CommandWords&, CfgdContext&) { return kError; }

}  // namespace zept::cfgd
