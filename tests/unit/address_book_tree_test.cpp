// The prefix tree: node shapes, ordering in both key modes, splits and
// merges, and a random run checked against a sorted reference.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "radix_tree.h"

using namespace zept::msgcore;

namespace {

// Checks the insert outcome and the tree's invariants after every single change, so a broken split
// is reported at the insert that caused it. The contact is handed back because callers also check
// that a duplicate yields null.
Contact* add(ContactTree& tree, std::string_view key, std::string_view value,
             ContactTree::InsertResult expected = ContactTree::InsertResult::inserted) {
  ContactTree::InsertResult result;
  Contact* contact = tree.insert(key, value, "", result);
  EXPECT_EQ(result, expected) << key << " " << value;
  EXPECT_TRUE(tree.check_invariants()) << tree.shape();
  return contact;
}

// Returns the erase result without judging it, since callers expect both outcomes. The invariants
// are checked even when nothing was removed: a refused erase must leave the tree sound too.
bool remove(ContactTree& tree, std::string_view key, std::string_view value) {
  bool removed = tree.erase(key, value, [](Contact*) {});
  EXPECT_TRUE(tree.check_invariants()) << tree.shape();
  return removed;
}

std::vector<std::string> keys_in_order(const ContactTree& tree) {
  std::vector<std::string> keys;
  tree.traverse([&](const Contact& c) {
    keys.push_back(std::string(c.key()) + "=" + std::string(c.value()));
    return true;
  });
  return keys;
}

}  // namespace

// A shape reads label(contacts)[children], with the children in sorted order. A count of 0 marks a
// node that exists only as a branching point and holds no contact.
TEST(ContactTree, JoJohnJoanShapesAndOrder) {
  ContactTree tree;
  add(tree, "John", "1");
  EXPECT_EQ(tree.shape(), "John(1)");
  add(tree, "Jo", "2");  // the key ends inside the label: split
  EXPECT_EQ(tree.shape(), "Jo(1)[hn(1)]");
  add(tree, "Joan", "3");
  EXPECT_EQ(tree.shape(), "Jo(1)[an(1) hn(1)]");
  EXPECT_EQ(keys_in_order(tree), (std::vector<std::string>{"Jo=2", "Joan=3", "John=1"}));
  add(tree, "Johnny", "4");  // the label ends, the key goes on: a child
  EXPECT_EQ(tree.shape(), "Jo(1)[an(1) hn(1)[ny(1)]]");
  add(tree, "Jim", "5");  // differs inside the label: a branch
  // "Jim" and the label "Jo" share only "J", so a contactless J(0) goes on top. The old node keeps
  // its contact and its whole subtree, with its label cut down to "o".
  EXPECT_EQ(tree.shape(), "J(0)[im(1) o(1)[an(1) hn(1)[ny(1)]]]");
}

// In name mode a contact is identified by folded key plus value. "JOHN"/"2" and "john"/"1"
// therefore share a node as two contacts, while "John"/"1" is a duplicate of the second despite
// its new spelling.
TEST(ContactTree, NameModeFoldsCaseAndKeepsSpelling) {
  ContactTree tree(KeyMode::by_name);
  add(tree, "JOHN", "2");
  add(tree, "john", "1");
  EXPECT_EQ(tree.shape(), "JOHN(2)");  // one node, the first spelling kept
  // Within one node the value decides the order: "1" comes before "2" although it was added later.
  EXPECT_EQ(keys_in_order(tree), (std::vector<std::string>{"john=1", "JOHN=2"}));
  EXPECT_EQ(add(tree, "john", "1", ContactTree::InsertResult::duplicate), nullptr);
  EXPECT_EQ(add(tree, "John", "1", ContactTree::InsertResult::duplicate), nullptr);
  EXPECT_NE(tree.find_key("jOhN"), nullptr);
  add(tree, "Banana", "3");
  add(tree, "apple", "4");
  // Plain byte order would put "Banana" first, because upper-case letters sort below lower-case
  // ones.
  EXPECT_EQ(keys_in_order(tree).front(), "apple=4");
  EXPECT_EQ(keys_in_order(tree)[1], "Banana=3");
}

TEST(ContactTree, NumberModeComparesBytes) {
  ContactTree tree(KeyMode::by_number);
  add(tree, "a1", "x");
  add(tree, "B1", "y");
  // The literal is in two pieces because a hex escape takes every hex digit that follows, so
  // "\xe91" would not be two bytes.
  add(tree, "\xe9" "1", "z");  // bytes above 127 sort last
  add(tree, "A1", "w");
  EXPECT_EQ(keys_in_order(tree),
            (std::vector<std::string>{"A1=w", "B1=y", "a1=x", "\xe9" "1=z"}));
  EXPECT_EQ(tree.find_key("b1"), nullptr);
  // Same number, names that differ only in case: two contacts.
  add(tree, "555", "john");
  add(tree, "555", "JOHN");
  EXPECT_EQ(tree.find_key("555")->contact_count(), 2u);
}

