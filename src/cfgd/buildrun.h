// The running configuration, /var/config/buildrun: one "set" line per
// setting made, in the order the settings were first made, so that sending
// its lines to cfgd again rebuilds the settings. Only cfgd's loop (and the
// handlers it runs) write it.
#pragma once

#include <string>

#include "command_words.h"

namespace zept::cfgd {

inline constexpr const char* kBuildrunFile = "/var/config/buildrun";
inline constexpr const char* kBuildrunReplacement = "/var/config/buildrun_tmp";

// Records a successful changing command with save level `save_level` (2 and
// up; lower levels and "get" record nothing). The key is the first
// `save_level` words; "edit" is recorded as "set" and "del" removes the key's
// lines. A line belongs to the key when it begins with the key's words
// (whole words: the key "set port 1" is not the key of "set port 10 ...").
// Nothing is recorded when buildrun does not exist. False when it existed but
// could not be rewritten (it then stands unchanged).
bool record_command(const CommandWords& words, int save_level);

// True when buildrun holds a line equal to `line` (no newline).
bool buildrun_has_line(const std::string& line);

// Adds `line` at the end of buildrun (which must exist).
bool append_buildrun_line(const std::string& line);

// Replaces every line equal to `old_line` by `new_line`; false when none was
// there or buildrun could not be rewritten.
bool replace_buildrun_line(const std::string& old_line, const std::string& new_line);

}  // namespace zept::cfgd
