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

std::vector<std::string> blank_separated_words(std::string_view line) {
  std::vector<std::string> words;
  size_t position = 0;
  while (position < line.size()) {
    size_t start = line.find_first_not_of(" \t", position);
    if (start == std::string_view::npos) break;
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    words.emplace_back(line.substr(start, end - start));
    position = end;
  }
  return words;
}

bool is_comment_or_blank(std::string_view line) {
  size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

}  // namespace zept
