// cfgd handlers: Time synchronisation settings.
#pragma once

#include <string>
#include <string_view>

#include "cfgd_context.h"

namespace zept::cfgd {

inline constexpr const char* kSntpConfigFile = "/var/config/sntp_config";
inline constexpr const char* kProcessStatusFile = "/var/config/process_status";
inline constexpr const char* kSntpClientLine = "SNTP_CLIENT";

std::string sntp_status(const CommandWords& words, CfgdContext& context);
std::string sntp_general(const CommandWords& words, CfgdContext& context);
std::string sntp_others(const CommandWords& words, CfgdContext& context);
std::string sntp_get_time(const CommandWords& words, CfgdContext& context);
std::string sntp_restart(const CommandWords& words, CfgdContext& context);

// The value checks of the time settings.
// "+5:30", "-11:00": a sign, hours 0..23, ':', minutes 0..59.
bool is_time_zone_offset(std::string_view text);
// "+60", "-120": a sign and a number of at most 120.
bool is_sntp_offset(std::string_view text);
// "2:00", "23:59": hours 0..23, ':', minutes 0..59, no sign.
bool is_clock_time(std::string_view text);

}  // namespace zept::cfgd
