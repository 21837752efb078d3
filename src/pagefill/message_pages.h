// Page generators: the inbox and outbox pages (inbox_page.cpp,
// outbox_page.cpp) and the Send SMS, Inbox, Outbox and home page elements.
#pragma once

#include "page_context.h"

namespace zept::pagefill {

void get_sms_inbox(const TagTokens& tokens, PageContext& page);
void get_sms_outbox(const TagTokens& tokens, PageContext& page);
void disp_smssend(const TagTokens& tokens, PageContext& page);
void disp_smsinbox(const TagTokens& tokens, PageContext& page);
void disp_smsoutbox(const TagTokens& tokens, PageContext& page);
void check_user_level(const TagTokens& tokens, PageContext& page);
void disp_homepage(const TagTokens& tokens, PageContext& page);
void disp_modem_index(const TagTokens& tokens, PageContext& page);
void disp_priority_options(const TagTokens& tokens, PageContext& page);
void disp_encoding_styles(const TagTokens& tokens, PageContext& page);
void get_prod_variant(const TagTokens& tokens, PageContext& page);
void get_spec_prod_variant(const TagTokens& tokens, PageContext& page);

}  // namespace zept::pagefill
