#include "message_pages.h"

namespace zept::pagefill {

void get_sms_inbox(const TagTokens&, PageContext&) {}

void get_sms_outbox(const TagTokens&, PageContext&) {}

void disp_smssend(const TagTokens&, PageContext&) {}

void disp_smsinbox(const TagTokens&, PageContext&) {}

void disp_smsoutbox(const TagTokens&, PageContext&) {}

void check_user_level(const TagTokens&, PageContext&) {}

void disp_homepage(const TagTokens&, PageContext&) {}

void disp_modem_index(const TagTokens&, PageContext&) {}

void disp_priority_options(const TagTokens&, PageContext&) {}

void disp_encoding_styles(const TagTokens&, PageContext&) {}

void get_prod_variant(const TagTokens&, PageContext&) {}

void get_spec_prod_variant(const TagTokens&, PageContext&) {}

}  // namespace zept::pagefill
