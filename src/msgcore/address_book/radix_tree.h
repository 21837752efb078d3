// The compressed prefix tree that holds the contacts of the address book.
//
// A node adds the characters of its label to the path from the top level;
// the contacts whose key ends exactly at a node sit in that node's list,
// ordered by value. Siblings are ordered by the first character of their
// label. In name mode keys compare with ASCII letters folded to lower case,
// in number mode byte by byte. An in-order walk yields the contacts sorted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zept::msgcore {

enum class KeyMode { by_name = 0, by_number = 1 };

// One stored contact. Its three texts share one buffer, held inside the
// record when they are short (one allocation per contact, and a walk over
// the contacts touches fewer places in memory).
class Contact {
 public:
  Contact(std::string_view key, std::string_view value, std::string_view description);
  ~Contact();
  Contact(const Contact&) = delete;
  Contact& operator=(const Contact&) = delete;

  // The name (name mode) or the number (number mode).
  std::string_view key() const { return {data_, key_size_}; }
  // The other of the two.
  std::string_view value() const { return {data_ + key_size_, value_size_}; }
  std::string_view description() const {
    return {data_ + key_size_ + value_size_, description_size_};
  }
  void set_description(std::string_view description);
  // A new spelling of the key of the same length.
  void respell_key(std::string_view key);

  Contact* next = nullptr;  // the next contact under the same key, by value

 private:
  void assign(std::string_view key, std::string_view value, std::string_view description);

  static constexpr size_t kInlineText = 36;
  char* data_;
  uint32_t key_size_ = 0;
  uint32_t value_size_ = 0;
  uint32_t description_size_ = 0;
  char inline_[kInlineText];
};

struct ContactNode {
  std::string label;
  // Contacts whose key ends here, ascending by value (byte order), unique;
  // owned by the node.
  Contact* contacts = nullptr;
  ContactNode* sibling = nullptr;
  ContactNode* child = nullptr;
  // Contacts here and in the child subtree (not the siblings'): a listing
  // that starts far into the book skips whole subtrees.
  int subtree_contacts = 0;
  ~ContactNode();
  size_t contact_count() const;
};

// Lower-case fold of ASCII letters only (the C locale's tolower).
inline unsigned char fold_ascii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Case-insensitive three-way comparison in the C locale (strcasecmp).
int compare_folded(std::string_view a, std::string_view b);
bool equal_folded(std::string_view a, std::string_view b);
bool starts_with_folded(std::string_view text, std::string_view prefix);

class ContactTree {
 public:
  explicit ContactTree(KeyMode mode = KeyMode::by_name) : mode_(mode) {}
  ~ContactTree();
  ContactTree(const ContactTree&) = delete;
  ContactTree& operator=(const ContactTree&) = delete;
  ContactTree(ContactTree&& other) noexcept;
  ContactTree& operator=(ContactTree&& other) noexcept;

  KeyMode mode() const { return mode_; }
  int contact_count() const { return contact_count_; }

  // Number of leading positions where the two texts are equal under the
  // mode's comparison.
  size_t common_prefix(std::string_view text, std::string_view label) const;
  // True when character a sorts before b under the mode's comparison.
  bool sorts_before(unsigned char a, unsigned char b) const;

  enum class InsertResult { inserted, duplicate, no_memory, empty_key };
  // Adds a contact (the caller checks the limit and the field rules). The
  // new contact, or null with the reason; on failure nothing has changed.
  Contact* insert(std::string_view key, std::string_view value, std::string_view description,
                  InsertResult& result);

  // The node whose path equals the key and that holds a contact.
  ContactNode* find_key(std::string_view key) const;
  static Contact* find_contact(const ContactNode* node, std::string_view value);

  // Removes one contact, or every contact of a key. `before_free` is called
  // with each contact just before it is freed (so groups can forget it).
  // False when the key or value is absent; then nothing changes.
  template <class BeforeFree>
  bool erase(std::string_view key, std::string_view value, BeforeFree&& before_free);
  template <class BeforeFree>
  bool erase_key(std::string_view key, BeforeFree&& before_free);

