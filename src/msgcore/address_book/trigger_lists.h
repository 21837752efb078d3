// What the address-book commands tell the trigger tables: a contact that
// leaves the address book leaves the authorised sender lists, an edited
// contact is replaced there, and a deleted or renamed group leaves or is
// renamed in the trigger and preconfigured-message group lists.
//
// Also the authorised sender list itself, which both the address book and
// the trigger commands change.
#pragma once

#include <string>
#include <string_view>

namespace zept::msgcore {

// Removes the pair from /var/config/authenticate_list and from the sender
// list of every broadcast trigger.
void trigger_sender_removed(std::string_view name, std::string_view number);
// Replaces the pair in every broadcast trigger's sender list; in the
// authorised sender list the old pair is removed and, when it was there, the
// new pair added.
void trigger_sender_replaced(std::string_view old_name, std::string_view old_number,
                             std::string_view new_name, std::string_view new_number);
// Drops or renames the group in the group lists of every broadcast trigger
// and preconfigured message.
void trigger_group_removed(std::string_view group_name);
void trigger_group_renamed(std::string_view old_name, std::string_view new_name);

// Inserts the pair at its sorted place (name ignoring case, then number).
// "SUCCESS", "Authenticate user already exists.",
// "ERROR:Authenticate users exceeded max limit 20." or "ERROR".
std::string authorised_sender_add(std::string_view name, std::string_view number);
// Removes every record with that name (ignoring case) and number: "SUCCESS"
// when one was removed, else "ERROR".
std::string authorised_sender_delete(std::string_view name, std::string_view number);
// Removes the pair from every broadcast trigger's sender list.
void broadcast_sender_lists_remove(std::string_view name, std::string_view number);

}  // namespace zept::msgcore
