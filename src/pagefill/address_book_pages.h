// Page generators: The address book, group and SMS user pages, their pop-up pickers and the CSV tags.
#pragma once

#include "page_context.h"

namespace zept::pagefill {

void get_csv_file(const TagTokens& tokens, PageContext& page);
void get_csv_file_name(const TagTokens& tokens, PageContext& page);
void phone_book(const TagTokens& tokens, PageContext& page);
void phone_book_name(const TagTokens& tokens, PageContext& page);
void phone_book_edit(const TagTokens& tokens, PageContext& page);
void sms_users(const TagTokens& tokens, PageContext& page);
void group_list(const TagTokens& tokens, PageContext& page);
void group(const TagTokens& tokens, PageContext& page);
void phone_book_list(const TagTokens& tokens, PageContext& page);
void phone_book_display(const TagTokens& tokens, PageContext& page);
void group_display(const TagTokens& tokens, PageContext& page);
void csv_format_file(const TagTokens& tokens, PageContext& page);
void csv_format_file_status(const TagTokens& tokens, PageContext& page);

}  // namespace zept::pagefill
