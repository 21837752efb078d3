// Writing files of the unit. Two ways, one for each kind of file:
//   replace_file_whole  settings and state files that readers may open at any
//                       moment: the new content goes to a temporary file
//                       beside the target and is renamed over it, so a reader
//                       (or a crash) sees the old or the new file, never a
//                       part of one;
//   create_new_file     files a program makes under a fresh name, above all
//                       in the directories everyone may write (/tmp,
//                       /var/tmp, /var/run): never through an existing name or
//                       a planted link.
// Paths are unit paths (unit_path() is applied here). Every write is checked,
// the close included; a failed write leaves no partial file behind.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace zept {

// Replaces the file at `path` with `bytes`. The file keeps its permissions
// when it exists; a new one gets `new_file_mode`. A link at `path` is
// replaced, never written through. False on any failure (errno tells why),
// and the old file then stands unchanged.
bool replace_file_whole(std::string_view path, std::string_view bytes, mode_t new_file_mode = 0644);

// Creates the file at `path` holding `bytes` (O_EXCL | O_NOFOLLOW): false
// when anything stands at that name, or on any failure.
bool create_new_file(std::string_view path, std::string_view bytes, mode_t mode = 0600);

// Removes whatever stands at `path` (a file or a link, never what a link
// points to) and creates the file afresh as create_new_file does.
bool recreate_file(std::string_view path, std::string_view bytes, mode_t mode = 0600);

// Creates a file under a fresh name made from `name_template` (a unit path
// ending in "XXXXXX") holding `bytes`, never through anything put at that
// name meanwhile. The new file's unit path, or "" on failure.
std::string create_file_under_new_name(std::string_view name_template, std::string_view bytes,
                                       mode_t mode = 0600);

}  // namespace zept
