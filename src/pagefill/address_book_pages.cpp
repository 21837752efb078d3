/*
 * Supplies the handlers for the address book, group, SMS user and CSV tags; each one ignores its
 * tokens, returns at once and leaves the page as it was, so these tags add no output and send no
 * command.
 */
#include "address_book_pages.h"

namespace zept::pagefill {

void get_csv_file(const TagTokens&, PageContext&) {}

void get_csv_file_name(const TagTokens&, PageContext&) {}

void phone_book(const TagTokens&, PageContext&) {}

void phone_book_name(const TagTokens&, PageContext&) {}

void phone_book_edit(const TagTokens&, PageContext&) {}

void sms_users(const TagTokens&, PageContext&) {}

void group_list(const TagTokens&, PageContext&) {}

void group(const TagTokens&, PageContext&) {}

void phone_book_list(const TagTokens&, PageContext&) {}

void phone_book_display(const TagTokens&, PageContext&) {}

void group_display(const TagTokens&, PageContext&) {}

void csv_format_file(const TagTokens&, PageContext&) {}

void csv_format_file_status(const TagTokens&, PageContext&) {}

}  // namespace zept::pagefill
