// cfgd handlers: Time synchronisation settings.
#pragma once

#include <string>

#include "cfgd_context.h"

namespace zept::cfgd {

std::string sntp_status(const CommandWords& words, CfgdContext& context);
std::string sntp_general(const CommandWords& words, CfgdContext& context);
std::string sntp_others(const CommandWords& words, CfgdContext& context);
std::string sntp_get_time(const CommandWords& words, CfgdContext& context);
std::string sntp_restart(const CommandWords& words, CfgdContext& context);

}  // namespace zept::cfgd
