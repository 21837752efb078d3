// What every GUI command module shares: taking a command's fields apart and
// the status text of the commands (the result text of the address book's
// last operation, which several commands reply with).
#pragma once

#include <string>
#include <string_view>

namespace zept::msgcore {

// Takes the next field ended by `delimiter` from the front of `text`. Found:
// `field` is the text before the delimiter, `text` becomes the rest after
// it, true. Not found: `field` is cleared, `text` is unchanged, false. An
// empty field between two delimiters is found and empty.
bool next_field(std::string_view& text, std::string_view delimiter, std::string& field);

// The status text of the GUI commands.
std::string& store_status();
// Every command starts with the status "Invalid String to Parse".
void begin_gui_command();

// Listings reply with the path of the response file (kGuiResponseFile),
// which holds the listing. Every "get-sms" leaves it holding the listing it
// wrote, or empty when it wrote none, so that a page never takes an older
// listing for this one's. A listing replaces the file whole and the file is
// never emptied first: a page reading it while the next listing is written
// finds one whole listing or the other, never an empty or a partial one.
//
// Before every "get-sms":
void begin_response();
// Puts a listing in the response file: the reply (the file's path), or
// "ERROR" when it cannot be written.
std::string reply_with_response(std::string_view listing);
// After every "get-sms": empties the file when no listing was written.
void end_response();

}  // namespace zept::msgcore
