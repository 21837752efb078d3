/*
 * Turns page arguments into listing commands, sends them and reads back the rows, and supplies the
 * file checks and HTML pieces used around them. A search token and a start number become a
 * command, ask_listing sends it, takes the path from the reply and loads at most one page of
 * entries from that file. Failures come back as an outcome, an empty optional or an unopened
 * result, so callers have to test these before using the data. The key mode and queue checks read
 * small state files afresh on each call.
 */
#include "address_book_support.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "fields.h"
#include "page_output.h"
#include "unit_path.h"
#include "whole_number.h"

namespace zept::pagefill::address_book {

// "12" gives 12, while "0" and "-4" both give 1, so start - 1 is never negative for callers.
int start_argument(std::string_view token) {
  int start = leading_number_or_zero(token);
  return start < 1 ? 1 : start;
}

bool is_null_argument(std::string_view token) { return token.empty() || token == "[null]"; }

// The delimiter is looked for after decoding, so one that only appears through decoding is caught
// too.
std::optional<std::string> command_field(std::string_view token) {
  std::string text = decode_space_marks(token);
  if (text.find(kFieldDelimiter) != std::string::npos) return std::nullopt;
  return text;
}

// Search "Ann" with start 11 sends the fields Ann and 11; without a search text the start is the
// only field.
std::optional<std::string> contact_listing_command(std::string_view search_token, int start) {
  std::string delimiter(kFieldDelimiter);
  std::string at = std::to_string(start);
  if (is_null_argument(search_token)) return "get-sms phone_book " + at + delimiter;
  std::optional<std::string> search = command_field(search_token);
  if (!search) return std::nullopt;
  return "get-sms phone_book " + *search + delimiter + at + delimiter;
}

// A reply of "/tmp/list\r\n" gives "/tmp/list". Text that does not begin with '/' and a reply of
// blanks only give none.
std::optional<std::string> response_path(std::string_view reply) {
  while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r' || reply.back() == ' ')) {
    reply.remove_suffix(1);
  }
  if (reply.empty() || reply.front() != '/') return std::nullopt;
  return std::string(reply);
}

// The outcome is moved on before each step that can fail, so an early return already carries the
// right one. Entries and total mean something only when it is listed.
Listing ask_listing(PageContext& page, const std::optional<std::string>& command, int start) {
  Listing listing;
  if (!command) {
    listing.outcome = Listing::Outcome::refused;
    return listing;
  }
  std::optional<std::string> reply = page.clients.gui(*command);
  if (!reply) return listing;
  // Tested before the path is taken, and anywhere in the reply, so a path that contains "ERROR"
  // counts as a refusal as well.
  if (reply->find("ERROR") != std::string::npos) {
    listing.outcome = Listing::Outcome::refused;
    return listing;
  }
  listing.outcome = Listing::Outcome::unreadable;
  std::optional<std::string> path = response_path(*reply);
  if (!path) return listing;
  ResponseFile file = read_response_file(*path);
  if (!file.opened) return listing;
  listing.outcome = Listing::Outcome::listed;
  for (const std::string& item : file.items) {
    if (listing.entries.size() == static_cast<size_t>(kRowsPerPage)) break;
    listing.entries.push_back(entry_fields(item));
  }
  // Without a count in the file, the total is the number of the last row read: start 21 with 4
  // entries gives 24.
  int shown = start - 1 + static_cast<int>(listing.entries.size());
  listing.total = file.max_elements ? *file.max_elements : shown;
  if (listing.total < 0) listing.total = 0;
  return listing;
}

// The result refers into the caller's vector, or to a static empty string past its end, so it must
// not outlive that vector.
const std::string& field_at(const std::vector<std::string>& fields, size_t index) {
  static const std::string empty;
  return index < fields.size() ? fields[index] : empty;
}

// A missing or empty file counts as not keyed by number.
bool keyed_by_number() {
  std::ifstream file(unit_path("/var/AddressBook/sort_status"), std::ios::binary);
  char first = 0;
  return file.get(first) && first == '1';
}

// A missing file or an empty first line allows sorting; "0" allows it and "3" does not.
bool sorting_allowed() {
  std::ifstream file(unit_path("/var/run/job_stats_file"), std::ios::binary);
  if (!file) return true;
  std::string line;
  std::getline(file, line);
  // Nine characters at most keep the number within the range of a long.
  line = line.substr(0, 9);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  if (line.empty()) return true;
  std::optional<long> queued = parse_whole_number<long>(line);
  // A counter that is no number tells nothing about the queue: no sorting.
  return queued && *queued <= 0;
}

// opened tells an empty list from a file that could not be read; names stays empty in both cases.
GroupNames read_group_list_file(const std::string& path) {
  GroupNames groups;
  if (!is_plain_absolute_path(path)) return groups;
  std::ifstream file(unit_path(path), std::ios::binary);
  if (!file) return groups;
  groups.opened = true;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The prefix is 13 characters long. The line ends the reading, so later lines are ignored, and
    // a negative or unreadable count leaves total unset.
    if (line.rfind("MAX_ELEMENTS=", 0) == 0) {
      std::optional<int> total = parse_leading_number(std::string_view(line).substr(13));
      if (total && *total >= 0) groups.total = *total;
      break;
    }
    if (line.empty()) continue;
    groups.names.push_back(line);
  }
  return groups;
}

// The line a,"b,""c""" gives the cells a and b,"c". An empty line gives one empty cell, and a
// quote left open keeps the remaining commas inside its cell.
std::vector<std::string> split_csv_preview_line(std::string_view line) {
  constexpr size_t kCellLimit = 99;
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  std::vector<std::string> cells(1);
  bool quoted = false;
  // Characters past the limit are dropped while scanning goes on, so the cells after a long one
  // keep their columns.
  auto add = [&](char c) {
    if (cells.back().size() < kCellLimit) cells.back() += c;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\r') continue;
    if (c == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        add('"');
        ++i;
      } else {
        quoted = !quoted;
      }
      continue;
    }
    if (c == ',' && !quoted) {
      cells.emplace_back();
      continue;
    }
    add(c);
  }
  return cells;
}

// lstat looks at the link itself, so a symbolic link counts as existing even when its target is
// gone.
bool unit_file_exists(const std::string& path) {
  struct stat info;
  return ::lstat(unit_path(path).c_str(), &info) == 0;
}

// Only the value is escaped; the name goes in as given and must already be fit for an attribute.
void hidden_field(std::string& out, std::string_view name, std::string_view value) {
  out += "<input type=\"hidden\" name=\"";
  out += name;
  out += "\" value=\"" + html_escape(value) + "\">\n";
}

void button(std::string& out, std::string_view label, std::string_view script) {
  out += "<input type=\"button\" value=\"";
  out += label;
  out += "\" onclick=\"" + html_escape(script) + "\">\n";
}

void select_all_box(std::string& out) {
  out += "<input type=\"checkbox\" name=\"selall\" onclick=\"check(this.form.list)\">Select All\n";
}

// Escapes for the script string only; button() adds the escaping for the attribute around it.
std::string load_page_script(std::string_view address) {
  return "location.href='" + script_string_escape(address) + "'";
}

std::string script_call(std::string_view name, const std::vector<std::string>& arguments) {
  std::string call(name);
  call += '(';
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) call += ',';
    call += "'" + script_string_escape(arguments[i]) + "'";
  }
  call += ')';
  return call;
}

}  // namespace zept::pagefill::address_book
