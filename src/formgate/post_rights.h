// What a web user may post. The administrator may post everything; every
// other web user only what the pages open to SMS users send: the Send SMS
// form, clearing his own outbox or an inbox, the log-in and the pages' own
// read-only queries. The user is always the session's, never a name from
// the form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form_decoding.h"

namespace zept::formgate {

// The alert a refused post gives.
inline constexpr const char* kNotAllowedMessage = "ERROR:Not allowed for this user";

enum class WebLevel { administrator, sms_user };

// Only the session of the user "admin" administers the unit (the pages
// decide the same way); every other name is an SMS user, whatever his level
// in the user file.
WebLevel level_of_user(std::string_view user);

// True when `user` may send `command` as one "command..." entry.
bool may_send_command(std::string_view user, std::string_view command);

// True when a post of `user` may lead to `page` (the "fileName" value,
// arguments included) and run the steps it selects.
bool may_post_to_page(std::string_view user, std::string_view page);

// Where a refused post sends `user` (before the user id is attached): the
// first view of the posted page when it is his, else the Send SMS page.
std::string page_after_refusal(std::string_view user, std::string_view page);

// The part of a post `user` may not make, as the log may show it (a command
// by its first two words, never its values), or none when the whole post
// is allowed.
std::optional<std::string> refused_part(std::string_view user, std::string_view page,
                                        const std::vector<FormEntry>& entries);

}  // namespace zept::formgate
