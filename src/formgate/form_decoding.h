// Reading a posted form: the body on standard input, CONTENT_LENGTH bytes
// long, "name=value" entries joined by "&", '+' for a blank and "%XY" for a
// byte.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace zept::formgate {

// Entries past this number are ignored.
inline constexpr size_t kMaxFormEntries = 70;
// No page posts more than a few kilobytes; a larger body is refused whole.
inline constexpr size_t kMaxFormBytes = 64 * 1024;

struct FormEntry {
  std::string name;
  std::string value;
};

struct PostedForm {
  std::vector<FormEntry> entries;
  // More than kMaxFormBytes were announced: only the entries that fit whole
  // were decoded, and the form must not be acted on.
  bool too_large = false;
};

// CONTENT_LENGTH as a byte count: 0 when absent, negative or not a decimal
// number.
size_t content_length_of(const char* text);

// Reads the body (at most `length` bytes, fewer when the input ends first)
// and decodes it.
PostedForm read_posted_form(std::istream& in, size_t length);

// The entries of a body, in order, at most kMaxFormEntries. A name or value
// ends at a decoded NUL, as the programs that receive it would read it.
std::vector<FormEntry> decode_form(std::string_view body);

// "+" turned into blanks, then every "%" with two hexadecimal digits into
// that byte; a "%" without them stays as it is.
std::string decode_form_text(std::string_view text);

// The value of the last entry called `name`; "" when there is none.
std::string last_value(const std::vector<FormEntry>& entries, std::string_view name);

}  // namespace zept::formgate
