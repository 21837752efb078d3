// Groups of contacts: at most 50 named lists of links to contacts of the
// address book (the store owns the contacts).
//
// Groups made by command stay in case-insensitive name order; groups read at
// load keep the file's order. Members added by command stay ordered by key
// (case-insensitive) and value; members appended at load or by add-all keep
// their arrival order. Membership is by contact identity: a contact is a
// member of a group at most once, and forgetting a contact removes exactly
// that contact, whatever other contacts look alike.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "radix_tree.h"

namespace zept::msgcore {

inline constexpr int kMaxGroups = 50;
inline constexpr size_t kMaxGroupNameLength = 49;
// Group names read back from the groups file are cut here.
inline constexpr size_t kMaxLoadedGroupNameLength = 51;

struct ContactGroup {
  std::string name;
  std::vector<Contact*> members;
  int member_count() const { return static_cast<int>(members.size()); }
};

// Which duplicate text a by-group-name or a by-group add reports.
enum class AddMemberForm { by_name, by_group };

class GroupList {
 public:
  int group_count() const { return static_cast<int>(groups_.size()); }
  const std::vector<std::unique_ptr<ContactGroup>>& groups() const { return groups_; }
  // 1-based position; null when out of range.
  ContactGroup* at_position(int position) const;

  // A new group in name order. Null when refused: at the limit (status
  // "ERROR:Maximum of 50 groups has reached"), a name in use, an empty,
  // overlong or multi-line name. Sets "SUCCESS" on success.
  ContactGroup* group_create(std::string_view name, std::vector<Contact*> members,
                             std::string& status);
  // Appends at the end without a name check (load only); null at the limit.
  ContactGroup* group_append(std::string_view name);
  // The group named so (case-insensitive), with "SUCCESS", or null with
  // "ERROR:Search is Insucessfull".
  ContactGroup* group_find(std::string_view name, std::string& status) const;
  ContactGroup* find(std::string_view name) const;
  int group_delete(std::string_view name, std::string& status);
  // The new name keeps the members; the reply text is also left in status.
  std::string group_rename(std::string_view old_name, std::string_view new_name,
                           std::string& status);

  // Adds in member order. 1 on success, 0 otherwise (texts in status).
  int group_add_member(ContactGroup* group, Contact* contact, AddMemberForm form,
                       std::string& status);
  int group_add_member(std::string_view group_name, Contact* contact, std::string& status);
  // Appends at the tail; 0 when the position names no group.
  int group_append_member(int position, Contact* contact);
  int group_append_member(ContactGroup* group, Contact* contact);
  void group_remove_member(ContactGroup* group, Contact* contact, std::string& status);
  void group_forget_contact(const Contact* contact);
  void group_replace_contact(Contact* old_contact, Contact* new_contact);
  // Appends every contact of the tree in traversal order (skipping members).
  void group_add_all(ContactGroup* group, const ContactTree& tree);
  // -1 when the key is absent, else the result of the by-name add.
  int group_add_key(std::string_view group_name, std::string_view key, const ContactTree& tree,
                    std::string& status);

  // Group names numbered from `start` up to the end of its page of ten,
  // one per line.
  std::string group_list_page(int start) const;

  // For every contact in a group, its membership field ("1,3,"); built once
  // per save, so member lists may be in any order.
  std::unordered_map<const Contact*, std::string> membership_fields() const;
  // Group names one per line in list order (the groups file).
  std::string groups_file_text() const;

  void discard_all() { groups_.clear(); }

 private:
  std::vector<std::unique_ptr<ContactGroup>> groups_;
};

// A group name the store accepts: "" or the refusal text.
std::string group_name_problem(std::string_view name);

// Member order: key ignoring case, then value byte by byte.
bool member_sorts_before(const Contact& a, const Contact& b);

}  // namespace zept::msgcore
