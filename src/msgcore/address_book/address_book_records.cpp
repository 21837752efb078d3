/*
 * Turns address book records into delimited text and reads saved ones back. saved_record and
 * parse_saved_records are two halves of one format, so field order and terminators must change in
 * both together. The parser hands each record to a callback as views into the caller's text, and
 * parse_membership splits a membership field into group positions. Nothing is kept between calls.
 */
#include "address_book_records.h"

#include <algorithm>
#include <optional>

#include "whole_number.h"

namespace zept::msgcore {

std::string saved_record(std::string_view key, std::string_view value,
                         std::string_view description, std::string_view membership) {
  std::string out;
  // The 13 is four three-byte delimiters plus the newline.
  out.reserve(key.size() + value.size() + description.size() + membership.size() + 13);
  out.append(key).append(kFieldDelimiter);
  out.append(value).append(kFieldDelimiter);
  out.append(description).append(kFieldDelimiter);
  out.append(membership).append(kFieldDelimiter);
  out += '\n';
  return out;
}

namespace {

size_t count_delimiters(std::string_view line) {
  size_t count = 0;
  for (size_t at = line.find(kFieldDelimiter); at != std::string_view::npos;
       at = line.find(kFieldDelimiter, at + kFieldDelimiter.size()))
    ++count;
  return count;
}

// Empty text passes as well, which lets a record in no group close a multi-line description.
bool is_membership_text(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ','; });
}

// The membership field that starts at `text`: up to the next delimiter, or
// the whole rest when the terminator is missing.
std::string_view membership_at(std::string_view text) {
  size_t end = text.find(kFieldDelimiter);
  return end == std::string_view::npos ? text : text.substr(0, end);
}

}  // namespace

int parse_saved_records(std::string_view text,
                        const std::function<void(const SavedRecord&)>& take) {
  const size_t d = kFieldDelimiter.size();
  int malformed = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    size_t line_end = eol == std::string_view::npos ? text.size() : eol;
    size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
    std::string_view line = text.substr(pos, line_end - pos);
    if (line.empty()) {
      pos = next;
      continue;
    }
    size_t first = line.find(kFieldDelimiter);
    size_t second =
        first == std::string_view::npos ? std::string_view::npos : line.find(kFieldDelimiter, first + d);
    if (second == std::string_view::npos) {
      ++malformed;
      pos = next;
      continue;
    }
    // The fields are views, so take must copy what it wants to keep beyond the life of the text.
    SavedRecord record;
    record.key = line.substr(0, first);
    record.value = line.substr(first + d, second - first - d);
    size_t third = line.find(kFieldDelimiter, second + d);
    if (third != std::string_view::npos) {
      record.description = line.substr(second + d, third - second - d);
      record.membership = membership_at(line.substr(third + d));
      take(record);
      pos = next;
      continue;
    }
    // The description goes on over the following lines. Its closing line
    // holds exactly the closing delimiter, the membership field and the
    // terminator; a line that looks otherwise is the next record, and this
    // one is damaged.
    size_t scan = next;
    bool closed = false;
    while (scan < text.size()) {
      size_t scan_eol = text.find('\n', scan);
      size_t scan_end = scan_eol == std::string_view::npos ? text.size() : scan_eol;
      std::string_view candidate = text.substr(scan, scan_end - scan);
      size_t close = candidate.find(kFieldDelimiter);
      if (close != std::string_view::npos) {
        std::string_view membership = membership_at(candidate.substr(close + d));
        if (count_delimiters(candidate) <= 2 && is_membership_text(membership)) {
          // Offsets count from the start of text, not of the line, so the view spans the newlines
          // between. "12^|^Ann^|^first" followed by "second^|^1,3,^|^" gives the description
          // "first", a newline, "second", and the membership "1,3,".
          record.description = text.substr(pos + second + d, scan + close - (pos + second + d));
          record.membership = membership;
          take(record);
          closed = true;
          pos = scan_eol == std::string_view::npos ? text.size() : scan_eol + 1;
        }
        // The first later line with a delimiter decides, closing or not; scanning on would swallow
        // the records behind it.
        break;
      }
      scan = scan_eol == std::string_view::npos ? text.size() : scan_eol + 1;
    }
    if (!closed) {
      ++malformed;
      // Only the first line is given up. Reading resumes right behind it, so an intact record met
      // by the scan is still delivered, while plain continuation lines are counted as malformed
      // too.
      pos = next;
    }
  }
  return malformed;
}

std::vector<int> parse_membership(std::string_view field) {
  std::vector<int> positions;
  size_t pos = 0;
  while (pos < field.size()) {
    size_t comma = field.find(',', pos);
    std::string_view part =
        field.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    // Texts over four characters are dropped unread, which caps a position at 9999. Positions are
    // not compared with the number of groups here.
    std::optional<int> value = part.size() <= 4 ? parse_whole_number<int>(part) : std::nullopt;
    if (value && *value > 0) positions.push_back(*value);
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return positions;
}

void sort_saved_records(std::vector<std::string>& records) {
  auto body = [](const std::string& r) {
    std::string_view v = r;
    // With the newline left on, "a" would sort after "a", tab, "b", because a tab (9) is below a
    // newline (10); without it the shorter text comes first.
    if (!v.empty() && v.back() == '\n') v.remove_suffix(1);
    return v;
  };
  std::sort(records.begin(), records.end(),
            [&](const std::string& a, const std::string& b) { return body(a) < body(b); });
}

void append_listing_record(std::string& out, std::string_view name, std::string_view number,
                           std::string_view description) {
  // 12 is four delimiters of three bytes each. "Ann", "12" and an empty description give 3 + 2 + 0
  // + 12 = 17; the count's own digits are left out.
  out += std::to_string(name.size() + number.size() + description.size() + 12);
  out.append(kFieldDelimiter).append(name);
  out.append(kFieldDelimiter).append(number);
  out.append(kFieldDelimiter).append(description);
  out.append(kFieldDelimiter);
}

std::string listing_trailer(int total) {
  std::string text = std::string(kFieldDelimiter) + "MAX_ELEMENTS=" + std::to_string(total);
  return std::to_string(text.size()) + text;
}

void append_lookup_line(std::string& out, std::string_view name, std::string_view number,
                        std::string_view description) {
  out.append(name).append(kFieldDelimiter);
  out.append(number).append(kFieldDelimiter);
  out.append(description).append(kFieldDelimiter);
  out += '\n';
}

}  // namespace zept::msgcore
