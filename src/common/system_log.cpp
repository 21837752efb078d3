/*
 * Builds log lines and sends them as datagrams to the unit's /dev/log, with the C library's
 * syslog() as second choice. log_printf() renders its text and passes it to log_text(), which
 * settles the priority, has format_log_line() build the line and sends it. One process-wide
 * LogState holds the identity, default facility and socket, so log_open() affects every later
 * line. The socket is opened at the first line and then kept.
 */
#include "system_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "unit_path.h"

namespace zept {
namespace {

struct LogState {
  std::string ident = "zept";
  int facility = LOG_USER;
  int socket_fd = -1;
  bool syslog_open = false;
};

LogState& state() {
  static LogState s;
  return s;
}

int effective_priority(int priority) {
  // LOG_KERN is 0 and so counts as no facility. With LOG_USER (8) as default, LOG_INFO (6) becomes
  // 14; a second pass changes nothing, so log_text() and format_log_line() can both call this.
  if ((priority & LOG_FACMASK) == 0) priority |= state().facility;
  return priority;
}

void fall_back_to_syslog(int priority, std::string_view text) {
  LogState& s = state();
  if (!s.syslog_open) {
    openlog(s.ident.c_str(), 0, s.facility);
    s.syslog_open = true;
  }
  // The text goes in as an argument, so percent signs in it are not read as a format, and the
  // length lets it lack a closing NUL.
  syslog(priority, "%.*s", static_cast<int>(text.size()), text.data());
}

}  // namespace

void log_open(std::string_view ident, int facility) {
  LogState& s = state();
  s.ident = std::string(ident);
  s.facility = facility & LOG_FACMASK;
  if (s.syslog_open) {
    // openlog() keeps the pointer; s.ident now owns the new text.
    openlog(s.ident.c_str(), 0, s.facility);
  }
}

std::string format_log_line(int priority, std::string_view text, long unix_time) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t when = static_cast<time_t>(unix_time);
  tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  // A fixed month table keeps the stamp independent of the locale; the day is padded with a blank,
  // as in "Jan  5 07:03:09".
  std::snprintf(stamp, sizeof stamp, "%s %2d %02d:%02d:%02d", months[local.tm_mon % 12],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string line = "<" + std::to_string(effective_priority(priority)) + ">";
  line.append(stamp).append(" ").append(state().ident).append(": ").append(text);
  return line;
}

void log_text(int priority, std::string_view text) {
  LogState& s = state();
  priority = effective_priority(priority);
  std::string path = unit_path("/dev/log");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing NUL, so one exactly as long as sun_path is already too
  // long.
  if (path.size() >= sizeof address.sun_path) {
    fall_back_to_syslog(priority, text);
    return;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (s.socket_fd < 0) {
    s.socket_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s.socket_fd < 0) {
      fall_back_to_syslog(priority, text);
      return;
    }
  }
  std::string line = format_log_line(priority, text, static_cast<long>(time(nullptr)));
  // The socket is never connected; naming the address each time reaches a log reader that has
  // recreated its socket.
  ssize_t sent = sendto(s.socket_fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                        reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (sent >= 0) return;
  switch (errno) {
    case EAGAIN:
    case ENOBUFS:
    case ECONNREFUSED:  // the socket exists but nobody reads it
    case EMSGSIZE:
      return;  // dropped: logging never blocks the program
    default:
      // A missing socket (ENOENT) ends up here.
      fall_back_to_syslog(priority, text);
  }
}

std::string printable_for_log(std::string_view text, size_t limit) {
  std::string out;
  for (char c : text.substr(0, limit)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  return out;
}

void log_printf(int priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Measuring uses up an argument list, so the first pass gets a copy and the second the original.
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length < 0) {
    va_end(args);
    return;
  }
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  log_text(priority, std::string_view(buffer.data(), static_cast<size_t>(length)));
}

}  // namespace zept
