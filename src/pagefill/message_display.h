// How the message pages show a stored message text, and the counters the
// edit forms start from. Every result is safe HTML content.
#pragma once

#include <string>
#include <string_view>

namespace zept::pagefill {

// The form the sender typed it in: 2 hexadecimal values separated by ';',
// 3 decimal values, 4 to 6 the characters themselves (numeric references);
// 0, 1 and anything else the text itself. A UCS-2 text that is not one is
// shown escaped as it stands.
std::string typed_form_html(int encoding, std::string_view stored);

// Characters of a stored text: UCS-2 characters for the Unicode encodings
// (2 and above), bytes otherwise.
size_t stored_character_count(int encoding, size_t stored_size);

// Parts a text of `characters` takes when sent: 160/154 characters for
// encoding 0, 140/134 for 1, 70/64 for the Unicode encodings.
int message_part_count(int encoding, size_t characters);
// Characters a single part holds.
size_t single_part_limit(int encoding);

// The first line of a small settings file, without its line end; "" when
// the file is missing.
std::string first_line_of(const std::string& unit_file);

}  // namespace zept::pagefill
