/*
 * Stores contacts in a prefix tree, where a node's label extends the characters of its ancestors,
 * and finds, adds and removes them by walking that tree. An insert descends from the root_
 * sentinel, whose sibling link holds the top level, and then extends a contact list, hangs on a
 * new leaf or splits a label. An erase runs walk_to, which records the links it followed, then
 * uncount, then restructure_after_emptying; the order matters because the last step deletes nodes
 * that the path points at. Sibling order by first character and the subtree_contacts totals tie
 * the parts together: the edits maintain them, and lookups and listings rely on them.
 */
#include "radix_tree.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace zept::msgcore {

// Bytes are compared as unsigned, so values above 127 sort after ASCII. When one text is a prefix
// of the other the shorter sorts first: "Ann" against "anna" ties on three characters and gives
// -1.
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
  // The size test comes first, so texts of different length are rejected without looking at a
  // character.
  return a.size() == b.size() && compare_folded(a, b) == 0;
}

bool starts_with_folded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equal_folded(text.substr(0, prefix.size()), prefix);
}

Contact::Contact(std::string_view key, std::string_view value, std::string_view description)
    : data_(inline_) {
  assign(key, value, description);
}

Contact::~Contact() {
  if (data_ != inline_) delete[] data_;
}

// Lays the three texts end to end without separators; the accessors recover them from the sizes
// alone. With "Ann", "5551234" and no description, 10 characters go into inline_, with the key at
// offset 0 and the value at offset 3.
void Contact::assign(std::string_view key, std::string_view value, std::string_view description) {
  const size_t old_size = size_t{key_size_} + value_size_ + description_size_;
  std::less<const char*> before;
  // Tells whether a text starts in the current buffer. std::less gives a defined order even for
  // pointers into unrelated arrays, which the plain operator does not promise. During construction
  // the old size is 0, so nothing counts as inside.
  auto inside_me = [&](std::string_view text) {
    return !text.empty() && !before(text.data(), data_) && before(text.data(), data_ + old_size);
  };
  if (inside_me(key) || inside_me(value) || inside_me(description)) {
    // The new texts come from this record's own buffer: copy them first.
    std::string copy;
    copy.append(key).append(value).append(description);
    std::string_view all = copy;
    // The second call sees views into the local copy, which lies outside this record's buffer, so
    // the recursion goes one level deep.
    assign(all.substr(0, key.size()), all.substr(key.size(), value.size()),
           all.substr(key.size() + value.size()));
    return;
  }
  size_t size = key.size() + value.size() + description.size();
  // If this allocation throws, no member has changed yet and the record keeps its old texts.
  char* buffer = size <= kInlineText ? inline_ : new char[size];
  char* at = buffer;
  for (std::string_view part : {key, value, description}) {
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!part.empty()) std::memcpy(at, part.data(), part.size());
    at += part.size();
  }
  // The old heap buffer goes only after the new texts are in place. The inline array is part of
  // the record and must never reach delete[].
  if (data_ != inline_ && data_ != buffer) delete[] data_;
  data_ = buffer;
  key_size_ = static_cast<uint32_t>(key.size());
  value_size_ = static_cast<uint32_t>(value.size());
  description_size_ = static_cast<uint32_t>(description.size());
}

void Contact::set_description(std::string_view description) {
  // key() and value() point into this record's own buffer, so assign takes its copying branch here
  // unless both are empty.
  assign(key(), value(), description);
}

void Contact::respell_key(std::string_view key) {
  // An equal length keeps the offsets of value and description valid; a key of another length is
  // ignored. The tree is not told, so the new spelling must still compare equal to the node's path
  // under the tree's mode.
  if (key.size() == key_size_) std::memcpy(data_, key.data(), key.size());
}

// Frees the contacts of this node only. Child and sibling nodes are left to whoever deletes the
// node, which lets restructure_after_emptying drop a single node and keep its neighbours.
ContactNode::~ContactNode() {
  while (Contact* c = contacts) {
    contacts = c->next;
    delete c;
  }
}

size_t ContactNode::contact_count() const {
  size_t n = 0;
  for (const Contact* c = contacts; c; c = c->next) ++n;
  return n;
}

