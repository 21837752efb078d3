#include "interface_api_handlers.h"

namespace zept::cfgd {

std::string http_recv_api_host(const CommandWords&, CfgdContext&) { return kError; }

std::string http_recv_api_host_port(const CommandWords&, CfgdContext&) { return kError; }

std::string http_recv_api_info(const CommandWords&, CfgdContext&) { return kError; }

std::string api_config_tcp(const CommandWords&, CfgdContext&) { return kError; }

std::string api_config_http(const CommandWords&, CfgdContext&) { return kError; }

std::string lb_get_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string lb_set_handler(const CommandWords&, CfgdContext&) { return kError; }

}  // namespace zept::cfgd
