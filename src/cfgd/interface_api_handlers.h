// cfgd handlers: the push client's server, the send interfaces' switches and
// ports, the load balancer.
#pragma once

#include <string>

#include "cfgd_context.h"

namespace zept::cfgd {

inline constexpr const char* kPushStateFile = "/var/config/http_server_conf";
inline constexpr const char* kPushServerFile = "/var/config/http_server_conf_1";

std::string http_recv_api_host(const CommandWords& words, CfgdContext& context);
std::string http_recv_api_host_port(const CommandWords& words, CfgdContext& context);
std::string http_recv_api_info(const CommandWords& words, CfgdContext& context);
std::string api_config_tcp(const CommandWords& words, CfgdContext& context);
std::string api_config_http(const CommandWords& words, CfgdContext& context);
std::string lb_get_handler(const CommandWords& words, CfgdContext& context);
std::string lb_set_handler(const CommandWords& words, CfgdContext& context);

}  // namespace zept::cfgd
