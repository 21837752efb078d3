// The address book of msgcore: up to 20,000 contacts in a prefix tree keyed
// by name or by number, the groups over them, and their files under
// /var/AddressBook. Lives in memory; written only by an explicit save.
//
// Every operation runs on the server's one thread and leaves its result
// text in the store status, which the GUI commands return.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "groups.h"
#include "radix_tree.h"

namespace zept::msgcore {

inline constexpr int kMaxContacts = 20000;
inline constexpr size_t kMaxKeyLength = 49;
inline constexpr size_t kMaxDescriptionLength = 199;

namespace paths {
inline constexpr std::string_view address_book = "/var/AddressBook/Address_Book";
inline constexpr std::string_view address_book_sorted = "/var/AddressBook/Address_Book1";
inline constexpr std::string_view address_book_rejected = "/var/AddressBook/Address_Book.rejected";
inline constexpr std::string_view groups = "/var/AddressBook/groups";
inline constexpr std::string_view groups_rejected = "/var/AddressBook/groups.rejected";
inline constexpr std::string_view sort_bootup = "/var/AddressBook/sort_bootup";
inline constexpr std::string_view sort_status = "/var/AddressBook/sort_status";
inline constexpr std::string_view temp_address_book = "/var/AddressBook/Temp_Address_Book";
inline constexpr std::string_view temp_groups = "/var/AddressBook/temp_groups";
inline constexpr std::string_view directory = "/var/AddressBook";
inline constexpr std::string_view archive = "/var/AddressBook.tar";
inline constexpr std::string_view archive_rejected = "/var/AddressBook.tar.rejected";
inline constexpr std::string_view init_marker = "/var/run/init_address_book";
}  // namespace paths

// Why a contact cannot be stored: "" when it can, else an "ERROR:" text.
// Names and numbers: 1 to 49 characters without line breaks; descriptions:
// at most 199 characters (line breaks allowed); no field holds "^|^".
std::string contact_field_problem(std::string_view key, std::string_view value,
                                  std::string_view description);

class AddressBook {
 public:
  KeyMode mode() const { return tree_.mode(); }
  int contact_count() const { return tree_.contact_count(); }
  const ContactTree& tree() const { return tree_; }
  GroupList& groups() { return groups_; }
  const GroupList& groups() const { return groups_; }
  // The result text of the last operation (store_status).
  std::string& status() { return status_; }

  // The name and the number of a contact, whatever the key mode.
  std::string_view name_of(const Contact& c) const {
    return mode() == KeyMode::by_name ? c.key() : c.value();
  }
  std::string_view number_of(const Contact& c) const {
    return mode() == KeyMode::by_name ? c.value() : c.key();
  }
  // (key, value) for a name and a number in the current mode.
  std::pair<std::string_view, std::string_view> key_value(std::string_view name,
                                                          std::string_view number) const {
    if (mode() == KeyMode::by_name) return {name, number};
    return {number, name};
  }

  enum class Limit { checked, ignored };
  // The new contact, or null with the reason in the status.
  Contact* ab_insert(std::string_view key, std::string_view value, std::string_view description,
                     Limit limit = Limit::checked);
  ContactNode* ab_find_key(std::string_view key);
  static Contact* ab_find_contact(const ContactNode* node, std::string_view value) {
    return ContactTree::find_contact(node, value);
  }
  // Looks a contact up without touching the status.
  Contact* find(std::string_view key, std::string_view value) const {
    return ContactTree::find_contact(tree_.find_key(key), value);
  }
  int ab_delete(std::string_view key, std::string_view value);
  int ab_delete_key(std::string_view key);
  // Replaces the description; false (nothing changed) when it is refused.
  bool set_description(Contact& contact, std::string_view description);
  // A new spelling of the key that compares equal (name mode: letter case).
  bool respell_key(Contact& contact, std::string_view key);

  // Listing records of contacts start to start+9 (0 is 1); the last
  // position counted.
  int ab_list_page(int start, std::string& out) const;
  struct PrefixListing {
    bool located = false;
    int matches = 0;  // matching contacts counted by this walk
    int total = 0;    // the prefix total for the trailer
  };
  PrefixListing ab_prefix_list(std::string_view search, int start, std::string& out);
  int ab_list_by_number(std::string_view number, std::string& out) const;
  // Names compare ignoring letter case, as the store's keys do.
  int ab_list_by_name(std::string_view name, std::string& out) const;

  // "SUCCESS" or "ERROR".
  std::string ab_save();
  // "SUCCESS", "ERROR", or an "ERROR:" text when the switch would lose contacts.
  std::string ab_switch_sort(std::string_view mode_text);
  enum class LoadVariant { start, mode_switch };
  void ab_load(LoadVariant variant);
  // False when the file cannot be created.
  bool ab_export_csv(std::string_view path) const;

  // What a load from texts found.
  struct LoadReport {
    int loaded = 0;
    int malformed_lines = 0;  // lines the record format does not allow
    int refused = 0;          // records the store refused (limits, duplicates)
    int ignored_positions = 0;
    int ignored_groups = 0;   // lines beyond the 50th group
  };
  // Replaces the whole store by the contents of a groups file and a saved
  // contacts file, in the given mode.
  LoadReport load_from_text(KeyMode mode, std::string_view groups_text,
                            std::string_view records_text);

  // The saved records of every contact in traversal order; `swapped` writes
  // the value first (the records of a key-mode switch).
  std::vector<std::string> saved_records(bool swapped) const;

  void discard_all();
  // Changes with every insert, delete and load (for the prefix total).
  uint64_t generation() const { return generation_; }

 private:
  ContactTree tree_;
  GroupList groups_;
  std::string status_ = "Invalid String to Parse";
  uint64_t generation_ = 0;
  // The total of the last first-page prefix search.
  std::string remembered_search_;
  uint64_t remembered_generation_ = 0;
  int remembered_total_ = 0;
  bool remembered_ = false;
};

// The server's one address book.
AddressBook& address_book();

// Start-up: "touch" the loading marker (the server's first action).
void ab_mark_loading();
// Start-up restore: unpack /var/AddressBook.tar into /var, make sure the
// directory and Address_Book exist, empty the marker; then the start load.
void ab_startup_restore();

}  // namespace zept::msgcore