namespace {

// Frees a whole subtree without recursion: sibling chains can be long.
void free_nodes(ContactNode* first) {
  std::vector<ContactNode*> pending;
  if (first) pending.push_back(first);
  while (!pending.empty()) {
    ContactNode* node = pending.back();
    pending.pop_back();
    // Both links have to be read before the node is deleted. A node enters the list through the
    // single link that points at it, so it is freed once.
    if (node->sibling) pending.push_back(node->sibling);
    if (node->child) pending.push_back(node->child);
    delete node;
  }
}


}  // namespace

ContactTree::~ContactTree() { free_nodes(root_.sibling); }

ContactTree::ContactTree(ContactTree&& other) noexcept
    : mode_(other.mode_), contact_count_(other.contact_count_) {
  // The sentinel is a member and cannot change hands, so only the top-level chain moves. The
  // source is left as an empty tree with its mode unchanged.
  root_.sibling = other.root_.sibling;
  other.root_.sibling = nullptr;
  other.contact_count_ = 0;
}

ContactTree& ContactTree::operator=(ContactTree&& other) noexcept {
  // Without this test a self-move would free the nodes and then adopt the dangling chain.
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

// The result counts characters, not a yes or no: in name mode "Johnny" against "JOan" gives 2. It
// is 0 when either text is empty, which is why walks that start at root_ pass straight on to its
// sibling.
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
    auto contact = std::make_unique<Contact>(key, value, description);
    // The plain pointer is kept for the return value, since the unique_ptr gives up ownership once
    // the contact is linked in.
    Contact* added = contact.get();
    // Hands the contact over to a new leaf, so it can serve only once per insert. The label is
    // copied before release(), so if that copy throws the contact is still owned and gets freed.
    auto leaf = [&](std::string_view label) {
      auto node = std::make_unique<ContactNode>();
      node->label = label;
      node->contacts = contact.release();
      node->subtree_contacts = 1;
      return node;
    };
    // The nodes whose subtree gains the contact (the key passes through them).
    std::vector<ContactNode*> holders;
    // Counts are raised only at the end, through this list, so that a duplicate or a failed
    // allocation met further down leaves no ancestor with a wrong total.
    holders.reserve(16);

    std::string_view rest = key;
    ContactNode** link = nullptr;
    ContactNode* node = &root_;
    const bool fold = mode_ == KeyMode::by_name;
    // Reading rest[0] needs a non-empty rest: the empty key was refused above, and a descent
    // happens only when the label ends before the key does.
    unsigned char want =
        fold ? fold_ascii(static_cast<unsigned char>(rest[0])) : static_cast<unsigned char>(rest[0]);
    for (;;) {
      // A sibling whose first character differs shares nothing with the key.
      size_t m = 0;
      if (node != &root_) {
        unsigned char have = static_cast<unsigned char>(node->label[0]);
        if ((fold ? fold_ascii(have) : have) == want) m = common_prefix(rest, node->label);
      }
      if (m == 0) {
        // Siblings ascend by first character, so the new leaf belongs before the first one that
        // sorts after it. Equal first characters cannot get here, because m would be at least 1.
        // The link is set by then, since the loop has already stepped past root_.
        if (node != &root_ &&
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
      holders.push_back(node);
      if (key_ends && label_ends) {
        // Finds the place among the contacts of the same key, ascending by value. Values are
        // compared byte for byte in both modes, so only an exact repeat counts as a duplicate.
        Contact** link_at = &node->contacts;
        while (*link_at && (*link_at)->value() < value) link_at = &(*link_at)->next;
        if (*link_at && (*link_at)->value() == value) {
          result = InsertResult::duplicate;
          return nullptr;
        }
        contact->next = *link_at;
        *link_at = contact.release();
        break;
      }
      if (key_ends) {
        // The key ends inside the label: the node keeps the first m
        // characters and the new contact; the rest moves one level down.
        auto tail = std::make_unique<ContactNode>();
        // Inserting "Jo" where "John" is stored gives m = 2: the node becomes "Jo" with the new
        // contact, and a child "hn" takes the old contacts, children and count. The substring is
        // copied before the node is altered, as copying may throw.
        tail->label = node->label.substr(m);
        tail->contacts = node->contacts;
        tail->child = node->child;
        tail->subtree_contacts = node->subtree_contacts;
        node->contacts = contact.release();
        node->label.resize(m);
        node->child = tail.release();
        break;
      }
      if (label_ends) {
        rest.remove_prefix(m);
        if (!node->child) {
          node->child = leaf(rest).release();
          break;
        }
        link = &node->child;
        node = node->child;
        want = fold ? fold_ascii(static_cast<unsigned char>(rest[0]))
                    : static_cast<unsigned char>(rest[0]);
        continue;
      }
      // Key and label differ inside the label: the node becomes a branch.
      auto old_part = std::make_unique<ContactNode>();
      old_part->label = node->label.substr(m);
      // The last step here that can fail; from this point on only pointers move and the label
      // shrinks. Inserting "Jan" at a node "Jo" gives m = 1, so the node becomes "J" with the
      // children "an" and "o".
      auto new_part = leaf(rest.substr(m));
      old_part->contacts = node->contacts;
      old_part->child = node->child;
      old_part->subtree_contacts = node->subtree_contacts;
      node->contacts = nullptr;
      node->label.resize(m);
      // The two halves differ in their first character under the mode, because m stopped there, so
      // the order between them is strict.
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
    // A split node is in this list too: it kept its old total, which equals that of the part moved
    // below it, and now gains one for the new contact. New leaves start at 1 and are not listed.
    for (ContactNode* holder : holders) ++holder->subtree_contacts;
    ++contact_count_;
    result = InsertResult::inserted;
    return added;
  } catch (const std::bad_alloc&) {
    result = InsertResult::no_memory;
    return nullptr;
  }
}

// Unlike find_key this records every link followed, sibling steps included, because an erase has
// to rewire them. With "J" above "an" and "o", the key "Jo" yields three steps: root_.sibling, the
// child link of "J" and the sibling link of "an".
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
    // The key is used up here, so it matches only if the label ends too. The node may be a branch
    // without contacts, which the erase functions test for themselves.
    if (m == rest.size()) return m == node->label.size() ? node : nullptr;
    if (m < node->label.size() || !node->child) return nullptr;
    rest.remove_prefix(m);
    owner = node;
    link = &node->child;
    node = node->child;
    path.push_back({link, owner});
  }
}

