// What the address book, group and user pages share: asking msgcore for one
// page of a listing, reading the group list's own file form, the key mode
// and pending-jobs state that steer the pages, the CSV preview line splitter
// and the small HTML pieces (hidden fields, buttons) the pages repeat.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page_context.h"

namespace zept::pagefill::address_book {

inline constexpr int kRowsPerPage = 10;
inline constexpr int kMaxContacts = 20000;
inline constexpr int kMaxGroups = 50;
inline constexpr int kMaxSmsUsers = 20;
// Where the pages' forms are posted.
inline constexpr const char* kFormHandler = "/cgi-bin/formgate";

// A start index argument: its leading number, at least 1.
int start_argument(std::string_view token);

// "[null]" (or nothing) stands for no search text or group name.
bool is_null_argument(std::string_view token);

// The argument with its space marks decoded, or none when it holds the
// field delimiter (which would add fields of its own to the command).
std::optional<std::string> command_field(std::string_view token);

// "get-sms phone_book" for one page, with the search text when there is
// one; none when the search text cannot be a field.
std::optional<std::string> contact_listing_command(std::string_view search_token, int start);

// One page of a listing as msgcore answered it.
struct Listing {
  enum class Outcome {
    no_reply,    // no command could be sent, or no answer came
    refused,     // the reply holds "ERROR"
    unreadable,  // the reply names no readable response file
    listed,
  } outcome = Outcome::no_reply;
  // The entries' fields (name, number, description), at most one page.
  std::vector<std::vector<std::string>> entries;
  // MAX_ELEMENTS, or what the entries show when the file lacks it.
  int total = 0;
};

// The response file a reply names (a listing's only answer besides errors).
std::optional<std::string> response_path(std::string_view reply);

// Sends a listing command and reads the page it names.
Listing ask_listing(PageContext& page, const std::optional<std::string>& command, int start);

// Field `index` of an entry, "" past its end.
const std::string& field_at(const std::vector<std::string>& fields, size_t index);

// Key mode of the book: the first character of sort_status is '1' when
// contacts are keyed by number.
bool keyed_by_number();

// Sorting the book is allowed unless send jobs are queued.
bool sorting_allowed();

// The group list file: one name per line, ended by "MAX_ELEMENTS=<n>".
struct GroupNames {
  bool opened = false;
  std::vector<std::string> names;
  std::optional<int> total;
};
GroupNames read_group_list_file(const std::string& unit_path);

// The cells of one CSV preview line: split at commas outside double quotes;
// quotes are dropped, "" inside a quoted part is one quote, carriage
// returns and the closing newline are dropped, a cell keeps at most 99
// characters.
std::vector<std::string> split_csv_preview_line(std::string_view line);

bool unit_file_exists(const std::string& unit_path);

// <input type="hidden" ...>; the value is escaped here.
void hidden_field(std::string& out, std::string_view name, std::string_view value);
// A button whose click runs `script` (escaped here for the attribute).
void button(std::string& out, std::string_view label, std::string_view script);
// The "Select All" check box of a list.
void select_all_box(std::string& out);
// A page address loaded from a click: "location.href='<address>'".
std::string load_page_script(std::string_view address);
// A JS call `name('a','b',...)` with each argument escaped for the string.
std::string script_call(std::string_view name, const std::vector<std::string>& arguments);

}  // namespace zept::pagefill::address_book