  // Visits every contact in traversal order while the visitor returns true.
  // Returns false when the visitor stopped the walk.
  template <class Visitor>
  bool traverse(Visitor&& visit) const {
    return visit_chain(root_.sibling, visit);
  }

  // Visits the contacts from position `first` (1 is the first contact) in
  // traversal order while the visitor, given the contact and its position,
  // returns true; the subtrees before that position are skipped whole.
  template <class Visitor>
  void traverse_from(int first, Visitor&& visit) const {
    int position = 0;
    visit_chain_from(root_.sibling, first, position, visit);
  }

  // Locating a prefix search: `located` false when no top-level node shares
  // the first character; `node` null when located but nothing can match.
  struct PrefixLocation {
    bool located = false;
    const ContactNode* node = nullptr;
  };
  PrefixLocation locate_prefix(std::string_view search) const;

  // Visits the contacts of a node and of its child subtree (not its
  // siblings) in traversal order while the visitor returns true.
  template <class Visitor>
  static bool traverse_subtree(const ContactNode* node, Visitor&& visit) {
    for (const Contact* contact = node->contacts; contact; contact = contact->next)
      if (!visit(*contact)) return false;
    return visit_chain(node->child, visit);
  }

  // A compact picture of the node shapes, for tests and diagnostics:
  // each node as label(count) with its children in brackets, siblings
  // separated by blanks, e.g. "Jo(1)[an(1) hn(1)]".
  std::string shape() const;

  // Checks the ordering and label invariants; false on a fault.
  bool check_invariants() const;

  void clear();

 private:
  struct PathStep {
    ContactNode** link;  // the link that points at the node
    ContactNode* owner;  // the node holding that link
  };
  // The node whose path equals the key (contacts or not), and the links
  // that lead to it from the root; null when there is none.
  ContactNode* walk_to(std::string_view key, std::vector<PathStep>& path) const;
  void restructure_after_emptying(std::vector<PathStep>& path);

  // Takes `removed` contacts off the counts of the nodes on `path` that hold
  // the key's node in their subtree, and off the node itself.
  static void uncount(const std::vector<PathStep>& path, ContactNode* node, int removed);

  template <class Visitor>
  static bool visit_chain_from(const ContactNode* node, int first, int& position, Visitor& visit) {
    for (; node; node = node->sibling) {
      if (position + node->subtree_contacts < first) {
        position += node->subtree_contacts;
        continue;
      }
      for (const Contact* contact = node->contacts; contact; contact = contact->next)
        if (++position >= first && !visit(*contact, position)) return false;
      if (node->child && !visit_chain_from(node->child, first, position, visit)) return false;
    }
    return true;
  }

  template <class Visitor>
  static bool visit_chain(const ContactNode* node, Visitor& visit) {
    for (; node; node = node->sibling) {
      for (const Contact* contact = node->contacts; contact; contact = contact->next)
        if (!visit(*contact)) return false;
      if (node->child && !visit_chain(node->child, visit)) return false;
    }
    return true;
  }

  KeyMode mode_;
  mutable ContactNode root_;  // sentinel: empty label, no contacts, no child
  int contact_count_ = 0;
};

template <class BeforeFree>
bool ContactTree::erase(std::string_view key, std::string_view value, BeforeFree&& before_free) {
  std::vector<PathStep> path;
  ContactNode* node = walk_to(key, path);
  if (!node || !node->contacts) return false;
  Contact** link = &node->contacts;
  while (*link && (*link)->value() != value) link = &(*link)->next;
  if (!*link) return false;
  Contact* contact = *link;
  before_free(contact);
  *link = contact->next;
  delete contact;
  --contact_count_;
  uncount(path, node, 1);
  if (!node->contacts) restructure_after_emptying(path);
  return true;
}

template <class BeforeFree>
bool ContactTree::erase_key(std::string_view key, BeforeFree&& before_free) {
  std::vector<PathStep> path;
  ContactNode* node = walk_to(key, path);
  if (!node || !node->contacts) return false;
  int removed = 0;
  while (Contact* contact = node->contacts) {
    before_free(contact);
    node->contacts = contact->next;
    delete contact;
    --contact_count_;
    ++removed;
  }
  uncount(path, node, removed);
  restructure_after_emptying(path);
  return true;
}

}  // namespace zept::msgcore
