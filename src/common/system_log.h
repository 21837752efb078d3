// The one system logger of every program.
//
// When <root>/dev/log exists as a datagram socket, a line is sent there in the
// classic form "<PRI>Mmm dd hh:mm:ss ident: text"; otherwise the C library's
// syslog() is used. The logger never blocks: a full or unread socket drops
// the line.
#pragma once

#include <syslog.h>

#include <string>
#include <string_view>

namespace zept {

// Sets the identity and default facility of the following lines (openlog()).
void log_open(std::string_view ident, int facility);

// Logs one line. `priority` is a level (LOG_INFO) optionally or-ed with a
// facility (LOG_LOCAL0 | LOG_INFO); without one the open facility is used.
void log_text(int priority, std::string_view text);

// printf-style form of log_text().
void log_printf(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Outside text (names, numbers, message texts) for a log line: printable
// ASCII only, others as '?', cut to `limit` characters.
std::string printable_for_log(std::string_view text, size_t limit = 200);

// The line log_text() would send, for a given time (exposed for tests).
std::string format_log_line(int priority, std::string_view text, long unix_time);

}  // namespace zept
