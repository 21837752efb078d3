/*
 * Turns one received message into tagged live or fail lines, or both, and writes them under a log
 * identity of their own. Each tag gets its own full set of lines, with the live ones first.
 */
#include "recv_interface_log.h"

#include "system_log.h"

namespace zept {
namespace {

constexpr size_t kPieceLength = 800;

void append_lines(std::vector<std::string>& lines, std::string_view tag, std::string_view text) {
  // The length counts a terminator, as the log files' readers have always seen it.
  size_t length = text.size() + 1;
  // With the terminator counted, 799 characters still fit in one entry, while 800 count as 801 and
  // are split.
  if (length > kPieceLength) {
    lines.push_back(std::string(tag) +
                    " Message too long for a single log entry. Message displayed in multiple "
                    "entries. Message length: " +
                    std::to_string(length));
    // A text of 1000 characters gives pieces of 800 and 200, at positions 0 and 800.
    for (size_t position = 0; position < text.size(); position += kPieceLength) {
      lines.push_back(std::string(tag) + " position: " + std::to_string(position) + ": " +
                      std::string(text.substr(position, kPieceLength)));
    }
  }
  // Runs for long texts too, so the whole text follows its pieces.
  lines.push_back(std::string(tag) + " " + std::string(text));
}

}  // namespace

std::vector<std::string> recv_interface_log_lines(std::string_view message, std::string_view detail,
                                                  RecvLogKind kind) {
  std::string text(message);
  text.append(detail);
  std::vector<std::string> lines;
  if (kind == RecvLogKind::live_only || kind == RecvLogKind::live_and_fail)
    append_lines(lines, "recvlivelog:", text);
  if (kind == RecvLogKind::live_and_fail || kind == RecvLogKind::fail_only)
    append_lines(lines, "recvfaillog:", text);
  return lines;
}

void write_recv_interface_log(std::string_view message, std::string_view detail, RecvLogKind kind) {
  log_open("boa", LOG_LOCAL0);
  for (const std::string& line : recv_interface_log_lines(message, detail, kind))
    log_text(LOG_LOCAL0 | LOG_INFO, line);
  // Later lines of the process go out as "recvapi", whichever identity was open before the call.
  log_open("recvapi", LOG_USER);
}

}  // namespace zept
