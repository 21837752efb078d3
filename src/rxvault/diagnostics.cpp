/*
 * Puts together rxvault's diagnostic lines, sending debug text to the system log and SQL errors to
 * standard error.
 */
#include "diagnostics.h"

#include <cstdio>
#include <string>

#include "system_log.h"

namespace zept::rxvault {

void debug_log(std::string_view source, std::string_view function, std::string_view text) {
  std::string line = "debug: ";
  line.append(source).append(": ").append(function).append(": ").append(text);
  log_text(LOG_DEBUG, line);
}

void print_sql_error(std::string_view source, int line, std::string_view function,
                     std::string_view message) {
  // A string_view need not end in a null byte, so each is printed with its length as precision.
  std::fprintf(stderr, "%.*s: %d: %.*s: SQL error: %.*s\n", static_cast<int>(source.size()),
               source.data(), line, static_cast<int>(function.size()), function.data(),
               static_cast<int>(message.size()), message.data());
}

}  // namespace zept::rxvault
