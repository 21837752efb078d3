/*
 * Reads and changes the international dialing file and keeps two process-wide values beside it:
 * the digit limit in force and the text of the last GUI query. Start-up takes the limit from
 * read_dialing_limit. A GUI query leaves its answer in dialing_value() and returns only a status
 * word, so the value has to be fetched before the next query. A change rewrites the file first and
 * touches the limit only once that has worked.
 */
#include "dialing_settings.h"

#include <cerrno>
#include <limits>
#include <cstring>
#include <fstream>
#include <vector>

#include "fields.h"
#include "file_write.h"
#include "gui_fields.h"
#include "system_log.h"
#include "unit_path.h"
#include "whole_number.h"

namespace zept::msgcore {
namespace {

constexpr std::string_view kDialingKey = "int-dialing";
constexpr std::string_view kDialingDisabled = "int-dialing=disable";
constexpr std::string_view kMaxDigitsKey = "max-digits";

// Matches the text anywhere in the line, so a line that merely contains a key counts as that key's
// line.
bool holds(std::string_view line, std::string_view text) { return line.find(text) != std::string_view::npos; }

// A number of decimal digits only (no sign, no blank), fitting an int.
std::optional<int> decimal_number(std::string_view text) {
  std::optional<unsigned> value = parse_whole_number<unsigned>(text);
  // 2147483648 still fits an unsigned but not an int, so it is refused here rather than turning
  // negative in the cast.
  if (!value || *value > static_cast<unsigned>(std::numeric_limits<int>::max())) return std::nullopt;
  return static_cast<int>(*value);
}

// The leading number of the text after "max-digits=" in a line, as the
// line's reader of the transceiver takes it; nothing when there is none.
std::optional<int> max_digits_of(std::string_view line) {
  size_t at = line.find("max-digits=");
  if (at == std::string_view::npos) return std::nullopt;
  return parse_leading_number(line.substr(at + std::string_view("max-digits=").size()));
}

// The value of "int-dialing=" in a line, up to the end of the line.
std::string dialing_value_of(std::string_view line) {
  size_t at = line.find("int-dialing=");
  // A line with the key but no "=" gives an empty value, which callers treat as not enabled.
  if (at == std::string_view::npos) return "";
  std::string_view value = line.substr(at + std::string_view("int-dialing=").size());
  while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.remove_suffix(1);
  return std::string(value);
}

// The file's lines (without their line ends); nothing for a missing or
// unreadable file.
std::optional<std::vector<std::string>> read_lines(std::string_view path) {
  std::ifstream in(unit_path(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  // getline also stops at a read error, and only bad() tells that from the end of the file.
  // Without this a half-read file would pass for the whole one.
  if (in.bad()) return std::nullopt;
  return lines;
}

}  // namespace

// Returns a reference so that callers can assign the limit; it is 0 until something sets it.
int& dialing_limit() {
  static int limit = 0;
  return limit;
}

std::string& dialing_value() {
  static std::string value;
  return value;
}

int read_dialing_limit(std::string_view path) {
  std::optional<std::vector<std::string>> lines = read_lines(path);
  if (!lines) return 0;
  for (const std::string& line : *lines) {
    // The first line that settles the matter ends the search: "int-dialing=enable" is passed over,
    // and "max-digits=15" after it gives 15.
    if (holds(line, kDialingDisabled)) return 0;
    // A key without a readable number counts as 0, the same as a missing file.
    if (holds(line, kMaxDigitsKey)) return max_digits_of(line).value_or(0);
  }
  return 0;
}

std::string get_international_dialing(std::string_view fields) {
  std::string field;
  if (!next_field(fields, kFieldDelimiter, field)) return "ERROR";
  if (field != "dialing" && field != kMaxDigitsKey) return "ERROR";
  // A file that cannot be read is treated as an empty one, so the query still succeeds, with
  // dialing off or no digit count.
  std::vector<std::string> lines = read_lines(kInternationalDialingFile).value_or(std::vector<std::string>{});
  if (field == "dialing") {
    std::string value;
    for (const std::string& line : lines)
      if (holds(line, kDialingKey)) {
        value = dialing_value_of(line);
        break;
      }
    bool enabled = value == "enable";
    // The query has a side effect: finding dialing not enabled also clears the limit in force.
    if (!enabled) dialing_limit() = 0;
    dialing_value() = enabled ? "checked" : "";
  } else {
    // Cleared first, so that a missing or unreadable number does not leave the previous query's
    // answer standing.
    dialing_value() = "";
    for (const std::string& line : lines)
      if (holds(line, kMaxDigitsKey)) {
        if (std::optional<int> digits = max_digits_of(line)) dialing_value() = std::to_string(*digits);
        break;
      }
  }
  return "SUCCESS";
}

std::optional<int> change_international_dialing(std::string_view fields) {
  std::string field, value;
  if (!next_field(fields, kFieldDelimiter, field) || !next_field(fields, kFieldDelimiter, value)) return std::nullopt;

  // The line of the changed key is replaced; a file without it gets it.
  std::string key_line;
  std::optional<int> digits;
  bool disabling = false;
  if (field == "dialing") {
    // Only these two words may reach the file, since the value is written into it as it stands.
    if (value != "enable" && value != "disable") return std::nullopt;
    key_line = std::string(kDialingKey) + "=" + value;
    disabling = value == "disable";
  } else if (field == kMaxDigitsKey) {
    digits = decimal_number(value);
    if (!digits) {
      log_printf(LOG_WARNING, "international dialing: max-digits [%s] is not a number", value.c_str());
      return std::nullopt;
    }
    key_line = std::string(kMaxDigitsKey) + "=" + std::to_string(*digits);
  } else {
    return std::nullopt;
  }

  // Unlike the query, a change stops when the file cannot be read, because writing would replace
  // its unseen lines with just the new key.
  std::optional<std::vector<std::string>> lines = read_lines(kInternationalDialingFile);
  if (!lines) {
    log_printf(LOG_ERR, "international dialing: cannot read %s",
               unit_path(kInternationalDialingFile).c_str());
    return std::nullopt;
  }
  std::string_view changed_key = field == "dialing" ? kDialingKey : kMaxDigitsKey;
  std::string content;
  bool key_written = false;
  for (const std::string& line : *lines) {
    // The changed key is tested first, so it takes precedence over the reset below. With
    // "int-dialing=enable" and "max-digits=15" in the file, disabling writes "int-dialing=disable"
    // and "max-digits=0".
    if (holds(line, changed_key)) {
      content += key_line + "\n";
      key_written = true;
    } else if (disabling && holds(line, kMaxDigitsKey)) {
      // Switching off resets the digit count as well.
      content += std::string(kMaxDigitsKey) + "=0\n";
    } else {
      // Other lines are kept in their order, and a last line that had no newline gains one.
      content += line + "\n";
    }
  }
  if (!key_written) content += key_line + "\n";
  // Up to here nothing has changed; if the replacement fails, the limit in force stays as it was.
  if (!replace_file_whole(kInternationalDialingFile, content)) {
    log_printf(LOG_ERR, "cannot replace %s: %s", unit_path(kInternationalDialingFile).c_str(),
               std::strerror(errno));
    return std::nullopt;
  }

  if (disabling) dialing_limit() = 0;
  if (digits) dialing_limit() = *digits;
  // Enabling sets neither branch above, so it returns the current limit: after a disable that is 0
  // until a digit count is set.
  return dialing_limit();
}

}  // namespace zept::msgcore
