/*
 * Reads a unit file into a list of lines and writes such a list back, so a caller edits a file by
 * changing the list in between.
 */
#include "text_file_lines.h"

#include <fstream>

#include "text_lines.h"
#include "unit_path.h"

namespace zept::cfgd {

// An empty file gives an empty list, which callers must tell apart from none.
std::optional<std::vector<std::string>> read_file_lines(const std::string& unit_file) {
  std::ifstream file(unit_path(unit_file), std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  if (file.bad()) return std::nullopt;
  return lines;
}

bool write_file_lines(const std::string& unit_file, const std::vector<std::string>& lines,
                      mode_t new_file_mode) {
  return write_unit_lines(unit_file, lines, new_file_mode);
}

// The result points into the text of `line` and must not outlive it.
std::string_view first_field(std::string_view line, std::string_view delimiter) {
  return line.substr(0, line.find(delimiter));
}

}  // namespace zept::cfgd
