/*
 * Passes the balancer's debug text to log_text at LOG_DEBUG; debug_log drops empty text, and
 * debug_printf cuts a formatted line at 1023 characters.
 */
#include "debug_log.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "system_log.h"

namespace zept::spreader {

void debug_log(std::string_view text) {
  if (!text.empty()) log_text(LOG_DEBUG, text);
}

void debug_printf(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  log_text(LOG_DEBUG, buffer);
}

}  // namespace zept::spreader
