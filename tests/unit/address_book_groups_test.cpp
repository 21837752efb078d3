// Groups through their GUI commands: order, limits, members, listings.
#include <gtest/gtest.h>

#include "address_book_commands.h"
#include "gui_fields.h"
#include "address_book_test_root.h"

using namespace zept::msgcore;
namespace root = zept::msgcore::test_root;

namespace {

// Gives the names as stored, without sorting, so the tests see the order the book itself keeps.
std::vector<std::string> group_names(const AddressBook& book) {
  std::vector<std::string> names;
  for (const auto& g : book.groups().groups()) names.push_back(g->name);
  return names;
}

// Lists members as key/value in the order the group holds them. The group must exist, because the
// result of the lookup is used without a check.
std::vector<std::string> members(AddressBook& book, const std::string& group) {
  std::vector<std::string> out;
  for (const Contact* c : book.groups().find(group)->members) out.push_back(std::string(c->key()) + "/" + std::string(c->value()));
  return out;
}

}  // namespace

// The names are added out of order on purpose. Plain byte order would put Beta and Zeta before
// alpha, since capitals come first there.
TEST_F(AddressBookTest, GroupsStayInCaseInsensitiveNameOrder) {
  EXPECT_EQ(add_groups("Zeta^|^"), "SUCCESS");
  EXPECT_EQ(add_groups("alpha^|^"), "SUCCESS");
  EXPECT_EQ(add_groups("Beta^|^"), "SUCCESS");
  EXPECT_EQ(group_names(book()), (std::vector<std::string>{"alpha", "Beta", "Zeta"}));
  EXPECT_EQ(add_groups("BETA^|^"), "ERROR:Group Already exists with the name");
  EXPECT_EQ(add_groups("^|^"), "ERROR:Group name is empty");
  EXPECT_EQ(add_groups(std::string(50, 'g') + "^|^"), "ERROR:Group name longer than 49 characters");
  // The three refused names, a duplicate, an empty one and one of 50 characters, leave the count
  // unchanged.
  EXPECT_EQ(book().groups().group_count(), 3);
}

// Counting from 100 gives every name the same length, so group100 to group149 are created in their
// sorted order.
TEST_F(AddressBookTest, FiftyGroupsLimitAndRenameStillWorks) {
  for (int i = 0; i < kMaxGroups; ++i)
    ASSERT_EQ(add_groups("group" + std::to_string(100 + i) + "^|^"), "SUCCESS");
  // A known text is put into the status so that the limit error below cannot be left over from an
  // earlier call.
  store_status() = "Invalid String to Parse";
  EXPECT_EQ(add_groups("one more^|^"), "ERROR:Maximum of 50 groups has reached");
  // A rename needs no free place, so it works in a full list. It also moves the group: "renamed"
  // sorts after group149 and becomes the last one.
  EXPECT_EQ(edit_groups("group100^|^renamed^|^"), "SUCCESS");
  EXPECT_EQ(book().groups().group_count(), kMaxGroups);
  EXPECT_EQ(group_names(book()).back(), "renamed");
  EXPECT_EQ(edit_groups("missing^|^x^|^"), "ERROR:Group Doesnot Exist");
}

// The new name B collides with b because letter case is ignored. The refusal must come before
// anything is taken from group a, whose member is checked next.
TEST_F(AddressBookTest, RenameToAnExistingNameKeepsTheGroup) {
  add_phone_book("Ann^|^1^|^^|^");
  add_groups("a^|^Ann^|^1^|^");
  add_groups("b^|^");
  EXPECT_EQ(edit_groups("a^|^B^|^"), "ERROR:Group Already exists with the name");
  EXPECT_EQ(members(book(), "a"), std::vector<std::string>{"Ann/1"});
  EXPECT_EQ(edit_groups("a^|^c^|^"), "SUCCESS");
  EXPECT_EQ(members(book(), "c"), std::vector<std::string>{"Ann/1"});
  EXPECT_EQ(book().groups().find("a"), nullptr);
}

// Members are ordered by key without regard to letter case, then by value, which puts anna/0
// before Anna/1. The pair nobody and 9 matches no contact and is passed over without failing the
// command.
TEST_F(AddressBookTest, MembersStayOrderedAndUnique) {
  for (const char* c : {"carl^|^3^|^^|^", "Anna^|^1^|^^|^", "anna^|^0^|^^|^", "Bert^|^2^|^^|^"})
    ASSERT_EQ(add_phone_book(c), "SUCCESS");
  ASSERT_EQ(add_groups("team^|^carl^|^3^|^Bert^|^2^|^nobody^|^9^|^anna^|^0^|^Anna^|^1^|^"),
            "SUCCESS");
  EXPECT_EQ(members(book(), "team"),
            (std::vector<std::string>{"anna/0", "Anna/1", "Bert/2", "carl/3"}));
  // The two ways of adding a member use different texts: this one has two blanks after "in", the
  // by-name form below has one. The comparison is exact, so both must stay as they are.
  EXPECT_EQ(add_group("team^|^Bert^|^2^|^"), "ERROR:Contact is already in  the group");
  EXPECT_EQ(book().groups().find("team")->member_count(), 4);
  // The by-name form, used when a contact is added with its groups.
  ASSERT_EQ(add_groups("other^|^"), "SUCCESS");
  // The result is 1 when the member was added and 0 when it was already there. The reason is in
  // the status passed in.
  EXPECT_EQ(book().groups().group_add_member("other", book().find("Bert", "2"), store_status()), 1);
  EXPECT_EQ(book().groups().group_add_member("other", book().find("Bert", "2"), store_status()), 0);
  EXPECT_EQ(store_status(), "ERROR:Contact is already in the group");
}

