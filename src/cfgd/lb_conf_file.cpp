/*
 * Looks up and replaces lines of the load balancer's configuration text, working only in memory:
 * the caller reads the file and writes back what with_lb_line returns. Lookups go through
 * split_lines and match on the first word, and the first matching line wins. The views handed
 * around point into the caller's text, so that text must outlive them.
 */
#include "lb_conf_file.h"

#include <vector>

namespace zept::cfgd {
namespace {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    // Without a newline, end is npos and substr takes all that is left. A final newline adds no
    // empty line.
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The line of `name`, if any.
std::optional<std::string_view> line_of(std::string_view text, std::string_view name) {
  for (std::string_view line : split_lines(text)) {
    if (first_word_of(line) == name) return line;
  }
  return std::nullopt;
}

}  // namespace

std::string_view first_word_of(std::string_view line) { return lb_line_name(line); }

std::string with_lb_line(std::string_view text, std::string_view name, const std::string& line) {
  std::string out;
  bool placed = false;
  for (std::string_view old_line : split_lines(text)) {
    if (first_word_of(old_line) == name) {
      if (!placed) out += line + "\n";
      placed = true;
      continue;
    }
    out += std::string(old_line) + "\n";
  }
  if (placed) return out;
  return name == "master" ? line + "\n" + out : out + line + "\n";
}

bool lb_master_enabled(std::string_view text) {
  std::optional<std::string_view> line = line_of(text, "master");
  if (!line) return false;
  std::vector<std::string_view> words = lb_conf_words(*line);
  return words.size() >= 2 && words[1] == "enable";
}

std::optional<std::string> lb_slave_password(std::string_view text, std::string_view slave) {
  std::optional<std::string_view> line = line_of(text, slave);
  if (!line) return std::nullopt;
  std::vector<std::string_view> words = lb_conf_words(*line);
  // A line with more or fewer than six words is not trusted to have its password in fourth place.
  if (words.size() != 6) return std::nullopt;
  return std::string(words[3]);
}

}  // namespace zept::cfgd