// A branch without contacts is reported as absent, so with only "Jan" and "John" stored the key
// "J" finds nothing.
ContactNode* ContactTree::find_key(std::string_view key) const {
  if (key.empty()) return nullptr;
  std::string_view rest = key;
  ContactNode* node = root_.sibling;
  const bool fold = mode_ == KeyMode::by_name;
  auto first = [fold](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return fold ? fold_ascii(u) : u;
  };
  while (node) {
    // Siblings differ in their first character: only one can match.
    unsigned char want = first(rest[0]);
    while (node && first(node->label[0]) != want) node = node->sibling;
    if (!node) return nullptr;
    size_t m = common_prefix(rest, node->label);
    if (m == rest.size()) return (m == node->label.size() && node->contacts) ? node : nullptr;
    if (m < node->label.size()) return nullptr;
    rest.remove_prefix(m);
    node = node->child;
  }
  return nullptr;
}

Contact* ContactTree::find_contact(const ContactNode* node, std::string_view value) {
  if (!node) return nullptr;
  for (Contact* c = node->contacts; c; c = c->next) {
    std::string_view v = c->value();
    if (v == value) return c;
    // The list ascends by value, so once a larger value appears the wanted one cannot follow.
    if (value < v) break;
  }
  return nullptr;
}

void ContactTree::uncount(const std::vector<PathStep>& path, ContactNode* node, int removed) {
  node->subtree_contacts -= removed;
  // Only a step through a child link makes its owner an ancestor. Owners of sibling links are
  // neighbours whose totals do not include this node, and root_ is reached only through its
  // sibling link.
  for (const PathStep& step : path)
    if (step.owner && step.link == &step.owner->child) step.owner->subtree_contacts -= removed;
}