// The replies tell the failures apart: a known name with a wrong number, an unknown name, an
// unknown group, and a command without a contact. Each has its own text.
TEST_F(AddressBookTest, AddGroupCommandTexts) {
  add_phone_book("Ann^|^1^|^^|^");
  add_groups("team^|^");
  EXPECT_EQ(add_group("team^|^Ann^|^2^|^"), "ERROR");  // the key has no such number
  EXPECT_EQ(add_group("team^|^Nobody^|^2^|^"), "ERROR:Key Not Found");
  EXPECT_EQ(add_group("team^|^Ann^|^1^|^"), "SUCCESS");
  EXPECT_EQ(add_group("nope^|^Ann^|^1^|^"), "ERROR:Group name doesnot exist");
  EXPECT_EQ(add_group("nope^|^"), "ERROR:Search is Insucessfull");
  begin_gui_command();
  EXPECT_EQ(add_group(""), "Invalid String to Parse");
}

// The field [null] stands for every contact in the book. Members come out in traversal order,
// which ignores letter case, and not in the order they were added.
TEST_F(AddressBookTest, NullAddsEveryContactInTraversalOrder) {
  for (const char* c : {"Zoe^|^1^|^^|^", "adam^|^2^|^^|^", "Bea^|^3^|^^|^"}) add_phone_book(c);
  EXPECT_EQ(add_groups("all^|^[null]^|^"), "SUCCESS");
  EXPECT_EQ(members(book(), "all"), (std::vector<std::string>{"adam/2", "Bea/3", "Zoe/1"}));
}

// Groups hold pointers, so deleting a contact has to take it out of each group it belongs to. The
// groups stay, and g2 is left with no members.
TEST_F(AddressBookTest, DeletingAContactLeavesEveryGroup) {
  add_phone_book("Ann^|^1^|^^|^");
  add_phone_book("Bob^|^2^|^^|^");
  add_groups("g1^|^Ann^|^1^|^Bob^|^2^|^");
  add_groups("g2^|^Ann^|^1^|^");
  EXPECT_EQ(del_phone_book("Ann^|^1^|^"), "SUCCESS");
  EXPECT_EQ(members(book(), "g1"), std::vector<std::string>{"Bob/2"});
  EXPECT_EQ(book().groups().find("g2")->member_count(), 0);
  EXPECT_EQ(del_phone_book("Ann^|^1^|^"), "ERROR:Element Not Found");
}

// In number mode the key is 555 and the names are values, whose letter case counts, so john and
// JOHN are two contacts. Removal from a group must therefore compare the exact contact and not a
// case-blind name.
TEST_F(AddressBookTest, ForgettingAContactRemovesOnlyThatContact) {
  ASSERT_EQ(sort_address_book("1^|^"), "SUCCESS");
  add_phone_book("john^|^555^|^^|^");
  add_phone_book("JOHN^|^555^|^^|^");
  add_groups("g^|^john^|^555^|^JOHN^|^555^|^");
  ASSERT_EQ(book().groups().find("g")->member_count(), 2);
  EXPECT_EQ(del_phone_book("john^|^555^|^"), "SUCCESS");
  EXPECT_EQ(members(book(), "g"), std::vector<std::string>{"555/JOHN"});
  ASSERT_EQ(save_address_book("^|^"), "SUCCESS");
  // The saved record holds the key, the value, an empty description and the membership "1,", the
  // position of group g.
  EXPECT_EQ(root::read("/var/AddressBook/Address_Book"), "555^|^JOHN^|^^|^1,^|^\n");
}

TEST_F(AddressBookTest, DelGroupAndDelGroupsTexts) {
  add_phone_book("Ann^|^1^|^^|^");
  add_groups("g1^|^Ann^|^1^|^");
  add_groups("g2^|^");
  EXPECT_EQ(del_group(""), "ERROR");
  EXPECT_EQ(del_group("nope^|^Ann^|^1^|^"), "ERROR:Search is Insucessfull");
  EXPECT_EQ(del_group("g1^|^Ann^|^1^|^"), "SUCCESS");
  EXPECT_EQ(book().groups().find("g1")->member_count(), 0);
  // Removing a member that is already gone still replies SUCCESS, so only the status tells the two
  // calls apart.
  EXPECT_EQ(del_group("g1^|^Ann^|^1^|^"), "SUCCESS");
  EXPECT_EQ(store_status(), "ERROR:Key is not Present");
  // G2 finds g2 because group names ignore letter case. The count below, and not the reply, shows
  // that both groups were deleted.
  EXPECT_EQ(del_groups("g1^|^G2^|^"), "ERROR");
  EXPECT_EQ(book().groups().group_count(), 0);
  EXPECT_EQ(del_groups("g1^|^"), "ERROR");
  EXPECT_EQ(store_status(), "ERROR:No elements are there in group");
}

