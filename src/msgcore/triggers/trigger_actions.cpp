#include "trigger_actions.h"

#include <syslog.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "address_book.h"
#include "fields.h"
#include "system_log.h"
#include "trigger_lists.h"
#include "trigger_records.h"
#include "trigger_tables.h"

namespace zept::msgcore {

namespace {

// Names, numbers and group names travel in 50-byte fields ended by a NUL,
// which is also what the address book stores.
constexpr size_t kMaxActionField = 49;
static_assert(kMaxActionField == kMaxKeyLength && kMaxActionField == kMaxGroupNameLength);
constexpr size_t kMaxPreconfText = 280;

TriggerAction nothing_to_do() { return {}; }

bool is_separator(char c) { return c == ':' || c == ';'; }

// The parameters between the separators; an empty text is one empty
// parameter.
std::vector<std::string_view> split_parameters(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !is_separator(text[i])) continue;
    parts.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_ucs2_hex(std::string_view text) {
  if (text.size() % 4 != 0) return false;
  for (char c : text)
    if (hex_value(c) < 0) return false;
  return true;
}

// One character per group of four hexadecimal digits: the low byte of its
// code. None for a text that is not such groups, or that would hold a NUL
// (which would end the text in every file it reaches).
std::optional<std::string> decode_ucs2(std::string_view hex) {
  if (!is_ucs2_hex(hex)) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < hex.size(); i += 4) {
    char c = static_cast<char>(hex_value(hex[i + 2]) * 16 + hex_value(hex[i + 3]));
    if (c == '\0') return std::nullopt;
    text += c;
  }
  return text;
}

std::string cut(std::string_view text) { return std::string(text.substr(0, kMaxActionField)); }

// A parameter as characters, cut to its field; none when a UCS-2
// parameter is not hexadecimal.
std::optional<std::string> parameter_text(const ActionParameters& p, std::string_view raw) {
  if (!p.ucs2) return cut(raw);
  std::optional<std::string> text = decode_ucs2(raw);
  if (!text) return std::nullopt;
  return cut(*text);
}

// The number as the address book gets it: a leading '+', the digits and
// "-", "(", ")", blank, ".", ",". None when no digit is left (nothing to
// dial).
std::optional<std::string> cleaned_number(std::string_view number) {
  constexpr std::string_view kKept = "-() .,";
  std::string out;
  bool digit = false;
  for (size_t i = 0; i < number.size(); ++i) {
    char c = number[i];
    bool is_digit = c >= '0' && c <= '9';
    digit = digit || is_digit;
    if (is_digit || (c == '+' && i == 0) || kKept.find(c) != std::string_view::npos) out += c;
  }
  if (!digit) return std::nullopt;
  return cut(out);
}

// Names and group names that come from an SMS may not hold characters the
// pages would take for markup, the separator, or a line break.
bool name_acceptable(std::string_view name) {
  return !name.empty() && name.find_first_of("<>;\r\n") == std::string_view::npos;
}

// The sender as the default of a missing name or number; none for an
// interface request, whose sender "0" is no number of anyone.
std::optional<std::string> sender_text(const ActionParameters& p) {
  if (p.sender.empty() || p.sender == "0") return std::nullopt;
  return cut(p.sender);
}

// "name<sep>number": 1; "<sep>number" or nothing (the sender): 9; "name": 10.
TriggerAction build_delete_entry(const ActionParameters& p,
                                 const std::vector<std::string_view>& parts) {
  TriggerAction action;
  bool name_given = !parts[0].empty();
  if (parts.size() == 1) {
    std::optional<std::string> text = name_given ? parameter_text(p, parts[0]) : sender_text(p);
    if (!text || text->empty()) return nothing_to_do();
    action.code = name_given ? kActionDeleteName : kActionDeleteNumber;
    (name_given ? action.name : action.number) = std::move(*text);
    return action;
  }
  std::optional<std::string> number = parameter_text(p, parts[1]);
  if (!number || number->empty()) return nothing_to_do();
  action.number = std::move(*number);
  if (!name_given) {
    action.code = kActionDeleteNumber;
    return action;
  }
  std::optional<std::string> name = parameter_text(p, parts[0]);
  if (!name || name->empty()) return nothing_to_do();
  action.name = std::move(*name);
  action.code = kActionDeleteEntry;
  return action;
}

// Nothing: the sender as name and number; "name": the sender's number;
// "name<sep>number".
TriggerAction build_add_entry(const ActionParameters& p,
                              const std::vector<std::string_view>& parts) {
  std::optional<std::string> sender = sender_text(p);
  bool nothing_given = parts.size() == 1 && parts[0].empty();
  std::optional<std::string> name = nothing_given ? sender : parameter_text(p, parts[0]);
  std::optional<std::string> given_number =
      parts.size() > 1 && !parts[1].empty() ? parameter_text(p, parts[1]) : sender;
  std::optional<std::string> number =
      given_number ? cleaned_number(*given_number) : std::nullopt;
  if (!name || !name_acceptable(*name) || !number) return nothing_to_do();
  TriggerAction action;
  action.code = kActionAddEntry;
  action.name = std::move(*name);
  action.number = std::move(*number);
  return action;
}

// "group", "group<sep>name" or "group<sep>name<sep>number".
TriggerAction build_add_group(const ActionParameters& p,
                              const std::vector<std::string_view>& parts) {
  std::optional<std::string> group = parameter_text(p, parts[0]);
  if (!group || !name_acceptable(*group)) return nothing_to_do();
  TriggerAction action;
  action.code = kActionAddGroup;
  action.group = std::move(*group);
  std::string_view raw_name = parts.size() > 1 ? parts[1] : std::string_view();
  std::string_view raw_number = parts.size() > 2 ? parts[2] : std::string_view();
  if (raw_name.empty() && raw_number.empty()) return action;
  // A contact is named whenever a number is given.
  std::optional<std::string> name = parameter_text(p, raw_name);
  if (!name || !name_acceptable(*name)) return nothing_to_do();
  action.name = std::move(*name);
  if (raw_number.empty()) return action;
  std::optional<std::string> given = parameter_text(p, raw_number);
  std::optional<std::string> number = given ? cleaned_number(*given) : std::nullopt;
  if (!number) return nothing_to_do();
  action.number = std::move(*number);
  return action;
}

// The whole text after the keyword. A UCS-2 text is stored as it came, in
// hexadecimal, so the separators the processor restored go back to theirs.
TriggerAction build_add_preconf(const ActionParameters& p) {
  std::string text;
  for (char c : p.parameters) {
    if (p.ucs2 && c == ':')
      text += "003a";
    else if (p.ucs2 && c == ';')
      text += "003b";
    else
      text += c;
  }
  text.resize(std::min(text.size(), kMaxPreconfText));
  if (text.empty()) return nothing_to_do();
  if ((p.ucs2 || p.trigger_encoding >= 2) && !is_ucs2_hex(text)) return nothing_to_do();
  TriggerAction action;
  action.code = kActionAddPreconf;
  action.text = std::move(text);
  action.encoding = p.trigger_encoding;
  return action;
}

}  // namespace

