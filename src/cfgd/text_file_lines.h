// Small line-file helpers of the administration handlers: the whole file as
// lines, and the lines written back whole (temporary file and rename).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zept::cfgd {

// The lines of a unit file without their newlines; none when it cannot be
// read.
std::optional<std::vector<std::string>> read_file_lines(const std::string& unit_file);

// Replaces the unit file with the lines, each ended by a newline. A new file
// gets `new_file_mode`.
bool write_file_lines(const std::string& unit_file, const std::vector<std::string>& lines,
                      mode_t new_file_mode = 0644);

// The text of a line before `delimiter` (the whole line without one).
std::string_view first_field(std::string_view line, std::string_view delimiter);

}  // namespace zept::cfgd
