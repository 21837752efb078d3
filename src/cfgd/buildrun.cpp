/*
 * Each change reads the whole command list into memory, edits the lines there and writes them all
 * back through a second file. Nothing is cached or locked between calls, so they rely on a single
 * writer. A list that cannot be opened counts as success for record_command, while the other
 * functions answer false.
 */
#include "buildrun.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

#include "file_write.h"
#include "unit_path.h"

namespace zept::cfgd {
namespace {

std::optional<std::vector<std::string>> read_buildrun() {
  std::ifstream file(unit_path(kBuildrunFile), std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  return lines;
}

// Writes the lines through buildrun_tmp, renamed over buildrun when whole.
bool write_buildrun(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  if (!recreate_file(kBuildrunReplacement, text, 0644)) return false;
  if (std::rename(unit_path(kBuildrunReplacement).c_str(), unit_path(kBuildrunFile).c_str()) != 0) {
    std::remove(unit_path(kBuildrunReplacement).c_str());
    return false;
  }
  return true;
}

bool begins_with_key(const std::string& line, const std::string& key) {
  // Equal length is tested first, so the character after the key is read only when the line has
  // one.
  return line.compare(0, key.size(), key) == 0 && (line.size() == key.size() || line[key.size()] == ' ');
}

}  // namespace

bool record_command(const CommandWords& words, int save_level) {
  if (save_level < 2 || words.empty() || words[0] == "get") return true;
  bool removal = words[0] == "del";
  CommandWords recorded = words;
  // Recorded commands are stored as "set", so a removal needs that verb in its key to find them:
  // "del user bob" at level 3 looks for "set user bob".
  if (removal || recorded[0] == "edit") recorded[0] = "set";
  std::string key = join_words(recorded, static_cast<size_t>(save_level));
  std::string new_line = join_words(recorded, recorded.size());

  auto lines = read_buildrun();
  if (!lines) return true;
  std::vector<std::string> rewritten;
  bool found = false;
  for (const std::string& line : *lines) {
    if (!begins_with_key(line, key)) {
      rewritten.push_back(line);
      continue;
    }
    found = true;
    // The new line takes the old one's position, which keeps the replay order; a removal leaves
    // the line out.
    if (!removal) rewritten.push_back(new_line);
  }
  if (!found && !removal) rewritten.push_back(new_line);
  return write_buildrun(rewritten);
}

bool buildrun_has_line(const std::string& line) {
  auto lines = read_buildrun();
  if (!lines) return false;
  for (const std::string& existing : *lines) {
    if (existing == line) return true;
  }
  return false;
}

bool append_buildrun_line(const std::string& line) {
  auto lines = read_buildrun();
  if (!lines) return false;
  lines->push_back(line);
  return write_buildrun(*lines);
}

bool replace_buildrun_line(const std::string& old_line, const std::string& new_line) {
  auto lines = read_buildrun();
  if (!lines) return false;
  bool found = false;
  for (std::string& line : *lines) {
    if (line == old_line) {
      line = new_line;
      found = true;
    }
  }
  return found && write_buildrun(*lines);
}

}  // namespace zept::cfgd
