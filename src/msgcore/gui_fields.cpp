/*
 * Cuts delimited fields off the front of a command text and gives access to the address book's own
 * status string, so resetting it for a command changes the very text the address book holds.
 */
#include "gui_fields.h"

#include "address_book.h"

namespace zept::msgcore {

bool next_field(std::string_view& text, std::string_view delimiter, std::string& field) {
  size_t at = text.find(delimiter);
  if (at == std::string_view::npos) {
    field.clear();
    return false;
  }
  field.assign(text.substr(0, at));
  text.remove_prefix(at + delimiter.size());
  return true;
}

std::string& store_status() { return address_book().status(); }

void begin_gui_command() { store_status() = "Invalid String to Parse"; }

}  // namespace zept::msgcore
