// The delimiters of the unit's text records and the one way to take them
// apart. Two forms exist on the wire:
//   ended fields      every field is followed by the delimiter ("a^|^b^|^");
//                     text after the last delimiter is no field (GUI command
//                     fields, trigger records);
//   separated fields  the delimiter stands between fields, and a closing one
//                     after the last field is optional ("SMSG^|^a^|^b^|^").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zept {

inline constexpr std::string_view kFieldDelimiter = "^|^";    // fields of records and commands
inline constexpr std::string_view kListDelimiter = "]|[";     // items of a list inside one field
inline constexpr std::string_view kRequestDelimiter = ")|(";  // fields of request files

// Every field that a delimiter ends, in order (nothing for an empty
// delimiter).
std::vector<std::string_view> split_ended_fields(std::string_view text,
                                                 std::string_view delimiter = kFieldDelimiter);

// Every field between delimiters, empty ones included; one closing delimiter
// ends the last field instead of opening an empty one. An empty text has no
// field.
std::vector<std::string_view> split_separated_fields(std::string_view text,
                                                     std::string_view delimiter = kFieldDelimiter);

// fields[first..end) joined with the delimiter between them.
std::string join_separated_fields(const std::vector<std::string_view>& fields, size_t first, size_t end,
                                  std::string_view delimiter = kFieldDelimiter);

// Each field followed by the delimiter.
std::string join_ended_fields(const std::vector<std::string_view>& fields,
                              std::string_view delimiter = kFieldDelimiter);

}  // namespace zept
