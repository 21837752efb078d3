/*
 * Turns raw modem traffic into time-stamped records and appends them to a file. A write reads the
 * wall clock, has the text split and escaped into complete lines, then passes the whole block to
 * stdio and flushes it. The formatting functions keep no state; the log's one field is the stream,
 * null until an open succeeds, and a write before that does nothing.
 */
#include "traffic_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

namespace modemsim {

std::string visible_text(std::string_view text) {
  std::string out;
  for (char ch : text) {
    // Unsigned, so bytes from 0x80 up do not compare as control characters and pass through
    // unchanged.
    uint8_t b = static_cast<uint8_t>(ch);
    if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\\') {
      out += "\\\\";
    } else if (b < 0x20 || b == 0x7F) {
      static const char digits[] = "0123456789ABCDEF";
      out += '<';
      out += digits[b >> 4];
      out += digits[b & 15];
      out += '>';
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::string format_traffic(std::string_view direction, std::string_view text, double unix_time) {
  time_t seconds = static_cast<time_t>(unix_time);
  // Cuts off rather than rounds, so 12.9996 gives 999 and not a four-digit 1000.
  int millis = static_cast<int>((unix_time - static_cast<double>(seconds)) * 1000);
  struct tm local {};
  localtime_r(&seconds, &local);
  char stamp[40];
  snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  std::string out;
  auto add = [&](std::string_view line) {
    out += stamp;
    out += ' ';
    out += direction;
    out += ' ';
    out += visible_text(line);
    out += '\n';
  };
  if (direction != "->") {
    add(text);
    return out;
  }
  // Answers are written line by line; a prompt or a piece cut short keeps its place.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty()) add(line);
    // A tail without a line end has just been added: "\r\nOK\r\n> " yields "OK" and "> ".
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return out;
}

TrafficLog::~TrafficLog() {
  if (file_) fclose(file_);
}

bool TrafficLog::open(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  file_ = fdopen(fd, "a");
  if (!file_) {
    // Until fdopen succeeds the stream does not own the descriptor, so it is closed here.
    close(fd);
    return false;
  }
  return true;
}

void TrafficLog::write(std::string_view direction, std::string_view text) {
  if (!file_) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::string lines = format_traffic(direction, text, static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9);
  fwrite(lines.data(), 1, lines.size(), file_);
  fflush(file_);
}

}  // namespace modemsim
