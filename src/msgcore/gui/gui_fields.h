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
// which holds the listing; the file is always replaced whole, so a page
// reading it while the next listing is written sees one listing or the other.
// Every "get-sms" starts it empty, so a failed listing never shows the one
// before. False when it cannot be emptied.
bool empty_response_file();
// Puts a listing in the response file: the reply (the file's path), or
// "ERROR" when it cannot be written.
std::string reply_with_response(std::string_view listing);

}  // namespace zept::msgcore
