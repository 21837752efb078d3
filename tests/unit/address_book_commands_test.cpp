// The address-book command handlers: field splitting, the replies of each
// row, and bad input.
#include <gtest/gtest.h>

#include "address_book_commands.h"
#include "gui_fields.h"
#include "address_book_test_root.h"

using namespace zept::msgcore;
namespace root = zept::msgcore::test_root;

// Each successful call moves the view past one delimiter and puts the text before it into the
// field. When no delimiter is left the call fails, clears the field and leaves the view alone, so
// the final "x" can still be read by the caller.
TEST(NextField, TakesFieldsAndLeavesTheRest) {
  std::string field = "old";
  std::string_view text = "get-sms phone_book 1^|^^|^x";
  EXPECT_TRUE(next_field(text, " ", field));
  EXPECT_EQ(field, "get-sms");
  EXPECT_TRUE(next_field(text, " ", field));
  EXPECT_EQ(field, "phone_book");
  EXPECT_TRUE(next_field(text, "^|^", field));
  EXPECT_EQ(field, "1");
  EXPECT_TRUE(next_field(text, "^|^", field));  // empty and found
  EXPECT_EQ(field, "");
  EXPECT_FALSE(next_field(text, "^|^", field));
  EXPECT_EQ(field, "");
  EXPECT_EQ(text, "x");
}

TEST(AddressBookCommandTable, MapsEveryRow) {
  int rows = 0;
  for (const AddressBookCommand& c : address_book_commands()) {
    EXPECT_NE(c.handler, nullptr);
    ++rows;
  }
  // The number is fixed so that a row added to or dropped from the table shows up here.
  EXPECT_EQ(rows, 14);
}

// The fields are name, number and description, followed by group names. Later replies depend on
// contacts stored by earlier lines, so the order of the calls matters.
TEST_F(AddressBookTest, AddPhoneBookRepliesAndGroups) {
  add_groups("team^|^");
  EXPECT_EQ(add_phone_book("Ann^|^0171^|^note^|^team^|^^|^"), "SUCCESS");
  EXPECT_EQ(book().groups().find("team")->member_count(), 1);
  // Names match without regard to letter case, so ANN with 0171 is the same contact as Ann with
  // 0171. The different description does not make it a new one.
  EXPECT_EQ(add_phone_book("ANN^|^0171^|^x^|^"), "ERROR:Duplicates exits already");
  EXPECT_EQ(add_phone_book("Bob^|^2^|^^|^nosuch^|^"), "ERROR:Group name doesnot exist");
  EXPECT_NE(book().find("Bob", "2"), nullptr);  // the contact stays
  // Calling a handler directly bypasses dispatch, so the status must be put back by hand.
  // Otherwise the next reply could be the group error left by Bob.
  begin_gui_command();
  EXPECT_EQ(add_phone_book("Cid^|^3^|^"), "Invalid String to Parse");  // no description
  EXPECT_EQ(add_phone_book("Cid^|^" + std::string(50, '3') + "^|^^|^"),
            "ERROR:Name or number longer than 49 characters");
  EXPECT_EQ(add_phone_book("^|^3^|^^|^"), "ERROR:Name and number must not be empty");
  // Ann and Bob. Bob counts although his group was unknown, and the refused commands added
  // nothing.
  EXPECT_EQ(book().contact_count(), 2);
}

// Pairs are deleted from left to right: a is gone before x with 9 fails, and c is not reached.
// Nothing is rolled back, so the second command names only b and c.
TEST_F(AddressBookTest, DelPhoneBookStopsAtTheFirstFailure) {
  add_phone_book("a^|^1^|^^|^");
  add_phone_book("b^|^2^|^^|^");
  add_phone_book("c^|^3^|^^|^");
  EXPECT_EQ(del_phone_book("a^|^1^|^x^|^9^|^c^|^3^|^"), "ERROR:Element Not Found");
  EXPECT_EQ(book().find("a", "1"), nullptr);
  EXPECT_NE(book().find("c", "3"), nullptr);
  EXPECT_EQ(del_phone_book("b^|^2^|^c^|^3^|^"), "SUCCESS");
  EXPECT_EQ(book().contact_count(), 0);
  begin_gui_command();
  EXPECT_EQ(del_phone_book(""), "Invalid String to Parse");
}

