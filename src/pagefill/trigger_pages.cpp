/*
 * Defines ten page generators with empty bodies: each takes the tag's tokens and the page and
 * returns at once, so a call adds nothing to page.out and changes no state.
 */
#include "trigger_pages.h"

namespace zept::pagefill {

void auth_list_broadcast(const TagTokens&, PageContext&) {}

void sms_trigger_list(const TagTokens&, PageContext&) {}

void edit_broadcast_trigger(const TagTokens&, PageContext&) {}

void auth_users_list(const TagTokens&, PageContext&) {}

void pre_conf_sms(const TagTokens&, PageContext&) {}

void edit_pre_conf_sms(const TagTokens&, PageContext&) {}

void action_triggers_list(const TagTokens&, PageContext&) {}

void pop_up_pre_conf_sms(const TagTokens&, PageContext&) {}

void pop_auth_list(const TagTokens&, PageContext&) {}

void edit_action_trigger(const TagTokens&, PageContext&) {}

}  // namespace zept::pagefill
