/*
 * Splits command text at delimiters and remembers in one flag whether the current command has
 * filled the response file. begin_response clears the flag, a successful reply_with_response sets
 * it and end_response reads it, so they have to run in that order for each command.
 */
#include "gui_fields.h"

#include <sys/stat.h>

#include "address_book.h"
#include "file_write.h"
#include "system_log.h"
#include "unit_path.h"
#include "wire/gui_frame.h"

namespace zept::msgcore {

bool next_field(std::string_view& text, std::string_view delimiter, std::string& field) {
  size_t at = text.find(delimiter);
  if (at == std::string_view::npos) {
    field.clear();
    return false;
  }
  field.assign(text.substr(0, at));
  // With "^|^" as delimiter, "enable^|^x" is cut at 6, and removing 6 + 3 characters leaves "x".
  text.remove_prefix(at + delimiter.size());
  return true;
}

std::string& store_status() { return address_book().status(); }

void begin_gui_command() { store_status() = "Invalid String to Parse"; }

namespace {
bool listing_written = false;
}  // namespace

void begin_response() { listing_written = false; }

std::string reply_with_response(std::string_view listing) {
  if (!replace_file_whole(kGuiResponseFile, listing)) {
    log_printf(LOG_ERR, "cannot write %s", unit_path(kGuiResponseFile).c_str());
    return "ERROR";
  }
  // Set only after a successful write, so that after a failed one end_response still tries to
  // empty the file.
  listing_written = true;
  return kGuiResponseFile;
}

void end_response() {
  if (listing_written) return;
  // Most commands find it empty already: no need to replace it again.
  struct stat info;
  // lstat does not follow a link, so a symbolic link here is never taken for the empty file and
  // gets replaced.
  if (::lstat(unit_path(kGuiResponseFile).c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
    return;
  if (!replace_file_whole(kGuiResponseFile, ""))
    log_printf(LOG_WARNING, "cannot empty %s", unit_path(kGuiResponseFile).c_str());
}

}  // namespace zept::msgcore
