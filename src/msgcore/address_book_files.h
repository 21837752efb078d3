// File access of the address book. Paths are unit paths; each helper
// applies unit_path() itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zept::msgcore {

// The whole file, or none when it cannot be read.
std::optional<std::string> read_unit_file(std::string_view path);
// First line without its newline, cut to `max_length` characters; none
// when the file cannot be read.
std::optional<std::string> read_first_line(std::string_view path, size_t max_length);
// Writes the file through a temporary file in the same directory that
// replaces it by rename, so readers see the old or the new file.
bool replace_unit_file(std::string_view path, std::string_view content);
// Writes the file in place (created or truncated).
bool write_unit_file(std::string_view path, std::string_view content);
bool unit_file_exists(std::string_view path);
// Removes a file; a missing file is no error.
bool remove_unit_file(std::string_view path);
bool rename_unit_file(std::string_view from, std::string_view to);

}  // namespace zept::msgcore