TriggerAction build_trigger_action(const ActionParameters& p) {
  if (p.action_class == kActionAddPreconf) return build_add_preconf(p);
  std::vector<std::string_view> parts = split_parameters(p.parameters);
  switch (p.action_class) {
    case kActionDeleteEntry:
      return build_delete_entry(p, parts);
    case kActionDeleteGroup: {
      std::optional<std::string> group = parameter_text(p, parts[0]);
      if (!group || group->empty()) return nothing_to_do();
      TriggerAction action;
      action.code = kActionDeleteGroup;
      action.group = std::move(*group);
      return action;
    }
    case kActionAddEntry:
      return build_add_entry(p, parts);
    case kActionAddGroup:
      return build_add_group(p, parts);
    default:
      return nothing_to_do();
  }
}

namespace {

// The first contact in listing order whose name (`field` by_name; ignoring
// case, as the store's name listing compares) or number (exactly) is the
// text. When that is the key, the key's node holds the contacts in order.
const Contact* first_contact(const AddressBook& book, KeyMode field, std::string_view text) {
  if (book.mode() == field) {
    const ContactNode* node = book.tree().find_key(text);
    return node ? node->contacts : nullptr;
  }
  const Contact* found = nullptr;
  book.tree().traverse([&](const Contact& c) {
    bool match = field == KeyMode::by_name ? equal_folded(c.value(), text) : c.value() == text;
    if (match) found = &c;
    return !match;
  });
  return found;
}

// Deletes the contact and takes it out of the authorised sender lists, as
// the address-book command does; the lists get the stored spelling, which
// is what they hold. False when there is no such contact.
bool delete_contact(AddressBook& book, std::string_view name, std::string_view number) {
  auto [key, value] = book.key_value(name, number);
  const Contact* contact = book.find(key, value);
  if (!contact) {
    log_printf(LOG_INFO, "trigger action: no contact %s, %s to delete", std::string(name).c_str(),
               std::string(number).c_str());
    return false;
  }
  std::string stored_name(book.name_of(*contact)), stored_number(book.number_of(*contact));
  auto [stored_key, stored_value] = book.key_value(stored_name, stored_number);
  if (!book.ab_delete(stored_key, stored_value)) return false;
  trigger_sender_removed(stored_name, stored_number);
  return true;
}

void delete_first_numbered(AddressBook& book, const std::string& number) {
  const Contact* contact = first_contact(book, KeyMode::by_number, number);
  if (!contact) {
    log_printf(LOG_INFO, "trigger action: no contact with the number %s to delete",
               number.c_str());
    return;
  }
  std::string name(book.name_of(*contact));
  delete_contact(book, name, number);
}

void delete_every_named(AddressBook& book, const std::string& name) {
  int deleted = 0;
  // Each pass deletes one contact; a pass that cannot ends the loop.
  for (int passes = book.contact_count(); passes >= 0; --passes) {
    const Contact* contact = first_contact(book, KeyMode::by_name, name);
    if (!contact) break;
    std::string stored_name(book.name_of(*contact)), number(book.number_of(*contact));
    if (!delete_contact(book, stored_name, number)) break;
    ++deleted;
  }
  if (deleted == 0)
    log_printf(LOG_INFO, "trigger action: no contact named %s to delete", name.c_str());
}

void delete_group(AddressBook& book, const std::string& name) {
  const ContactGroup* group = book.groups().find(name);
  std::string stored = group ? group->name : name;
  std::string status;
  if (book.groups().group_delete(name, status))
    trigger_group_removed(stored);
  else
    log_printf(LOG_INFO, "trigger action: group %s not deleted: %s", name.c_str(), status.c_str());
}

void add_entry(AddressBook& book, const TriggerAction& action) {
  auto [key, value] = book.key_value(action.name, action.number);
  if (!book.ab_insert(key, value, ""))
    log_printf(LOG_INFO, "trigger action: contact %s, %s not added: %s", action.name.c_str(),
               action.number.c_str(), book.status().c_str());
}

// The outcome text of add_grp: "SUCCESS" or why it stopped.
std::string add_grp_outcome(AddressBook& book, const TriggerAction& action) {
  std::string status = "SUCCESS";
  GroupList& groups = book.groups();
  ContactGroup* group = groups.find(action.group);
  if (!group && !(group = groups.group_create(action.group, {}, status))) return status;
  if (action.name.empty()) return status;
  Contact* contact = nullptr;
  if (!action.number.empty()) {
    auto [key, value] = book.key_value(action.name, action.number);
    contact = book.find(key, value);
    if (!contact && !(contact = book.ab_insert(key, value, ""))) return book.status();
  } else {
    const Contact* named = first_contact(book, KeyMode::by_name, action.name);
    if (!named) return "ERROR:Key Not Found";
    contact = book.find(named->key(), named->value());
  }
  groups.group_add_member(group, contact, AddMemberForm::by_name, status);
  return status;
}

void add_grp(AddressBook& book, const TriggerAction& action) {
  std::string outcome = add_grp_outcome(book, action);
  log_printf(LOG_INFO, "%s() - Group Name - %s; Name - %s; Number - %s - %s", "add_grp",
             action.group.c_str(), action.name.c_str(), action.number.c_str(), outcome.c_str());
}

void add_preconf(const TriggerAction& action) {
  std::string encoding = "enc=" + std::to_string(action.encoding);
  std::string groups = "[null]" + std::string(kListDelimiter);
  std::string result = trigger_store_preconf(encoding, action.text, groups);
  if (result != "SUCCESS")
    log_printf(LOG_INFO, "trigger action: preconfigured message not added: %s", result.c_str());
}

}  // namespace

void run_trigger_action(const TriggerAction& action) {
  AddressBook& book = address_book();
  switch (action.code) {
    case kActionDeleteEntry:
      delete_contact(book, action.name, action.number);
      break;
    case kActionDeleteNumber:
      delete_first_numbered(book, action.number);
      break;
    case kActionDeleteName:
      delete_every_named(book, action.name);
      break;
    case kActionDeleteGroup:
      delete_group(book, action.group);
      break;
    case kActionAddEntry:
      add_entry(book, action);
      break;
    case kActionAddGroup:
      add_grp(book, action);
      break;
    case kActionAddPreconf:
      add_preconf(action);
      break;
    default:
      break;
  }
}

}  // namespace zept::msgcore