// The command carries the old name and number, then the new name, number and description. Each
// step works on the contact as the step before left it: Ann with 1, Anne with 11, then ANNE with
// 11.
TEST_F(AddressBookTest, EditPhoneBook) {
  add_phone_book("Ann^|^1^|^old^|^");
  add_phone_book("Bob^|^2^|^^|^");
  add_groups("g^|^Ann^|^1^|^");
  // Description only.
  EXPECT_EQ(edit_phone_book("Ann^|^1^|^Ann^|^1^|^new^|^"), "SUCCESS");
  EXPECT_EQ(book().find("Ann", "1")->description(), "new");
  EXPECT_EQ(edit_phone_book("Zed^|^1^|^Zed^|^1^|^x^|^"), "ERROR:Edit Failed");
  // A new number: the groups follow the contact.
  EXPECT_EQ(edit_phone_book("Ann^|^1^|^Anne^|^11^|^moved^|^"), "SUCCESS");
  EXPECT_EQ(book().find("Ann", "1"), nullptr);
  Contact* moved = book().find("Anne", "11");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->description(), "moved");
  // Groups hold pointers to contacts, so the comparison is with the contact found under the new
  // key. A pointer to the replaced contact would fail here.
  EXPECT_EQ(book().groups().find("g")->members, std::vector<Contact*>{moved});
  // Only the letter case of the name changes.
  EXPECT_EQ(edit_phone_book("Anne^|^11^|^ANNE^|^11^|^moved^|^"), "SUCCESS");
  // The lookup ignores letter case, so only the stored key can show that the new spelling was
  // taken over.
  EXPECT_EQ(book().find("anne", "11")->key(), "ANNE");
  // Failures are reported as failures and change nothing.
  EXPECT_EQ(edit_phone_book("ANNE^|^99^|^X^|^1^|^^|^"), "ERROR:Edit Failed");
  EXPECT_EQ(edit_phone_book("Nobody^|^1^|^X^|^1^|^^|^"), "ERROR:Edit Failed");
  EXPECT_EQ(edit_phone_book("ANNE^|^11^|^Bob^|^2^|^^|^"), "ERROR:Edit Failed");
  EXPECT_EQ(edit_phone_book("ANNE^|^11^|^X^|^" + std::string(50, '1') + "^|^^|^"),
            "ERROR:Name or number longer than 49 characters");
  // The description field is missing here, which gives a plain ERROR. An empty description would
  // still need its own delimiter.
  EXPECT_EQ(edit_phone_book("ANNE^|^11^|^X^|^1^|^"), "ERROR");
  EXPECT_EQ(book().contact_count(), 2);
  EXPECT_NE(book().find("ANNE", "11"), nullptr);
}

// The book is filled to its limit first. An edit that needed a free place for the new contact
// would be refused, although the total stays the same.
TEST_F(AddressBookTest, EditAtTheLimitDoesNotCountTheReplacedContact) {
  for (int i = 0; i < kMaxContacts; ++i)
    ASSERT_NE(book().ab_insert("c" + std::to_string(i), std::to_string(i), ""), nullptr);
  EXPECT_EQ(edit_phone_book("c5^|^5^|^renamed^|^5^|^^|^"), "SUCCESS");
  EXPECT_EQ(book().contact_count(), kMaxContacts);
}

// With one field, get_phone_book reads a start position; with two, a search text and a start. That
// is why "^|^" asks for the first page, while "^|^1^|^" is a search for nothing. 99999999999 is
// made of digits only but does not fit a 32-bit int.
TEST_F(AddressBookTest, BadStartsAndMissingFields) {
  add_phone_book("Ann^|^1^|^^|^");
  struct Case {
    std::string (*handler)(std::string_view);
    std::string fields, reply;
  } cases[] = {
      {get_phone_book, "x1^|^", "ERROR:Invalid start position"},
      {get_phone_book, "-1^|^", "ERROR:Invalid start position"},
      {get_phone_book, "99999999999^|^", "ERROR:Invalid start position"},
      {get_phone_book, "Ann^|^two^|^", "ERROR:Invalid start position"},
      {get_phone_book, "", "Invalid String to Parse"},
      {get_phone_book, "^|^", "/var/run/RESPONSE_FILE"},  // an empty start is the first page
      {get_phone_book, "^|^1^|^", "ERROR"},  // an empty search locates nothing
      {get_phone_number, "", "ERROR"},
      {get_phone_number, "2^|^", "ERROR"},
      {get_phone_number, "1^|^", "/var/run/RESPONSE_FILE"},
      {get_group, "", "Invalid String to Parse"},
      {get_group, "g^|^x^|^", "ERROR:Invalid start position"},
      {edit_groups, "only^|^", "Invalid String to Parse"},
      {sort_address_book, "", "ERROR"},
      {sort_address_book, "abc^|^", "ERROR"},
      {add_groups, "", "Invalid String to Parse"},
  };
  for (const Case& c : cases) {
    // Some expected replies are the default status text, so an error from the previous case must
    // not remain.
    begin_gui_command();
    EXPECT_EQ(c.handler(c.fields), c.reply) << c.fields;
  }
  // Ann is still the only contact, so none of the bad commands changed the store.
  EXPECT_EQ(book().contact_count(), 1);
}

// The lookup takes the whole number: Cid's 0172 shares three digits with 0171 and is left out.
// These lines carry neither the length in front nor the total that page listings have.
TEST_F(AddressBookTest, PhoneNumberLookupWritesLines) {
  add_phone_book("Ann^|^0171^|^a^|^");
  add_phone_book("Bob^|^0171^|^b^|^");
  add_phone_book("Cid^|^0172^|^c^|^");
  ASSERT_EQ(get_phone_number("0171^|^"), "/var/run/RESPONSE_FILE");
  EXPECT_EQ(root::read("/var/run/RESPONSE_FILE"), "Ann^|^0171^|^a^|^\nBob^|^0171^|^b^|^\n");
}

TEST_F(AddressBookTest, ResponseFileThatCannotBeWrittenRepliesError) {
  // Without the directory the response file cannot be created, so the handlers must not answer
  // with its path.
  std::filesystem::remove_all(root::host("/var/run"));
  EXPECT_EQ(get_phone_book("1^|^"), "ERROR");
  EXPECT_EQ(get_groups("1^|^"), "ERROR");
}

// The count is both returned and left in the status. Without a field there is no reply at all,
// which differs from an empty one.
TEST_F(AddressBookTest, TotalEntriesLeavesTheCountInTheStatus) {
  add_phone_book("Ann^|^1^|^^|^");
  EXPECT_EQ(get_total_entries("phone_book^|^"), "1");
  EXPECT_EQ(store_status(), "1");
  EXPECT_EQ(get_total_entries(""), std::nullopt);
}
