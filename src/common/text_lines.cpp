/*
 * Reads unit files into lines, writes lines back and splits text into words. Blank and comment
 * lines are kept by the reader, so a caller can change one line and write the rest back. The round
 * trip drops carriage returns before newlines and ends the last line with a newline.
 */
#include "text_lines.h"

#include <fstream>

#include "file_write.h"
#include "unit_path.h"

namespace zept {

std::optional<std::vector<std::string>> read_unit_lines(const std::string& path) {
  std::ifstream file(unit_path(path), std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

bool write_unit_lines(const std::string& path, const std::vector<std::string>& lines, mode_t new_file_mode) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return replace_file_whole(path, text, new_file_mode);
}

std::vector<std::string> separated_words(std::string_view text, std::string_view separators, size_t limit) {
  std::vector<std::string> words;
  size_t position = 0;
  while (position < text.size() && words.size() < limit) {
    // Skipping the whole run of separators avoids empty words. With limit 2, "a b c" gives "a" and
    // "b"; the rest is dropped.
    size_t start = text.find_first_not_of(separators, position);
    if (start == std::string_view::npos) break;
    size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(start, end - start));
    position = end;
  }
  return words;
}

std::vector<std::string> blank_separated_words(std::string_view line) { return separated_words(line, " \t"); }

bool is_comment_or_blank(std::string_view line) {
  size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

}  // namespace zept
