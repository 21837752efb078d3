// mlink's diagnostic lines: "<unit>: <line>: <function>: tty[<tty>]: text"
// on standard error, and "debug: <unit>: <function>: text" lines in the
// system log at debug priority.
#pragma once

#include <cstdarg>

namespace zept::mlink {

void diagnostic(const char* unit, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void debug_line(const char* unit, const char* function, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace zept::mlink

// Each source file defines MLINK_UNIT ("mlink", "utilities", "receive_stored_sms",
// "receive_cmt_sms") before using these.
#define DIAG(...) ::zept::mlink::diagnostic(MLINK_UNIT, __LINE__, __func__, __VA_ARGS__)
#define DEBUG_LINE(...) ::zept::mlink::debug_line(MLINK_UNIT, __func__, __VA_ARGS__)
