// Text helpers shared by every program: splitting at multi-character
// delimiters such as "^|^", trimming, reading one setting, the unit's model,
// SQL quoting and a diagnostic hex dump.
//
// The in-place helpers work on NUL-terminated buffers the caller owns, so the
// fields they return point into that buffer. File paths are unit paths.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fields.h"

namespace zept {

// Finds the delimiter in `text` (or, when `text` is null, in the rest held in
// *position), cuts the text there, holds the position just after the
// delimiter and returns the field. Returns null when the delimiter is not
// found (position unchanged) or when there is nothing left to split. So the
// last field of a text comes back only when a delimiter follows it.
char* split_next(char* text, const char* delimiter, char** position);

// split_next() with the program's one shared position.
char* split_next_global(char* text, const char* delimiter);


// First character that is not white space; null for null.
const char* skip_spaces(const char* text);
char* skip_spaces(char* text);

// Cuts every trailing white-space character off, in place.
char* trim_trailing_spaces(char* text);

// Cuts the text at its last newline, in place.
char* cut_last_newline(char* text);

// Replaces every `old_char` by `new_char`, in place, with the two debug lines.
char* lame_imitation_tr(char* text, char old_char, char new_char);

// Reads the value of the first line whose first word (ended by ' ' or '=') is
// `key`: 0 and the value (at most size - 1 characters, always ended); -1 for
// missing arguments or size <= 0, -2 when the file cannot be opened, -3 when
// no line matches.
int get_config_value(const char* path, const char* key, char* out, int size);
// The same into a string (values of up to 1023 characters).
int get_config_value(const std::string& path, const std::string& key, std::string& out);

// Size of a file in bytes; 0 when it cannot be examined.
long file_size(const char* path);

// Reads the first line of /var/run/model-no (newline included, at most
// min(size, 64) - 1 characters) into `out`; "ZT-UNOX" when the file is
// missing. Returns `out`, or null for no buffer or size <= 0.
char* detect_model_no(char* out, int size);

// 8 for an "ZTOCT-X" unit, 4 for "ZTQUA-X", 1 otherwise.
int modem_count_from_model();

// The text with every single quote doubled; none for a null or empty text, a
// text longer than 5120 characters, or when memory runs out.
std::optional<std::string> sql_quote(const char* text);

// Writes a hex and character dump of the bytes to standard error.
void hex_dump(const void* bytes, size_t count);

}  // namespace zept
