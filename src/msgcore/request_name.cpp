/*
 * Extracts the request file path from a command and deletes such a file once it is done with.
 * Parsing reports no errors, so a command without a path yields an empty one; the file name rule
 * is checked only at removal.
 */
#include "request_name.h"

#include <unistd.h>

#include <charconv>
#include <vector>

#include "system_log.h"
#include "unit_path.h"

namespace zept::msgcore {
namespace {

template <typename T>
bool parse_decimal(std::string_view text, T& out) {
  // The whole text must be a number: "12x" fails. On failure `out` keeps its old value, so a
  // caller's default survives.
  if (text.empty()) return false;
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

}  // namespace

RequestCommand parse_request_command(std::string_view command) {
  RequestCommand out;
  size_t blank = command.find(' ');
  if (blank == std::string_view::npos) return out;
  std::string_view rest = command.substr(blank + 1);
  // Cut the line end first, so it never becomes part of the path. "send-sms api /x\r\n" leaves
  // "api /x", then "/x" with interface_job set.
  rest = rest.substr(0, rest.find_first_of("\r\n"));
  if (rest.substr(0, 4) == "api ") {
    out.interface_job = true;
    rest.remove_prefix(4);
  }
  out.path = std::string(rest);
  return out;
}

RequestNameFields parse_request_name(std::string_view path) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t dash = path.find('-', start);
    pieces.push_back(path.substr(start, dash == std::string_view::npos ? dash : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  RequestNameFields fields;
  if (pieces.size() > 1) parse_decimal(pieces[1], fields.message_id);
  if (pieces.size() > 2) parse_decimal(pieces[2], fields.modem);
  int priority = 2;
  if (pieces.size() > 3 && parse_decimal(pieces[3], priority) && priority >= 1 && priority <= 3)
    fields.priority = priority;
  return fields;
}

bool remove_request_file(const std::string& path) {
  // The rule is tested on the path as given, before unit_path maps it. False can also mean that
  // unlink failed, which is not logged.
  if (!is_request_file_path(path)) {
    log_printf(LOG_WARNING, "refused request file name [%s]: not a temporary file", path.c_str());
    return false;
  }
  return unlink(unit_path(path).c_str()) == 0;
}

}  // namespace zept::msgcore