// The names g101 to g125 sort in the order they are created, so a start position can be checked by
// the first name on the page.
TEST_F(AddressBookTest, GroupListingPages) {
  for (int i = 1; i <= 25; ++i) add_groups("g" + std::to_string(100 + i) + "^|^");
  // Runs one listing and returns the response file. Each call overwrites that file, so its text is
  // copied before the next one.
  auto listed = [&](const std::string& fields) {
    EXPECT_EQ(get_groups(fields), "/var/run/RESPONSE_FILE");
    return root::read("/var/run/RESPONSE_FILE");
  };
  std::string first = listed("1^|^");
  EXPECT_EQ(first.substr(0, 5), "g101\n");
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 11);  // ten names and the total
  // MAX_ELEMENTS=25 with its line end is 16 characters, which makes this the last line of the
  // page.
  EXPECT_EQ(first.substr(first.size() - 16), "MAX_ELEMENTS=25\n");
  // A page starting at 1 holds ten names, but one starting at 10 holds eleven, from g110 to g120,
  // and then the total.
  std::string tenth = listed("10^|^");
  EXPECT_EQ(tenth.substr(0, 5), "g110\n");
  EXPECT_EQ(std::count(tenth.begin(), tenth.end(), '\n'), 12);  // 10 to 20
  EXPECT_EQ(listed(""), first);
  EXPECT_EQ(get_groups("abc^|^"), "ERROR:Invalid start position");
}

TEST_F(AddressBookTest, MemberListingPages) {
  for (int i = 0; i < 12; ++i)
    add_phone_book("m" + std::to_string(10 + i) + "^|^" + std::to_string(i) + "^|^d^|^");
  add_groups("all^|^[null]^|^");
  // Twelve members from position 11 leave m20 and m21. The leading 18 counts what follows it in
  // the record: four delimiters of 3 characters, plus 3 for the name, 2 for the number and 1 for
  // the description.
  ASSERT_EQ(get_group("all^|^11^|^"), "/var/run/RESPONSE_FILE");
  EXPECT_EQ(root::read("/var/run/RESPONSE_FILE"),
            "18^|^m20^|^10^|^d^|^18^|^m21^|^11^|^d^|^18^|^MAX_ELEMENTS=12");
  // An unknown group replies SUCCESS instead of the file path, yet the file is still written with
  // a total of 0.
  EXPECT_EQ(get_group("none^|^1^|^"), "SUCCESS");
  EXPECT_EQ(root::read("/var/run/RESPONSE_FILE"), "17^|^MAX_ELEMENTS=0");
  EXPECT_EQ(get_total_entries("groups^|^"), "1");
  EXPECT_EQ(get_total_entries("phone_book^|^"), "12");
  EXPECT_EQ(get_total_entries("trigger^|^"), std::nullopt);
}

// These calls take only a name, which can stand for several contacts: Ann with 2 and ANN with 1
// share a key.
TEST_F(AddressBookTest, KeyLevelOperationsForTriggerActions) {
  add_phone_book("Ann^|^2^|^^|^");
  add_phone_book("ANN^|^1^|^^|^");
  add_phone_book("Bob^|^3^|^^|^");
  add_groups("g^|^");
  // The first contact of the key is the one with the smallest value.
  EXPECT_EQ(book().groups().group_add_key("g", "ann", book().tree(), store_status()), 1);
  EXPECT_EQ(members(book(), "g"), std::vector<std::string>{"ANN/1"});
  // An unknown key gives -1, which keeps it apart from the 0 for a contact that is already a
  // member.
  EXPECT_EQ(book().groups().group_add_key("g", "nobody", book().tree(), store_status()), -1);
  book().groups().group_add_member("g", book().find("Ann", "2"), store_status());
  std::string lines;
  EXPECT_EQ(book().ab_list_by_name("aNn", lines), 2);
  EXPECT_EQ(lines, "ANN^|^1^|^^|^\nAnn^|^2^|^^|^\n");
  // One call removes both contacts of the key and takes them out of the group. It returns 1 for
  // the key, not the number of contacts, and 0 when the key is gone.
  EXPECT_EQ(book().ab_delete_key("ANN"), 1);
  EXPECT_EQ(book().contact_count(), 1);
  EXPECT_EQ(book().groups().find("g")->member_count(), 0);
  EXPECT_EQ(book().ab_delete_key("ANN"), 0);
  EXPECT_EQ(store_status(), "ERROR:Element Not Found");
}
