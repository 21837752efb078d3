// The text formats of the address book: saved records (Address_Book and
// Temp_Address_Book), their membership field, and the listing records and
// trailer written to the response file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fields.h"

namespace zept::msgcore {

// One saved record: key, value, description and membership field, each
// followed by the delimiter, and a newline.
std::string saved_record(std::string_view key, std::string_view value,
                         std::string_view description, std::string_view membership);

struct SavedRecord {
  std::string_view key;
  std::string_view value;
  std::string_view description;  // may hold line breaks
  std::string_view membership;   // "1,3," or empty
};

// Reads the records of a saved file. A description without its closing
// delimiter on its line goes on over the following lines up to a line that
// closes it ("text^|^membership^|^"). Lines that are only a newline are
// skipped; a malformed line is skipped and counted. Returns that count.
int parse_saved_records(std::string_view text, const std::function<void(const SavedRecord&)>& take);

// The group positions of a membership field, in field order; texts that are
// not positive numbers are left out.
std::vector<int> parse_membership(std::string_view field);

// Sorts saved records in the byte order of their text without the final
// newline: the order the line sort tool gives one-line records, while the
// lines of a record with a multi-line description stay together.
void sort_saved_records(std::vector<std::string>& records);

// Listing record: the count of the characters that follow, then the
// delimiter, name, delimiter, number, delimiter, description, delimiter.
void append_listing_record(std::string& out, std::string_view name, std::string_view number,
                           std::string_view description);

// Listing trailer: the length of "^|^MAX_ELEMENTS=<total>" and that text.
std::string listing_trailer(int total);

// Line of a number or name lookup: name, number and description, each
// followed by the delimiter, and a newline.
void append_lookup_line(std::string& out, std::string_view name, std::string_view number,
                        std::string_view description);

}  // namespace zept::msgcore