// The node at the end of `path` has just lost its last contact.
void ContactTree::restructure_after_emptying(std::vector<PathStep>& path) {
  // The path is never empty here: root_ has an empty label and cannot match, so walk_to takes at
  // least one step before it returns a node.
  PathStep step = path.back();
  ContactNode* node = *step.link;
  // A leaf with a later sibling is simply bypassed. The chain stays non-empty, so nothing above it
  // needs pruning.
  if (!node->child && node->sibling) {
    *step.link = node->sibling;
    node->sibling = nullptr;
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
      // The walk back ends at the first node that still holds a contact, a child or a sibling.
      if (up->contacts || up->child || up->sibling) break;
      *path.back().link = nullptr;
      delete up;
      path.pop_back();
    }
    return;
  }
  if (node->child->sibling) return;  // an empty branching node stays
  ContactNode* only = node->child;
  try {
    // Joins the node with its single child: after "Jo" loses its contact above a lone "hn", the
    // child becomes "John". The label is changed before any link, so a failed allocation leaves
    // the tree consistent.
    only->label.insert(0, node->label);
  } catch (const std::bad_alloc&) {
    return;  // the emptied node stays in place
  }
  // The child takes the node's place in the chain. Its label now begins with the same character,
  // so sibling order holds, and its count needs no change because the emptied node added nothing.
  only->sibling = node->sibling;
  *step.link = only;
  node->child = nullptr;
  node->sibling = nullptr;
  delete node;
}

ContactTree::PrefixLocation ContactTree::locate_prefix(std::string_view search) const {
  PrefixLocation where;
  std::string_view rest = search;
  const ContactNode* node = &root_;
  bool top_level = true;
  for (;;) {
    // An empty search shares no character with any label, so the walk runs off the top level and
    // reports not located.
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
    // The search may end in the middle of a label: with "John" stored, "Jo" returns that node,
    // since everything at or below it begins with the search text.
    if (m == rest.size()) {
      where.node = node;
      return where;
    }
    // Located without a node: the first character exists in the tree, but the text leaves it
    // further down, so no contact can match.
    if (m < node->label.size() || !node->child) return where;
    rest.remove_prefix(m);
    node = node->child;
    top_level = false;
  }
}

namespace {

void draw(const ContactNode* node, std::string& out) {
  bool first = true;
  for (; node; node = node->sibling) {
    if (!first) out += ' ';
    first = false;
    out += node->label;
    out += '(';
    out += std::to_string(node->contact_count());
    out += ')';
    if (node->child) {
      out += '[';
      draw(node->child, out);
      out += ']';
    }
  }
}

// Checks one sibling chain and recurses into children. `path` holds the characters above the chain
// and `counted` runs on over the whole tree, so a node's own total is the difference across its
// visit.
bool check_chain(const ContactTree& tree, const ContactNode* node, std::string& path,
                 int& counted) {
  int previous = -1;
  for (; node; node = node->sibling) {
    if (node->label.empty()) return false;
    unsigned char first = static_cast<unsigned char>(node->label[0]);
    int rank = tree.mode() == KeyMode::by_name ? fold_ascii(first) : first;
    // The comparison is strict, so it also rejects two siblings with the same first character,
    // such as "J" and "j" in name mode. Starting at -1 lets a zero byte pass as the first one.
    if (rank <= previous) return false;
    previous = rank;
    size_t keep = path.size();
    path += node->label;
    const int before_node = counted;
    for (const Contact* c = node->contacts; c; c = c->next) {
      // A contact's key must equal the full path under the mode; in name mode its spelling may
      // differ from the labels.
      if (tree.common_prefix(c->key(), path) != path.size() || c->key().size() != path.size())
        return false;
      if (c->next && !(c->value() < c->next->value())) return false;
      ++counted;
    }
    // An empty leaf is accepted while it still has a sibling, which matches where the pruning in
    // restructure_after_emptying stops.
    if (!node->contacts && !node->child && !node->sibling) return false;
    if (node->child && !check_chain(tree, node->child, path, counted)) return false;
    if (node->subtree_contacts != counted - before_node) return false;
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
  return counted == contact_count_;
}

}  // namespace zept::msgcore
