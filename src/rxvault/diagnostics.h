// Diagnostic lines of rxvault: debug lines to the system log and SQL
// failures to standard error, each naming the code unit and function.
#pragma once

#include <string_view>

namespace zept::rxvault {

// "debug: <source>: <function>: <text>" at debug priority.
void debug_log(std::string_view source, std::string_view function, std::string_view text);

// "<source>: <line>: <function>: SQL error: <message>" on standard error.
void print_sql_error(std::string_view source, int line, std::string_view function,
                     std::string_view message);

}  // namespace zept::rxvault
