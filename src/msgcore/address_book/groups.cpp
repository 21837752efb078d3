/*
 * Keeps the named contact groups as an ordered list, where a group's place is also its number in
 * saved membership fields. Loading appends groups and members in arrival order, while commands
 * check names and insert at the sorted place. Groups hold plain pointers to contacts and compare
 * them by address, so a contact that is going away must first be removed or replaced here.
 * membership_fields and groups_file_text have to be taken from the same state of the list, or the
 * saved numbers name the wrong groups.
 */
#include "groups.h"

#include <algorithm>
#include <unordered_set>

namespace zept::msgcore {

// The length is in bytes. A line break is refused because groups_file_text writes one name per
// line, so it would add a line and shift the numbers of later groups.
std::string group_name_problem(std::string_view name) {
  if (name.empty()) return "ERROR:Group name is empty";
  if (name.size() > kMaxGroupNameLength) return "ERROR:Group name longer than 49 characters";
  if (name.find_first_of("\r\n") != std::string_view::npos)
    return "ERROR:Group name holds a line break";
  return "";
}

bool member_sorts_before(const Contact& a, const Contact& b) {
  int by_key = compare_folded(a.key(), b.key());
  if (by_key != 0) return by_key < 0;
  return a.value() < b.value();
}

ContactGroup* GroupList::at_position(int position) const {
  if (position < 1 || position > group_count()) return nullptr;
  return groups_[static_cast<size_t>(position - 1)].get();
}

ContactGroup* GroupList::group_create(std::string_view name, std::vector<Contact*> members,
                                      std::string& status) {
  // The limit is tested before the name, so a 51st group gets this text even when its name is bad.
  if (group_count() >= kMaxGroups) {
    status = "ERROR:Maximum of 50 groups has reached";
    return nullptr;
  }
  if (std::string problem = group_name_problem(name); !problem.empty()) {
    status = problem;
    return nullptr;
  }
  for (const auto& group : groups_) {
    if (equal_folded(group->name, name)) {
      status = "ERROR:Group Already exists with the name";
      return nullptr;
    }
  }
  auto group = std::make_unique<ContactGroup>();
  group->name = name;
  group->members = std::move(members);
  // Inserting before the first greater name keeps a sorted list sorted but does not sort one
  // loaded in another order. The groups behind the new one move up by one number.
  auto at = std::find_if(groups_.begin(), groups_.end(), [&](const auto& g) {
    return compare_folded(g->name, name) > 0;
  });
  // Taken before the move, which leaves group null.
  ContactGroup* made = group.get();
  groups_.insert(at, std::move(group));
  status = "SUCCESS";
  return made;
}

ContactGroup* GroupList::group_append(std::string_view name) {
  if (group_count() >= kMaxGroups) return nullptr;
  auto group = std::make_unique<ContactGroup>();
  // Duplicate and empty names are taken as they come: leaving a group out would shift the numbers
  // that saved membership fields rely on.
  group->name = name.substr(0, kMaxLoadedGroupNameLength);
  groups_.push_back(std::move(group));
  return groups_.back().get();
}

ContactGroup* GroupList::find(std::string_view name) const {
  // An empty name matches nothing, not even a loaded group whose name is empty. Among loaded
  // duplicates the first in the list wins.
  if (name.empty()) return nullptr;
  for (const auto& group : groups_)
    if (equal_folded(group->name, name)) return group.get();
  return nullptr;
}

ContactGroup* GroupList::group_find(std::string_view name, std::string& status) const {
  ContactGroup* group = find(name);
  status = group ? "SUCCESS" : "ERROR:Search is Insucessfull";
  return group;
}

int GroupList::group_delete(std::string_view name, std::string& status) {
  if (groups_.empty()) {
    status = "ERROR:No elements are there in group";
    return 0;
  }
  ContactGroup* group = find(name);
  if (!group) {
    status = "ERROR:Element Not Found in the Group";
    return 0;
  }
  // Erasing frees the group but not its contacts, and the groups behind it drop by one number.
  groups_.erase(std::find_if(groups_.begin(), groups_.end(),
                             [&](const auto& g) { return g.get() == group; }));
  status = "SUCCESS";
  return 1;
}

std::string GroupList::group_rename(std::string_view old_name, std::string_view new_name,
                                    std::string& status) {
  ContactGroup* group = find(old_name);
  if (!group) {
    status = "ERROR:Group Doesnot Exist";
    return status;
  }
  if (std::string problem = group_name_problem(new_name); !problem.empty()) {
    status = problem;
    return status;
  }
  // As for a new group, the name must differ from every existing one, the
  // old group's own included. The group keeps its place in the limit.
  for (const auto& other : groups_) {
    // Changing only the case is therefore refused: "Work" to "WORK" meets the group itself.
    if (equal_folded(other->name, new_name)) {
      status = "ERROR:Group Already exists with the name";
      return status;
    }
  }
  auto owned = std::find_if(groups_.begin(), groups_.end(),
                            [&](const auto& g) { return g.get() == group; });
  // The group leaves the list before its new place is searched, because the emptied pointer would
  // be null when the search reads its name. The object itself does not move in memory, so pointers
  // to it stay valid.
  std::unique_ptr<ContactGroup> moved = std::move(*owned);
  groups_.erase(owned);
  moved->name = new_name;
  auto at = std::find_if(groups_.begin(), groups_.end(), [&](const auto& g) {
    return compare_folded(g->name, new_name) > 0;
  });
  groups_.insert(at, std::move(moved));
  status = "SUCCESS";
  return status;
}

int GroupList::group_add_member(ContactGroup* group, Contact* contact, AddMemberForm form,
                                std::string& status) {
  status = "SUCCESS";
  if (!contact) {
    status = "ERROR:Key Not Found";
    return 0;
  }
  if (!group) {
    status = "ERROR:Group name doesnot exist";
    return 0;
  }
  auto& members = group->members;
  if (std::find(members.begin(), members.end(), contact) != members.end()) {
    status = form == AddMemberForm::by_group ? "ERROR:Contact is already in  the group"
                                             : "ERROR:Contact is already in the group";
    return 0;
  }
  // Equal members go behind those already present. With keys "Ann" and "Carl", "Bob" stops at
  // "Carl" and lands second.
  auto at = std::find_if(members.begin(), members.end(),
                         [&](const Contact* m) { return member_sorts_before(*contact, *m); });
  members.insert(at, contact);
  return 1;
}

int GroupList::group_add_member(std::string_view group_name, Contact* contact,
                                std::string& status) {
  return group_add_member(find(group_name), contact, AddMemberForm::by_name, status);
}

int GroupList::group_append_member(int position, Contact* contact) {
  return group_append_member(at_position(position), contact);
}

int GroupList::group_append_member(ContactGroup* group, Contact* contact) {
  if (!group || !contact) return 0;
  // Neither order nor duplicates are checked; membership_fields still writes a doubled member
  // once.
  group->members.push_back(contact);
  return 1;
}

void GroupList::group_remove_member(ContactGroup* group, Contact* contact, std::string& status) {
  if (!contact) {
    status = "ERROR:Key is not Present";
    return;
  }
  if (!group) {
    status = "ERROR:Group name doesnot exist";
    return;
  }
  auto& members = group->members;
  auto at = std::find(members.begin(), members.end(), contact);
  if (at == members.end()) {
    status = "ERROR:Key is not Present";
    return;
  }
  members.erase(at);
  status = "SUCCESS";
}

void GroupList::group_forget_contact(const Contact* contact) {
  for (auto& group : groups_) {
    auto& members = group->members;
    auto at = std::find(members.begin(), members.end(), contact);
    if (at != members.end()) members.erase(at);
  }
}

void GroupList::group_replace_contact(Contact* old_contact, Contact* new_contact) {
  std::string ignored;
  for (auto& group : groups_) {
    auto& members = group->members;
    auto at = std::find(members.begin(), members.end(), old_contact);
    if (at == members.end()) continue;
    // The old link goes first, then the new contact is placed by its own key and value, which must
    // be final by now. If it is already a member, the add is refused and its existing link stays
    // the only one.
    members.erase(at);
    group_add_member(group.get(), new_contact, AddMemberForm::by_name, ignored);
  }
}

void GroupList::group_add_all(ContactGroup* group, const ContactTree& tree) {
  if (!group) return;
  std::unordered_set<const Contact*> present(group->members.begin(), group->members.end());
  tree.traverse([&](const Contact& contact) {
    if (!present.count(&contact)) group->members.push_back(const_cast<Contact*>(&contact));
    return true;
  });
}

int GroupList::group_add_key(std::string_view group_name, std::string_view key,
                             const ContactTree& tree, std::string& status) {
  ContactNode* node = tree.find_key(key);
  if (!node) {
    status = "ERROR:Key Not Found";
    // -1 marks an absent key, while 0 means that the add itself was refused.
    return -1;
  }
  return group_add_member(group_name, node->contacts, status);
}

std::string GroupList::group_list_page(int start) const {
  std::string out;
  // Integer division finds the page: 14 gives 10 + 10 = 20, so positions 14 to 20 are listed. A
  // start of 0 begins at 1.
  int last = (start / 10) * 10 + 10;
  for (int position = std::max(start, 1); position <= last && position <= group_count();
       ++position) {
    out += groups_[static_cast<size_t>(position - 1)]->name;
    out += '\n';
  }
  return out;
}

std::unordered_map<const Contact*, std::string> GroupList::membership_fields() const {
  std::unordered_map<const Contact*, std::string> fields;
  for (size_t i = 0; i < groups_.size(); ++i) {
    std::string position = std::to_string(i + 1) + ",";
    for (const Contact* member : groups_[i]->members) {
      // Groups are visited in rising order, so a repeat within one group finds its own number at
      // the tail. Earlier numbers are smaller and cannot end like the present one: "11," is not
      // found in "1,". The size test keeps the subtraction from wrapping.
      std::string& field = fields[member];
      // A contact appended twice by a damaged file is written once.
      if (field.size() < position.size() ||
          field.compare(field.size() - position.size(), position.size(), position) != 0)
        field += position;
    }
  }
  return fields;
}

std::string GroupList::groups_file_text() const {
  std::string out;
  for (const auto& group : groups_) {
    out += group->name;
    out += '\n';
  }
  return out;
}

}  // namespace zept::msgcore
