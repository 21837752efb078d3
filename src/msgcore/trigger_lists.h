// What the address-book commands tell the trigger tables: a contact that
// leaves the address book leaves the authorised sender lists, an edited
// contact is replaced there, and a deleted or renamed group leaves or is
// renamed in the trigger and preconfigured-message group lists.
//
// The trigger tables fill these in; until then they do nothing.
#pragma once

#include <string_view>

namespace zept::msgcore {

void trigger_sender_removed(std::string_view name, std::string_view number);
void trigger_sender_replaced(std::string_view old_name, std::string_view old_number,
                             std::string_view new_name, std::string_view new_number);
void trigger_group_removed(std::string_view group_name);
void trigger_group_renamed(std::string_view old_name, std::string_view new_name);

}  // namespace zept::msgcore
