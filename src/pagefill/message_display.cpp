#include "message_display.h"

#include <fstream>

#include "page_output.h"
#include "unit_path.h"

namespace zept::pagefill {

std::string typed_form_html(int encoding, std::string_view stored) {
  if (encoding == 2) return ucs2_to_hex_values(stored);
  if (encoding == 3) return ucs2_to_decimal_values(stored);
  // The references stay references, so the browser shows the characters.
  if (encoding >= 4 && encoding <= 6) return ucs2_to_html_references(stored);
  return html_escape(stored);
}

size_t stored_character_count(int encoding, size_t stored_size) {
  return encoding >= 2 ? stored_size / 4 : stored_size;
}

size_t single_part_limit(int encoding) {
  if (encoding == 0) return 160;
  if (encoding == 1) return 140;
  return 70;
}

int message_part_count(int encoding, size_t characters) {
  size_t single = single_part_limit(encoding);
  if (characters <= single) return 1;
  // Each part of a spanned message gives up room to the part header.
  size_t spanned = single - 6;
  return static_cast<int>((characters + spanned - 1) / spanned);
}

std::string first_line_of(const std::string& unit_file) {
  std::ifstream file(unit_path(unit_file));
  std::string line;
  if (!file || !std::getline(file, line)) return "";
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace zept::pagefill
