// The GUI commands of the address book and the groups.
//
// The dispatcher takes the command word and the sub-word (each ended by a
// blank) and hands the rest of the text, the "^|^"-ended fields, to one of
// these functions; each returns the reply text. Listings write
// /var/run/RESPONSE_FILE and reply with that path.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zept::msgcore {

// "get-sms phone_book": start, or search text and start.
std::string get_phone_book(std::string_view fields);
// "get-sms phone_number": number.
std::string get_phone_number(std::string_view fields);
// "get-sms groups": start (optional).
std::string get_groups(std::string_view fields);
// "get-sms group": group name, start.
std::string get_group(std::string_view fields);
// "get-sms total-entries" with "phone_book" or "groups"; none for another
// field (the trigger counts are answered elsewhere).
std::optional<std::string> get_total_entries(std::string_view fields);

// "add-sms phone_book": name, number, description, group names.
std::string add_phone_book(std::string_view fields);
// "add-sms groups": group name, then pairs of name and number, or "[null]".
std::string add_groups(std::string_view fields);
// "add-sms group": group name, then pairs.
std::string add_group(std::string_view fields);

// "del-sms phone_book": pairs.
std::string del_phone_book(std::string_view fields);
// "del-sms group": group name, then pairs.
std::string del_group(std::string_view fields);
// "del-sms groups": group names.
std::string del_groups(std::string_view fields);

// "edit-sms phone_book": old name, old number, new name, new number, description.
std::string edit_phone_book(std::string_view fields);
// "edit-sms groups": old name, new name.
std::string edit_groups(std::string_view fields);

// "save-address-book" (the fields are not used).
std::string save_address_book(std::string_view fields);
// "sort-address-book": "0" or "1".
std::string sort_address_book(std::string_view fields);

struct AddressBookCommand {
  std::string_view word;
  std::string_view sub_word;  // empty: the command has none
  std::string (*handler)(std::string_view fields);
};
// Every command above but "total-entries", for the dispatcher's table.
std::span<const AddressBookCommand> address_book_commands();

}  // namespace zept::msgcore
