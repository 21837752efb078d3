// Page generators: the broadcast and action trigger, preconfigured message
// and authorised sender pages (broadcast_trigger_pages.cpp, preconf_pages.cpp,
// action_trigger_pages.cpp, authorised_sender_pages.cpp).
#pragma once

#include "page_context.h"

namespace zept::pagefill {

void auth_list_broadcast(const TagTokens& tokens, PageContext& page);
void sms_trigger_list(const TagTokens& tokens, PageContext& page);
void edit_broadcast_trigger(const TagTokens& tokens, PageContext& page);
void auth_users_list(const TagTokens& tokens, PageContext& page);
void pre_conf_sms(const TagTokens& tokens, PageContext& page);
void edit_pre_conf_sms(const TagTokens& tokens, PageContext& page);
void action_triggers_list(const TagTokens& tokens, PageContext& page);
void pop_up_pre_conf_sms(const TagTokens& tokens, PageContext& page);
void pop_auth_list(const TagTokens& tokens, PageContext& page);
void edit_action_trigger(const TagTokens& tokens, PageContext& page);

}  // namespace zept::pagefill
