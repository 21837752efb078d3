/*
 * Turns the field text of the GUI commands into operations on the server's one address book and
 * into reply texts. Handlers take fields one by one from the front of the text and map name and
 * number to key and value by the current sort mode before a contact is looked up or stored.
 * Listings gather records and a trailer and answer through the response file, while many changes
 * answer with the store status, so a command without its fields can return the text of an earlier
 * operation. Deletions, renames and replacements that succeed are passed on to the trigger lists.
 * Commands over several pairs keep what was already done when a later pair fails.
 */
#include "address_book_commands.h"

#include <array>

#include "address_book.h"
#include "address_book_records.h"
#include "fields.h"
#include "gui_fields.h"
#include "trigger_lists.h"

namespace zept::msgcore {

namespace {

constexpr std::string_view kInvalidStart = "ERROR:Invalid start position";

bool next(std::string_view& fields, std::string& field) {
  return next_field(fields, kFieldDelimiter, field);
}

// A start position: decimal digits, empty for the first page.
std::optional<int> parse_start(std::string_view text) {
  // An empty field means position 1, but "0" comes back as 0, so callers must cope with both.
  if (text.empty()) return 1;
  // Nine digits give at most 999,999,999, which fits a 32-bit int, so the loop below cannot
  // overflow.
  if (text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The contact named by a command's name and number, looked up as the store
// does: the key's node first (which sets the status), then the value.
Contact* lookup(AddressBook& book, std::string_view name, std::string_view number,
                bool* key_found = nullptr) {
  auto [key, value] = book.key_value(name, number);
  ContactNode* node = book.ab_find_key(key);
  // Lets a caller tell an unknown key from a known key that lacks this value; both give a null
  // contact.
  if (key_found) *key_found = node != nullptr;
  return AddressBook::ab_find_contact(node, value);
}

}  // namespace

// The number of fields picks the form: "11^|^" lists the whole book from position 11, while
// "Al^|^11^|^" lists the matches of "Al" from position 11. The first field is therefore read as a
// start position only once no second field is found.
std::string get_phone_book(std::string_view fields) {
  AddressBook& book = address_book();
  std::string first, second;
  if (!next(fields, first)) return book.status();
  std::string out;
  if (!next(fields, second)) {
    auto start = parse_start(first);
    if (!start) return std::string(kInvalidStart);
    book.ab_list_page(*start, out);
    out += listing_trailer(book.contact_count());
    return reply_with_response(out);
  }
  auto start = parse_start(second);
  if (!start) return std::string(kInvalidStart);
  AddressBook::PrefixListing listing = book.ab_prefix_list(first, *start, out);
  if (!listing.located) return "ERROR";
  // No matches is an error only for a first page (start 0 or 1); a later page without matches
  // still gets a reply with the trailer.
  if (*start <= 1 && listing.matches == 0) return "ERROR:Search is Unsuccesful.";
  out += listing_trailer(listing.total);
  return reply_with_response(out);
}

std::string get_phone_number(std::string_view fields) {
  AddressBook& book = address_book();
  std::string number;
  if (!next(fields, number)) return "ERROR";
  std::string out;
  // With no record found the reply is sent before reply_with_response runs, so this command writes
  // no new response.
  if (book.ab_list_by_number(number, out) == 0) return "ERROR";
  return reply_with_response(out);
}

std::string get_groups(std::string_view fields) {
  AddressBook& book = address_book();
  std::string field;
  int start = 1;
  if (next(fields, field)) {
    auto parsed = parse_start(field);
    if (!parsed) return std::string(kInvalidStart);
    start = *parsed;
  }
  std::string out = book.groups().group_list_page(start);
  // The total number of groups, not the number on this page, so that a client can tell whether
  // more pages follow.
  out += "MAX_ELEMENTS=" + std::to_string(book.groups().group_count()) + "\n";
  return reply_with_response(out);
}

std::string get_group(std::string_view fields) {
  AddressBook& book = address_book();
  std::string name, field;
  if (!next(fields, name)) return book.status();
  int start = 1;
  if (next(fields, field)) {
    auto parsed = parse_start(field);
    if (!parsed) return std::string(kInvalidStart);
    // Start 0 is raised to 1; otherwise the window below would end at position 9 and show nine
    // members instead of ten.
    start = std::max(*parsed, 1);
  }
  ContactGroup* group = book.groups().find(name);
  if (!group) {
    // An unknown group is not an error here: a trailer with total 0 is written, and the reply is
    // the word "SUCCESS" instead of what reply_with_response returned.
    std::string trailer = listing_trailer(0);
    return reply_with_response(trailer) == "ERROR" ? "ERROR" : "SUCCESS";
  }
  std::string out;
  int position = 0;
  for (const Contact* member : group->members) {
    ++position;
    if (position < start) continue;
    // Start 11 skips positions 1 to 10, lists 11 to 20 and stops at 21.
    if (position > start + 9) break;
    append_listing_record(out, book.name_of(*member), book.number_of(*member),
                          member->description());
  }
  out += listing_trailer(group->member_count());
  return reply_with_response(out);
}

std::optional<std::string> get_total_entries(std::string_view fields) {
  AddressBook& book = address_book();
  std::string what;
  if (!next(fields, what)) return std::nullopt;
  if (what == "phone_book") {
    book.status() = std::to_string(book.contact_count());
    return book.status();
  }
  if (what == "groups") {
    book.status() = std::to_string(book.groups().group_count());
    return book.status();
  }
  // No value tells the caller that the field is not one of the two counted here; the status is
  // left alone.
  return std::nullopt;
}

std::string add_phone_book(std::string_view fields) {
  AddressBook& book = address_book();
  // Checked before the fields are read, so a full book gives this reply even to an incomplete
  // command. The status and the reply carry different texts.
  if (book.contact_count() >= kMaxContacts) {
    book.status() = "Exceeded MAX Limit";
    return "ERROR:Maximum of 20,000 entries in Address Book has reached";
  }
  std::string name, number, description;
  if (!next(fields, name) || !next(fields, number) || !next(fields, description))
    return book.status();
  auto [key, value] = book.key_value(name, number);
  if (!book.ab_insert(key, value, description)) return book.status();
  Contact* contact = book.find(key, value);
  if (!contact) return "ERROR";
  std::string group;
  // All remaining fields are group names. The contact is already stored and stays so whatever
  // happens here, and group_add_member is handed the status, so the final reply may concern a
  // group and not the insert.
  while (next(fields, group)) {
    if (group.empty()) continue;
    book.groups().group_add_member(group, contact, book.status());
  }
  return book.status();
}

std::string add_groups(std::string_view fields) {
  AddressBook& book = address_book();
  std::string name;
  if (!next(fields, name)) return book.status();
  ContactGroup* group = book.groups().group_create(name, {}, book.status());
  if (!group) return book.status();
  std::string contact_name, number;
  while (next(fields, contact_name)) {
    // In the place of a contact name, "[null]" puts the whole book into the new group and ends the
    // command; fields after it are not read.
    if (contact_name == "[null]") {
      book.groups().group_add_all(group, book.tree());
      return "SUCCESS";
    }
    if (!next(fields, number)) break;
    // Pairs that match no contact are passed over, and the group stays even if it ends up empty.
    if (Contact* contact = lookup(book, contact_name, number))
      book.groups().group_add_member(group, contact, AddMemberForm::by_group, book.status());
  }
  return book.status();
}

std::string add_group(std::string_view fields) {
  AddressBook& book = address_book();
  std::string name;
  if (!next(fields, name)) return book.status();
  ContactGroup* group = book.groups().group_find(name, book.status());
  std::string contact_name, number;
  while (next(fields, contact_name) && next(fields, number)) {
    bool key_found = false;
    Contact* contact = lookup(book, contact_name, number, &key_found);
    // An unknown key is skipped, but a known key with another value ends the command with "ERROR".
    // In name mode, a wrong number for an existing name is such a case; members added by earlier
    // pairs remain.
    if (!key_found) continue;
    if (!contact) return "ERROR";
    book.groups().group_add_member(group, contact, AddMemberForm::by_group, book.status());
  }
  return book.status();
}

std::string del_phone_book(std::string_view fields) {
  AddressBook& book = address_book();
  std::string name, number;
  bool any = false;
  while (next(fields, name) && next(fields, number)) {
    any = true;
    auto [key, value] = book.key_value(name, number);
    // Stops at the first pair that cannot be deleted; the pairs before it are already gone and
    // their triggers told.
    if (!book.ab_delete(key, value)) return book.status();
    trigger_sender_removed(name, number);
  }
  if (!any) return book.status();
  return "SUCCESS";
}

std::string del_group(std::string_view fields) {
  AddressBook& book = address_book();
  std::string name;
  if (!next(fields, name)) return "ERROR";
  ContactGroup* group = book.groups().group_find(name, book.status());
  if (!group) return book.status();
  std::string contact_name, number;
  while (next(fields, contact_name) && next(fields, number)) {
    // Takes the contact out of the group, not out of the book. Pairs without a contact are ignored
    // and the reply is still "SUCCESS".
    if (Contact* contact = lookup(book, contact_name, number))
      book.groups().group_remove_member(group, contact, book.status());
  }
  return "SUCCESS";
}

std::string del_groups(std::string_view fields) {
  AddressBook& book = address_book();
  std::string name;
  while (next(fields, name)) {
    ContactGroup* group = book.groups().find(name);
    // Copied before the deletion, because the group's own name cannot be read afterwards; the
    // triggers get the stored spelling, not the typed one.
    std::string stored = group ? group->name : name;
    if (book.groups().group_delete(name, book.status())) trigger_group_removed(stored);
  }
  // The pages expect this reply whatever the deletions did.
  return "ERROR";
}

std::string edit_phone_book(std::string_view fields) {
  AddressBook& book = address_book();
  std::string old_name, old_number, new_name, new_number, description;
  if (!next(fields, old_name) || !next(fields, old_number) || !next(fields, new_name) ||
      !next(fields, new_number) || !next(fields, description))
    return "ERROR";
  auto [old_key, old_value] = book.key_value(old_name, old_number);
  auto [new_key, new_value] = book.key_value(new_name, new_number);
  auto edit_failed = [&] {
    book.status() = "ERROR:Edit Failed";
    return book.status();
  };

  // Identical name and number mean that only the description can change, so no trigger is told.
  if (old_name == new_name && old_number == new_number) {
    Contact* contact = book.find(old_key, old_value);
    if (!contact) return edit_failed();
    if (!book.set_description(*contact, description)) return book.status();
    book.status() = "SUCCESS";
    return "SUCCESS";
  }
  ContactNode* node = book.tree().find_key(old_key);
  Contact* old_contact = AddressBook::ab_find_contact(node, old_value);
  if (!old_contact) return edit_failed();
  Contact* existing = book.find(new_key, new_value);
  if (existing == old_contact) {
    // Only the letter case of the name changes: the same contact, respelled.
    std::string keep_description(old_contact->description());
    // The description goes first because it can be refused with nothing changed; if the respelling
    // then fails, the saved copy is put back, leaving the contact as it was.
    if (!book.set_description(*old_contact, description)) return book.status();
    if (!book.respell_key(*old_contact, new_key)) {
      book.set_description(*old_contact, keep_description);
      return edit_failed();
    }
    trigger_sender_replaced(old_name, old_number, new_name, new_number);
    book.status() = "SUCCESS";
    return "SUCCESS";
  }
  // A different contact already holds the new name and number, so the edit would create a
  // duplicate.
  if (existing) return edit_failed();
  // The contact being replaced makes room, so the limit does not apply.
  Contact* fresh = book.ab_insert(new_key, new_value, description, AddressBook::Limit::ignored);
  // The old contact has not been touched yet, so a refused insert loses nothing.
  if (!fresh) return book.status();
  // Groups hold pointers to contacts, so they must be moved to the new contact before the old one
  // is deleted. In a full book the count goes from 20,000 to 20,001 and back.
  book.groups().group_replace_contact(old_contact, fresh);
  book.ab_delete(old_key, old_value);
  trigger_sender_replaced(old_name, old_number, new_name, new_number);
  book.status() = "SUCCESS";
  return "SUCCESS";
}

std::string edit_groups(std::string_view fields) {
  AddressBook& book = address_book();
  std::string old_name, new_name;
  if (!next(fields, old_name) || !next(fields, new_name)) return book.status();
  ContactGroup* group = book.groups().find(old_name);
  // Copied before the rename, which changes the group's name, so that the triggers can still be
  // matched by the old stored spelling.
  std::string stored = group ? group->name : old_name;
  std::string reply = book.groups().group_rename(old_name, new_name, book.status());
  if (reply == "SUCCESS") trigger_group_renamed(stored, new_name);
  return reply;
}

std::string save_address_book(std::string_view) { return address_book().ab_save(); }

std::string sort_address_book(std::string_view fields) {
  std::string mode;
  if (!next(fields, mode)) return "ERROR";
  return address_book().ab_switch_sort(mode);
}

std::span<const AddressBookCommand> address_book_commands() {
  // Static storage keeps the returned span valid after the call. The size must match the rows: a
  // surplus row does not compile, but a missing one leaves an entry with a null handler.
  static const std::array<AddressBookCommand, 14> table{{
      {"get-sms", "phone_book", get_phone_book},
      {"get-sms", "phone_number", get_phone_number},
      {"get-sms", "groups", get_groups},
      {"get-sms", "group", get_group},
      {"add-sms", "phone_book", add_phone_book},
      {"add-sms", "groups", add_groups},
      {"add-sms", "group", add_group},
      {"del-sms", "phone_book", del_phone_book},
      {"del-sms", "group", del_group},
      {"del-sms", "groups", del_groups},
      {"edit-sms", "phone_book", edit_phone_book},
      {"edit-sms", "groups", edit_groups},
      {"save-address-book", "", save_address_book},
      {"sort-address-book", "", sort_address_book},
  }};
  return table;
}

}  // namespace zept::msgcore
