// The balancer's "debug: ..." lines: syslog at debug level.
#pragma once

#include <string_view>

namespace zept::spreader {

void debug_log(std::string_view text);
void debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zept::spreader
