/*
 * Formats message-traffic lines and hands them to log_text at priority info. The two line builders
 * only return text, so the wording can be checked without writing to the log.
 */
#include "message_log.h"

#include <syslog.h>

#include "system_log.h"

namespace zept {

std::string message_log_line(std::string_view log_name, std::string_view direction,
                             std::string_view number, std::string_view text) {
  if (direction == "RECV FROM") {
    // Only received text is cut, so "Hi\r\nOK\r\n" is logged as "Hi", while a sent text with the
    // same characters stays whole.
    size_t ok = text.find("\r\nOK");
    if (ok != std::string_view::npos) text = text.substr(0, ok);
  }
  std::string line;
  // The fixed parts take 18 characters, so 20 spare ones let the line be built without growing
  // again.
  line.reserve(log_name.size() + direction.size() + number.size() + text.size() + 20);
  line.append(log_name).append(": [").append(direction).append("] : ").append(number);
  line.append(" : [MSG] : ").append(text);
  return line;
}

std::string live_log_line(std::string_view direction, std::string_view text) {
  std::string line = "livelog: [";
  line.append(direction).append("] : ").append(text);
  return line;
}

void log_message_line(std::string_view log_name, std::string_view direction,
                      std::string_view number, std::string_view text) {
  log_text(LOG_INFO, message_log_line(log_name, direction, number, text));
}

void log_live_line(std::string_view direction, std::string_view text) {
  log_text(LOG_INFO, live_log_line(direction, text));
}

}  // namespace zept