TEST(ContactTree, DeletesMergeAndPrune) {
  ContactTree tree;
  add(tree, "John", "1");
  add(tree, "Jo", "2");
  ASSERT_EQ(tree.shape(), "Jo(1)[hn(1)]");
  // "Jo" loses its only contact and has a single child, so the labels "Jo" and "hn" are joined
  // back into "John".
  EXPECT_TRUE(remove(tree, "Jo", "2"));  // one child left: merged
  EXPECT_EQ(tree.shape(), "John(1)");
  EXPECT_NE(tree.find_key("John"), nullptr);
  EXPECT_EQ(tree.find_key("Jo"), nullptr);

  EXPECT_FALSE(remove(tree, "Jox", "1"));  // matches the node only partly
  // The key exists but the value does not: erase needs both to match.
  EXPECT_FALSE(remove(tree, "John", "9"));
  EXPECT_EQ(tree.contact_count(), 1);

  add(tree, "Jim", "3");
  add(tree, "Joan", "4");
  ASSERT_EQ(tree.shape(), "J(0)[im(1) o(0)[an(1) hn(1)]]");
  // o(0) is left with the single child hn, yet the two stay separate nodes. The merge seen above
  // happened when the parent lost its own contact, not when a child was removed.
  EXPECT_TRUE(remove(tree, "Joan", "4"));  // leaf with a sibling: replaced by it
  EXPECT_EQ(tree.shape(), "J(0)[im(1) o(0)[hn(1)]]");
  // Removing hn leaves o(0) with neither contacts nor children, so it goes as well. J(0) stays
  // because im still hangs below it.
  EXPECT_TRUE(remove(tree, "John", "1"));  // last leaf: empty parents pruned
  EXPECT_EQ(tree.shape(), "J(0)[im(1)]");
  EXPECT_TRUE(remove(tree, "Jim", "3"));
  EXPECT_EQ(tree.shape(), "");
  EXPECT_EQ(tree.contact_count(), 0);
}

// The callback runs once for each removed contact, so the count shows that both spellings were
// handed over. The emptied "Ann" node then merges with its child "a" into "Anna".
TEST(ContactTree, EraseKeyRemovesEveryContactOfTheKey) {
  ContactTree tree;
  add(tree, "Ann", "1");
  add(tree, "ANN", "2");
  add(tree, "Anna", "3");
  int freed = 0;
  EXPECT_TRUE(tree.erase_key("ann", [&](Contact*) { ++freed; }));
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(tree.shape(), "Anna(1)");
  EXPECT_FALSE(tree.erase_key("ann", [](Contact*) {}));
  EXPECT_TRUE(tree.check_invariants());
}

// The tree here is J(0)[im ohn]. The result separates two questions: located says whether at least
// the start of the prefix matched, and node is set only when the whole prefix was found. "jo" ends
// inside the label "ohn" and gives that node; "Jox" leaves it at the x and gives null.
TEST(ContactTree, PrefixLocation) {
  ContactTree tree;
  add(tree, "John", "1");
  add(tree, "Jim", "2");
  EXPECT_FALSE(tree.locate_prefix("x").located);
  EXPECT_FALSE(tree.locate_prefix("").located);
  auto jo = tree.locate_prefix("jo");
  EXPECT_TRUE(jo.located);
  ASSERT_NE(jo.node, nullptr);
  EXPECT_EQ(jo.node->label, "ohn");
  auto jox = tree.locate_prefix("Jox");
  EXPECT_TRUE(jox.located);
  EXPECT_EQ(jox.node, nullptr);
  EXPECT_EQ(tree.locate_prefix("Johnny").node, nullptr);
}

// Random inserts and deletes in both modes, checked against a sorted
// reference of folded (name mode) or plain keys.
TEST(ContactTree, RandomOperationsMatchASortedReference) {
  for (KeyMode mode : {KeyMode::by_name, KeyMode::by_number}) {
    ContactTree tree(mode);
    auto fold = [&](std::string s) {
      if (mode == KeyMode::by_name)
        for (char& c : s) c = static_cast<char>(fold_ascii(static_cast<unsigned char>(c)));
      return s;
    };
    // The set sorts by folded key and then by value, the order the tree has to produce.
    std::set<std::pair<std::string, std::string>> reference;  // (folded key, value)
    // Keeps the key as it was spelled by the insert that succeeded. A refused duplicate must not
    // change it, while an erase followed by a new insert does.
    std::map<std::pair<std::string, std::string>, std::string> spelling;
    // The fixed seed repeats the same steps on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    // Six letters in two cases and at most five per word make shared prefixes, case clashes and
    // duplicates frequent. The modulus 6 leaves out the terminating zero of the array.
    const char alphabet[] = "abAB01";
    auto word = [&] {
      std::string s;
      int length = 1 + static_cast<int>(random() % 5);
      for (int i = 0; i < length; ++i) s += alphabet[random() % 6];
      return s;
    };
    for (int step = 0; step < 4000; ++step) {
      std::string key = word(), value = std::to_string(random() % 3);
      auto id = std::make_pair(fold(key), value);
      // Two steps in three insert, so the tree grows while still being pruned often.
      if (random() % 3) {
        ContactTree::InsertResult result;
        Contact* c = tree.insert(key, value, "", result);
        ASSERT_EQ(c != nullptr, !reference.count(id));
        if (c) {
          reference.insert(id);
          spelling[id] = key;
        }
      } else {
        bool removed = tree.erase(key, value, [](Contact*) {});
        ASSERT_EQ(removed, reference.count(id) == 1) << key;
        reference.erase(id);
      }
      ASSERT_TRUE(tree.check_invariants()) << tree.shape();
    }
    std::vector<std::string> expected;
    for (const auto& id : reference) expected.push_back(spelling[id] + "=" + id.second);
    EXPECT_EQ(keys_in_order(tree), expected);
    EXPECT_EQ(tree.contact_count(), static_cast<int>(reference.size()));
  }
}
