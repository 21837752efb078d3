/*
 * Formats printf-style messages into a fixed buffer, cutting longer ones, and hands them to
 * standard error with the session's tty name or to the system log.
 */
#include "diagnostics.h"

#include <syslog.h>

#include <cstdio>
#include <string>

#include "modem_session.h"
#include "system_log.h"

namespace zept::mlink {

void diagnostic(const char* unit, int line, const char* function, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "%s: %d: %s: tty[%s]: %s\n", unit, line, function,
               session().tty_name.c_str(), text);
}

void debug_line(const char* unit, const char* function, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes in as an argument, so percent signs in it stay plain.
  log_printf(LOG_DEBUG, "debug: %s: %s: %s", unit, function, text);
}

}  // namespace zept::mlink
