/*
 * Keeps contacts in a radix tree, where keys with a common beginning share nodes and each node's
 * label holds the next piece of the key. Siblings are chained in ascending order of their first
 * characters, which are all different, so at most one sibling can match. root_ is a sentinel with
 * an empty label, and the top level hangs from its sibling link. Insertion splits labels, while
 * restructure_after_emptying unlinks or merges nodes using the path recorded by walk_to. In
 * by_name mode, keys are compared with ASCII case folded.
 */
#include "radix_tree.h"

#include <algorithm>
#include <new>

namespace zept::msgcore {

// Orders by the first differing folded character. If one text is the beginning of the other, the
// shorter comes first: "Ab" against "abc" gives -1.
int compare_folded(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = fold_ascii(static_cast<unsigned char>(a[i]));
    unsigned char y = fold_ascii(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool equal_folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compare_folded(a, b) == 0;
}

bool starts_with_folded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equal_folded(text.substr(0, prefix.size()), prefix);
}

namespace {

// Frees a whole subtree without recursion: sibling chains can be long.
void free_nodes(ContactNode* first) {
  std::vector<ContactNode*> pending;
  if (first) pending.push_back(first);
  while (!pending.empty()) {
    ContactNode* node = pending.back();
    pending.pop_back();
    // Both links are put on the list before the delete, since they cannot be read afterwards.
    if (node->sibling) pending.push_back(node->sibling);
    if (node->child) pending.push_back(node->child);
    delete node;
  }
}

std::unique_ptr<Contact> make_contact(std::string_view key, std::string_view value,
                                      std::string_view description) {
  auto contact = std::make_unique<Contact>();
  contact->key = key;
  contact->value = value;
  contact->description = description;
  return contact;
}

}  // namespace

// root_ is a member of the tree, so only the chain behind it is freed.
ContactTree::~ContactTree() { free_nodes(root_.sibling); }

ContactTree::ContactTree(ContactTree&& other) noexcept
    : mode_(other.mode_), contact_count_(other.contact_count_) {
  root_.sibling = other.root_.sibling;
  // The source must let go of the chain, or both destructors would free it. It remains usable as
  // an empty tree.
  other.root_.sibling = nullptr;
  other.contact_count_ = 0;
}

ContactTree& ContactTree::operator=(ContactTree&& other) noexcept {
  // Without this test, assigning a tree to itself would free the nodes it is about to take over.
  if (this != &other) {
    free_nodes(root_.sibling);
    mode_ = other.mode_;
    contact_count_ = other.contact_count_;
    root_.sibling = other.root_.sibling;
    other.root_.sibling = nullptr;
    other.contact_count_ = 0;
  }
  return *this;
}

void ContactTree::clear() {
  free_nodes(root_.sibling);
  root_.sibling = nullptr;
  contact_count_ = 0;
}

// Counts the equal leading characters under the tree's key mode. An empty label gives 0, which is
// how the walks pass over root_.
size_t ContactTree::common_prefix(std::string_view text, std::string_view label) const {
  size_t n = std::min(text.size(), label.size());
  size_t i = 0;
  if (mode_ == KeyMode::by_name) {
    while (i < n && fold_ascii(static_cast<unsigned char>(text[i])) ==
                        fold_ascii(static_cast<unsigned char>(label[i])))
      ++i;
  } else {
    while (i < n && text[i] == label[i]) ++i;
  }
  return i;
}

bool ContactTree::sorts_before(unsigned char a, unsigned char b) const {
  if (mode_ == KeyMode::by_name) return fold_ascii(a) < fold_ascii(b);
  return a < b;
}

Contact* ContactTree::insert(std::string_view key, std::string_view value,
                             std::string_view description, InsertResult& result) {
  if (key.empty()) {
    result = InsertResult::empty_key;
    return nullptr;
  }
  result = InsertResult::no_memory;
  try {
    // Everything this insert needs is allocated before the tree is touched,
    // so a failed allocation leaves the tree as it was.
    auto contact = make_contact(key, value, description);
    // Taken before the contact is moved into a node. Nodes hold contacts through unique_ptr, so
    // this address stays valid when a later insert splits the node or grows its list.
    Contact* added = contact.get();
    // Can serve just once per insert, because it moves the contact into the new node.
    auto leaf = [&](std::string_view label) {
      auto node = std::make_unique<ContactNode>();
      node->label = label;
      node->contacts.reserve(1);
      node->contacts.push_back(std::move(contact));
      return node;
    };

    std::string_view rest = key;
    // The pointer that leads to node, either a sibling or a child link. It is null while node is
    // root_, so the code that writes through it must exclude root_ first.
    ContactNode** link = nullptr;
    ContactNode* node = &root_;
    for (;;) {
      size_t m = common_prefix(rest, node->label);
      if (m == 0) {
        // The first sibling with a greater first character marks the place for the new node, which
        // keeps the chain sorted.
        if (node != &root_ && !rest.empty() &&
            sorts_before(static_cast<unsigned char>(rest[0]),
                         static_cast<unsigned char>(node->label[0]))) {
          ContactNode* fresh = leaf(rest).release();
          fresh->sibling = node;
          *link = fresh;
          break;
        }
        if (!node->sibling) {
          node->sibling = leaf(rest).release();
          break;
        }
        link = &node->sibling;
        node = node->sibling;
        continue;
      }
      bool key_ends = m == rest.size();
      bool label_ends = m == node->label.size();
      if (key_ends && label_ends) {
        auto& list = node->contacts;
        // Contacts under one key are sorted by value, so the search finds either an equal value,
        // refused as a duplicate, or the place to insert.
        auto at = std::lower_bound(list.begin(), list.end(), value,
                                   [](const std::unique_ptr<Contact>& c, std::string_view v) {
                                     return c->value < v;
                                   });
        if (at != list.end() && (*at)->value == value) {
          result = InsertResult::duplicate;
          return nullptr;
        }
        list.insert(at, std::move(contact));
        break;
      }
      if (key_ends) {
        // The key ends inside the label: the node keeps the first m
        // characters and the new contact; the rest moves one level down.
        auto tail = std::make_unique<ContactNode>();
        // With "anna" stored, inserting "an" gives m = 2: the tail gets "na" with the old contacts
        // and children, and the node is cut to "an".
        tail->label = node->label.substr(m);
        std::vector<std::unique_ptr<Contact>> own;
        // The last allocation in this case. The moves and the shrinking resize that follow need no
        // memory, so the tree cannot be left half changed.
        own.reserve(1);
        own.push_back(std::move(contact));
        tail->contacts = std::move(node->contacts);
        tail->child = node->child;
        node->contacts = std::move(own);
        node->label.resize(m);
        node->child = tail.release();
        break;
      }
      // The whole label matched and some key is left, so the search goes one level down: "anton"
      // at the node "an" continues with "ton".
      if (label_ends) {
        rest.remove_prefix(m);
        if (!node->child) {
          node->child = leaf(rest).release();
          break;
        }
        link = &node->child;
        node = node->child;
        continue;
      }
      // Key and label differ inside the label: the node becomes a branch.
      auto old_part = std::make_unique<ContactNode>();
      // With "anna" stored, inserting "anton" gives m = 2: the node is cut to "an", without
      // contacts of its own, and gets the children "na" and "ton".
      old_part->label = node->label.substr(m);
      auto new_part = leaf(rest.substr(m));
      old_part->contacts = std::move(node->contacts);
      old_part->child = node->child;
      node->contacts.clear();
      node->label.resize(m);
      // The two parts differ in their first characters, as the common prefix ended there, so one
      // of them clearly comes first.
      if (sorts_before(static_cast<unsigned char>(new_part->label[0]),
                       static_cast<unsigned char>(old_part->label[0]))) {
        new_part->sibling = old_part.release();
        node->child = new_part.release();
      } else {
        old_part->sibling = new_part.release();
        node->child = old_part.release();
      }
      break;
    }
    ++contact_count_;
    result = InsertResult::inserted;
    return added;
  } catch (const std::bad_alloc&) {
    result = InsertResult::no_memory;
    return nullptr;
  }
}

// Finds the node whose labels spell exactly this key and records each link followed. On success
// the last step's link points to that node. The node may be a branch without contacts, so callers
// have to check for that.
ContactNode* ContactTree::walk_to(std::string_view key, std::vector<PathStep>& path) const {
  std::string_view rest = key;
  ContactNode* node = &root_;
  ContactNode** link = nullptr;
  ContactNode* owner = nullptr;
  if (rest.empty()) return nullptr;
  for (;;) {
    size_t m = common_prefix(rest, node->label);
    if (m == 0) {
      if (!node->sibling) return nullptr;
      owner = node;
      link = &node->sibling;
      node = node->sibling;
      path.push_back({link, owner});
      continue;
    }
    // A key that ends inside a label is not stored as a key: "an" is not found when there is only
    // a node "anna".
    if (m == rest.size()) return m == node->label.size() ? node : nullptr;
    // No other sibling begins with the same character, so a partial match here rules out the key.
    if (m < node->label.size() || !node->child) return nullptr;
    rest.remove_prefix(m);
    owner = node;
    link = &node->child;
    node = node->child;
    path.push_back({link, owner});
  }
}

ContactNode* ContactTree::find_key(std::string_view key) const {
  std::vector<PathStep> path;
  ContactNode* node = walk_to(key, path);
  return (node && !node->contacts.empty()) ? node : nullptr;
}

// Binary search by exact value, relying on the order insert keeps. A null node is accepted, so the
// result of find_key can be passed straight in.
Contact* ContactTree::find_contact(const ContactNode* node, std::string_view value) {
  if (!node) return nullptr;
  auto at = std::lower_bound(node->contacts.begin(), node->contacts.end(), value,
                             [](const std::unique_ptr<Contact>& c, std::string_view v) {
                               return c->value < v;
                             });
  if (at != node->contacts.end() && (*at)->value == value) return at->get();
  return nullptr;
}

// The node at the end of `path` has just lost its last contact.
void ContactTree::restructure_after_emptying(std::vector<PathStep>& path) {
  PathStep step = path.back();
  ContactNode* node = *step.link;
  // A leaf inside a chain is replaced by its next sibling, so the link before it stays in use and
  // nothing further up needs pruning.
  if (!node->child && node->sibling) {
    *step.link = node->sibling;
    delete node;
    return;
  }
  if (!node->child) {
    *step.link = nullptr;
    delete node;
    path.pop_back();
    // Pruning: the nodes that lost their last link may now be empty leaves
    // without siblings; such nodes only ever appear on this path, so the
    // pass walks it back towards the root.
    while (!path.empty()) {
      ContactNode* up = *path.back().link;
      // Stops at the first node that still holds contacts or leads somewhere. root_ is not at
      // risk, as the first step's link already points past it.
      if (!up->contacts.empty() || up->child || up->sibling) break;
      *path.back().link = nullptr;
      delete up;
      path.pop_back();
    }
    return;
  }
  if (node->child->sibling) return;  // an empty branching node stays
  ContactNode* only = node->child;
  try {
    // The only child absorbs the emptied node: "an" above "na" becomes "anna". If the allocation
    // fails, the child's label is unchanged and the tree is still valid.
    only->label.insert(0, node->label);
  } catch (const std::bad_alloc&) {
    return;  // the emptied node stays in place
  }
  // The merged label starts with the old node's characters, so it can take the same place in the
  // sorted chain.
  only->sibling = node->sibling;
  *step.link = only;
  delete node;
}

// Finds the subtree holding the keys that begin with the search text. With "an" above "na" and
// "ton", searching "ant" returns node "ton"; "ax" is located but has no node; "b" is not located,
// since no top-level label shares its first character.
ContactTree::PrefixLocation ContactTree::locate_prefix(std::string_view search) const {
  PrefixLocation where;
  std::string_view rest = search;
  const ContactNode* node = &root_;
  bool top_level = true;
  for (;;) {
    size_t m = common_prefix(rest, node->label);
    if (m == 0) {
      if (!node->sibling) {
        where.located = !top_level;
        return where;
      }
      node = node->sibling;
      continue;
    }
    where.located = true;
    // The search text may end inside this label; everything below the node then begins with it.
    if (m == rest.size()) {
      where.node = node;
      return where;
    }
    if (m < node->label.size() || !node->child) return where;
    rest.remove_prefix(m);
    node = node->child;
    top_level = false;
  }
}

namespace {

// Writes each node as label(contacts), with its children in brackets. The keys "anna" and "anton"
// give "an(0)[na(1) ton(1)]". Recursion goes down the levels only; siblings are handled by the
// loop.
void draw(const ContactNode* node, std::string& out) {
  bool first = true;
  for (; node; node = node->sibling) {
    if (!first) out += ' ';
    first = false;
    out += node->label;
    out += '(';
    out += std::to_string(node->contacts.size());
    out += ')';
    if (node->child) {
      out += '[';
      draw(node->child, out);
      out += ']';
    }
  }
}

bool check_chain(const ContactTree& tree, const ContactNode* node, std::string& path,
                 int& counted) {
  // Starts below any character value, so the first sibling passes; after that the ranks must
  // strictly rise, which also rules out "A" beside "a" in by_name mode.
  int previous = -1;
  for (; node; node = node->sibling) {
    if (node->label.empty()) return false;
    unsigned char first = static_cast<unsigned char>(node->label[0]);
    int rank = tree.mode() == KeyMode::by_name ? fold_ascii(first) : first;
    if (rank <= previous) return false;
    previous = rank;
    size_t keep = path.size();
    path += node->label;
    for (size_t i = 0; i < node->contacts.size(); ++i) {
      const Contact& c = *node->contacts[i];
      // The labels from the top down to this node must spell the contact's key, with letter case
      // ignored in by_name mode.
      if (tree.common_prefix(c.key, path) != path.size() || c.key.size() != path.size())
        return false;
      if (i > 0 && !(node->contacts[i - 1]->value < c.value)) return false;
      ++counted;
    }
    if (node->contacts.empty() && !node->child && !node->sibling) return false;
    if (node->child && !check_chain(tree, node->child, path, counted)) return false;
    // Takes this label off again, so the next sibling starts from the parent's path.
    path.resize(keep);
  }
  return true;
}

}  // namespace

std::string ContactTree::shape() const {
  std::string out;
  draw(root_.sibling, out);
  return out;
}

bool ContactTree::check_invariants() const {
  std::string path;
  int counted = 0;
  if (!check_chain(*this, root_.sibling, path, counted)) return false;
  // Catches a contact that was added or removed without the counter being adjusted.
  return counted == contact_count_;
}

}  // namespace zept::msgcore
