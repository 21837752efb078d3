// Unit files read and written as lines, and the blank-separated words of a
// line: the one way the settings tables of several programs are handled.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zept {

// The lines of a unit file without their line ends (a carriage return before
// the newline goes too); none when it cannot be read.
std::optional<std::vector<std::string>> read_unit_lines(const std::string& path);

// Replaces the unit file whole with the lines, each ended by a newline; a new
// file gets `new_file_mode`.
bool write_unit_lines(const std::string& path, const std::vector<std::string>& lines,
                      mode_t new_file_mode = 0644);

// The words of a text split at runs of any of `separators`; at most `limit`
// words are kept.
std::vector<std::string> separated_words(std::string_view text, std::string_view separators,
                                         size_t limit = static_cast<size_t>(-1));

// The words of a line, split at runs of blanks and tabs.
std::vector<std::string> blank_separated_words(std::string_view line);

// A line that holds no setting: empty, blanks only, or a "#" comment.
bool is_comment_or_blank(std::string_view line);

}  // namespace zept
