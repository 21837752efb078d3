// Reading and managing msgcore's own files by unit path (unit_path() is
// applied here). Writing goes through the common file_write.h.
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
bool unit_file_exists(std::string_view path);
// Removes a file; a missing file is no error.
bool remove_unit_file(std::string_view path);
bool rename_unit_file(std::string_view from, std::string_view to);

}  // namespace zept::msgcore
