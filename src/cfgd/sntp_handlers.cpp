#include "sntp_handlers.h"

namespace zept::cfgd {

std::string sntp_status(const CommandWords&, CfgdContext&) { return kError; }

std::string sntp_general(const CommandWords&, CfgdContext&) { return kError; }

std::string sntp_others(const CommandWords&, CfgdContext&) { return kError; }

std::string sntp_get_time(const CommandWords&, CfgdContext&) { return kError; }

std::string sntp_restart(const CommandWords&, CfgdContext&) { return kError; }

}  // namespace zept::cfgd
