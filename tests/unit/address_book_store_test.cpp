// The store: limits, listings, save and load, the key-mode switch and the
// start-up restore with damaged files.
#include <gtest/gtest.h>

#include "address_book_commands.h"
#include "gui_fields.h"
#include "address_book_records.h"
#include "address_book_test_root.h"
#include "shell.h"

using namespace zept::msgcore;
namespace root = zept::msgcore::test_root;

namespace {

// The index makes each name unique, and the eight first names spread the keys over different
// starting letters: 0 gives "Anna 0" and 9 gives "Bert 9".
std::string name_of_index(int i) {
  static const char* first[] = {"Anna", "Bert", "Carla", "Dieter", "Emma", "Frank", "Gina", "Hugo"};
  return std::string(first[i % 8]) + " " + std::to_string(i);
}

// Fills the book with distinct contacts. The first number is too large for 32 bits, so the sum is
// computed in a wider type. A failed assertion ends only this helper and not the test that called
// it.
void fill(AddressBook& book, int count) {
  for (int i = 0; i < count; ++i)
    ASSERT_NE(book.ab_insert(name_of_index(i), std::to_string(4915100000 + i), "d"), nullptr) << i;
}

// Counts records by their delimiters and relies on no field holding one. A full page has 41 of
// them, forty from ten records and one from the trailer, and the division by four drops the odd
// one.
int records_in(const std::string& listing) {
  int count = 0;
  for (size_t at = listing.find("^|^"); at != std::string::npos; at = listing.find("^|^", at + 3))
    ++count;
  return count / 4;  // four delimiters per record; the trailer adds one
}

}  // namespace

// The accepted cases sit exactly on the limits, 49 and 199 characters, and the refused ones are
// one character longer. A line break is allowed in a description but not in a name or number. A
// field "a^|" would be saved as "a^|^|^", where the first delimiter starts right after the a, so
// it would be read back as "a".
TEST_F(AddressBookTest, FieldLimitsAreRefusedWithClearTexts) {
  struct Case {
    std::string key, value, description, status;
  } cases[] = {
      {std::string(49, 'n'), "1", std::string(199, 'd'), "SUCCESS"},
      {std::string(50, 'n'), "1", "", "ERROR:Name or number longer than 49 characters"},
      {"n", std::string(50, '1'), "", "ERROR:Name or number longer than 49 characters"},
      {"n", "1", std::string(200, 'd'), "ERROR:Description longer than 199 characters"},
      {"", "1", "", "ERROR:Name and number must not be empty"},
      {"n", "", "", "ERROR:Name and number must not be empty"},
      {"a\nb", "1", "", "ERROR:Name or number holds a line break"},
      {"n", "1", "x^|^y", "ERROR:Field holds the delimiter ^|^"},
      {"n", "1", "two\nlines", "SUCCESS"},
      {"a^|", "2", "", "ERROR:Field ends in ^| and would run into the delimiter"},
  };
  // The count is checked after each case, so a refusal that still stored something is found at
  // once. The key n with value 1 can be used repeatedly because the refused attempts before it
  // stored nothing.
  int stored = 0;
  for (const Case& c : cases) {
    Contact* contact = book().ab_insert(c.key, c.value, c.description);
    EXPECT_EQ(book().status(), c.status) << c.key;
    if (contact) ++stored;
    EXPECT_EQ(book().contact_count(), stored);
  }
}

TEST_F(AddressBookTest, TheLimitIsTwentyThousand) {
  // One place is left free so that the last contact goes in through the command itself.
  fill(book(), kMaxContacts - 1);
  EXPECT_EQ(add_phone_book("Last^|^999^|^^|^"), "SUCCESS");
  EXPECT_EQ(book().contact_count(), kMaxContacts);
  EXPECT_EQ(add_phone_book("Next^|^998^|^^|^"),
            "ERROR:Maximum of 20,000 entries in Address Book has reached");
  // The command's reply and the stored status differ at the limit. A direct insert has no reply
  // text and gives only a null pointer and the status.
  EXPECT_EQ(store_status(), "Exceeded MAX Limit");
  EXPECT_EQ(book().ab_insert("Next", "998", ""), nullptr);
  EXPECT_EQ(book().status(), "Exceeded MAX Limit");
  // Deleting one contact frees exactly one place, so the contact refused before now fits.
  EXPECT_EQ(del_phone_book("Last^|^999^|^"), "SUCCESS");
  EXPECT_EQ(add_phone_book("Next^|^998^|^^|^"), "SUCCESS");
  EXPECT_EQ(book().contact_count(), kMaxContacts);
}

TEST_F(AddressBookTest, PageListingsWriteTenRecordsAndTheTotal) {
  fill(book(), 25);
  std::string page;
  // Start 0 is treated as start 1. The return value is the position of the last contact listed,
  // not the number of records: the page from 11 returns 20.
  EXPECT_EQ(book().ab_list_page(0, page), 10);
  std::string first;
  book().ab_list_page(1, first);
  EXPECT_EQ(page, first);
  std::string second;
  EXPECT_EQ(book().ab_list_page(11, second), 20);
  EXPECT_EQ(records_in(second), 10);
  std::string beyond;
  // A start past the last contact gives an empty page. The total is not part of what this call
  // writes; the command adds it as a trailer, as the file read below shows.
  book().ab_list_page(26, beyond);
  EXPECT_EQ(beyond, "");

  EXPECT_EQ(get_phone_book("21^|^"), "/var/run/RESPONSE_FILE");
  std::string file = root::read("/var/run/RESPONSE_FILE");
  EXPECT_EQ(records_in(file), 5);
  EXPECT_NE(file.find("18^|^MAX_ELEMENTS=25"), std::string::npos);
}

// Pages far into the book skip whole subtrees by their counts: every page
// must still be the one a walk over every contact gives, after inserts,
// deletes, deletes of whole keys and splits of shared prefixes.
TEST_F(AddressBookTest, EveryPageMatchesAWalkOverEveryContact) {
  // A fixed seed with a simple generator makes the data irregular but repeatable. The arithmetic
  // is unsigned, so overflow wraps in a defined way.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 600; ++i) {
    // Names come from 97 numbers and 5 letters, so many share prefixes and some come up again. The
    // capital N gives keys that differ only in letter case. Inserts can meet duplicates, so their
    // results are not checked.
    std::string name = "n" + std::to_string(next() % 97) + std::string(1, static_cast<char>('a' + next() % 5));
    if (next() % 3 == 0) name[0] = 'N';
    book().ab_insert(name, std::to_string(next() % 50), "");
  }
  for (int i = 0; i < 200; ++i) {
    std::string name = "n" + std::to_string(next() % 97) + std::string(1, static_cast<char>('a' + next() % 5));
    // Every fourth round removes a whole key, the others a single pair. Many of these find
    // nothing, which is fine, because only the resulting book is compared.
    if (i % 4 == 0)
      book().ab_delete_key(name);
    else
      book().ab_delete(name, std::to_string(next() % 50));
  }
  // The tree is checked first, so that a damaged structure is reported as such and not as a wrong
  // page.
  ASSERT_TRUE(book().tree().check_invariants());
  // The expected records come from a plain walk that uses no positions, formatted by the same
  // function as listings, so a difference can only lie in how a page finds its start and end.
  std::vector<std::string> all;
  book().tree().traverse([&](const Contact& c) {
    std::string record;
    append_listing_record(record, c.key(), c.value(), c.description());
    all.push_back(record);
    return true;
  });
  const int total = static_cast<int>(all.size());
  ASSERT_EQ(total, book().contact_count());
  // Every start is tried, and the last two lie past the end, where the page must be empty and the
  // returned position stays at the total.
  for (int start = 1; start <= total + 2; ++start) {
    std::string page;
    int last = book().ab_list_page(start, page);
    std::string expected;
    // Positions count from 1 and the vector from 0. With 300 contacts, for example, a start of 295
    // would give the six records 295 to 300.
    for (int i = start; i <= std::min(total, start + 9); ++i) expected += all[static_cast<size_t>(i - 1)];
    ASSERT_EQ(page, expected) << "start " << start;
    ASSERT_EQ(last, std::min(total, start + 9)) << "start " << start;
  }
}

// The leading 29 is the length of the rest of the record: 12 for four delimiters, 7 for the name,
// 4 for the number and 6 for the description. The trailer's 17 is one delimiter and the 14
// characters of MAX_ELEMENTS=1.
TEST_F(AddressBookTest, ListingRecordFormat) {
  book().ab_insert("Ann Lee", "0171", "friend");
  ASSERT_EQ(get_phone_book("1^|^"), "/var/run/RESPONSE_FILE");
  EXPECT_EQ(root::read("/var/run/RESPONSE_FILE"),
            "29^|^Ann Lee^|^0171^|^friend^|^17^|^MAX_ELEMENTS=1");
}

TEST_F(AddressBookTest, EmptyListingIsTheSeventeenCharacterTrailer) {
  EXPECT_EQ(get_phone_book("1^|^"), "/var/run/RESPONSE_FILE");
  EXPECT_EQ(root::read("/var/run/RESPONSE_FILE"), "17^|^MAX_ELEMENTS=0");
  // The size is the two digits of the length itself plus the 17 characters they announce.
  EXPECT_EQ(listing_trailer(0).size(), 2u + 17u);
}

TEST_F(AddressBookTest, PrefixSearchPagesCarryTheTotal) {
  // Max100 to Max122 fill two full pages and three records of a third. Mia shares only the first
  // letter and Zoe nothing, so they test where a search ends.
  for (int i = 0; i < 23; ++i) book().ab_insert("Max" + std::to_string(100 + i), std::to_string(i), "");
  book().ab_insert("Mia", "1", "");
  book().ab_insert("Zoe", "1", "");

  ASSERT_EQ(get_phone_book("max^|^1^|^"), "/var/run/RESPONSE_FILE");
  std::string first = root::read("/var/run/RESPONSE_FILE");
  EXPECT_EQ(records_in(first), 10);
  EXPECT_NE(first.find("MAX_ELEMENTS=23"), std::string::npos);

  // The total stays 23 on a page with three records, since it counts all matches and not those on
  // the page.
  ASSERT_EQ(get_phone_book("max^|^21^|^"), "/var/run/RESPONSE_FILE");
  std::string third = root::read("/var/run/RESPONSE_FILE");
  EXPECT_EQ(records_in(third), 3);
  EXPECT_NE(third.find("MAX_ELEMENTS=23"), std::string::npos);

  // A later page of another search counts its own total.
  ASSERT_EQ(get_phone_book("m^|^21^|^"), "/var/run/RESPONSE_FILE");
  EXPECT_NE(root::read("/var/run/RESPONSE_FILE").find("MAX_ELEMENTS=24"), std::string::npos);

  EXPECT_EQ(get_phone_book("x^|^1^|^"), "ERROR");  // no top-level key begins so
  // Here some key does begin with m, so the search starts but finds nothing, which has a different
  // text from the case above. The start position makes no difference when there is no match.
  EXPECT_EQ(get_phone_book("mx^|^1^|^"), "ERROR:Search is Unsuccesful.");
  EXPECT_EQ(get_phone_book("mx^|^0^|^"), "ERROR:Search is Unsuccesful.");
  EXPECT_EQ(get_phone_book("Maxi^|^1^|^"), "ERROR:Search is Unsuccesful.");
}

// The contacts cover an empty description, one with a line break, and two contacts under one key.
// Five groups are made so that positions with gaps between them, such as 2 and 5, have to survive
// the round trip.
TEST_F(AddressBookTest, SaveAndLoadGiveBackContactsGroupsAndMemberships) {
  book().ab_insert("Zed", "3", "last one");
  book().ab_insert("amy", "1", "two\nlines");
  book().ab_insert("Bob", "2", "");
  book().ab_insert("bob", "5", "same key");
  std::string status;
  for (const char* g : {"g1", "g2", "g3", "g4", "g5"})
    ASSERT_NE(book().groups().group_create(g, {}, status), nullptr);
  book().groups().group_add_member("g2", book().find("Bob", "2"), status);
  book().groups().group_add_member("g5", book().find("Bob", "2"), status);
  book().groups().group_add_member("g1", book().find("amy", "1"), status);
  // Appended out of traversal order: the save still finds every member.
  book().groups().group_append_member(3, book().find("Zed", "3"));
  book().groups().group_append_member(3, book().find("amy", "1"));

  ASSERT_EQ(save_address_book("^|^"), "SUCCESS");
  EXPECT_EQ(root::read("/var/AddressBook/sort_bootup"), "0\n");
  EXPECT_EQ(root::read("/var/AddressBook/groups"), "g1\ng2\ng3\ng4\ng5\n");
  std::string saved = root::read("/var/AddressBook/Address_Book");
  // Records stand in byte order, capitals before small letters, unlike the case-blind order of the
  // book. The last field lists group positions counted from 1, each with a comma, so Bob in g2 and
  // g5 becomes "2,5,".
  EXPECT_EQ(saved,
            "Bob^|^2^|^^|^2,5,^|^\n"
            "Zed^|^3^|^last one^|^3,^|^\n"
            "amy^|^1^|^two\nlines^|^1,3,^|^\n"
            "bob^|^5^|^same key^|^^|^\n");

  root::reset();  // a fresh store, as after a restart
  root::write("/var/AddressBook/Address_Book", saved);
  root::write("/var/AddressBook/groups", "g1\ng2\ng3\ng4\ng5\n");
  root::write("/var/AddressBook/sort_bootup", "0\n");
  // The start variant takes the key mode from sort_bootup, reads the groups and then the contacts,
  // whose positions refer to the lines of the groups file.
  book().ab_load(AddressBook::LoadVariant::start);
  EXPECT_EQ(book().contact_count(), 4);
  EXPECT_EQ(book().find("amy", "1")->description(), "two\nlines");
  ASSERT_EQ(book().groups().group_count(), 5);
  auto members = [&](int position) {
    std::vector<std::string> out;
    for (const Contact* c : book().groups().at_position(position)->members) out.push_back(std::string(c->key()));
    return out;
  };
  EXPECT_EQ(members(1), std::vector<std::string>{"amy"});
  EXPECT_EQ(members(2), std::vector<std::string>{"Bob"});
  // Members follow the order of the records in the file, so Zed comes before amy here.
  EXPECT_EQ(members(3), (std::vector<std::string>{"Zed", "amy"}));
  EXPECT_EQ(members(5), std::vector<std::string>{"Bob"});
  // Loading uses up both files, while the key mode is written to sort_status for the running
  // system.
  EXPECT_FALSE(root::exists("/var/AddressBook/Address_Book"));
  EXPECT_FALSE(root::exists("/var/AddressBook/groups"));
  EXPECT_EQ(root::read("/var/AddressBook/sort_status"), "0\n");

  // Saving again gives the same file.
  ASSERT_EQ(save_address_book("^|^"), "SUCCESS");
  // Equal text shows that neither the order nor the memberships shifted on the way through the
  // files.
  EXPECT_EQ(root::read("/var/AddressBook/Address_Book"), saved);
}

// Whole lines are compared, not just keys. For the key a, the next character is the delimiter's ^,
// which is greater than a blank or a tab, so "a" comes after "a b" and "a\tb" although it is
// shorter.
TEST_F(AddressBookTest, SavedOrderIsTheOrderOfTheSortTool) {
  int value = 0;
  for (const char* name : {"b", "B", "a b", "a", "_x", "Zz", "a\tb", "~"})
    ASSERT_NE(book().ab_insert(name, std::to_string(++value), ""), nullptr);
  ASSERT_EQ(book().ab_save(), "SUCCESS");
  std::string saved = root::read("/var/AddressBook/Address_Book");
  std::string copy = root::host("/var/copy");
  root::write("/var/copy", saved);
  // The C locale makes sort compare bytes. Other locales may ignore punctuation or letter case and
  // give a different order.
  ASSERT_EQ(zept::run_shell("LC_ALL=C sort " + zept::shell_quote(copy) + " > " +
                            zept::shell_quote(copy + ".sorted")),
            0);
  EXPECT_EQ(root::read("/var/copy.sorted"), saved);
}

// The old groups file has to go: left in place, the next start would bring back a group the book
// no longer has.
TEST_F(AddressBookTest, EmptyStoreSavesAnEmptyFileAndRemovesGroups) {
  root::write("/var/AddressBook/groups", "old\n");
  ASSERT_EQ(book().ab_save(), "SUCCESS");
  EXPECT_EQ(root::read("/var/AddressBook/Address_Book"), "");
  EXPECT_FALSE(root::exists("/var/AddressBook/groups"));
}

// A failed save must leave the contacts in memory, since they are then the only copy.
TEST_F(AddressBookTest, SaveFailsWhenTheDirectoryIsMissing) {
  book().ab_insert("a", "1", "");
  std::filesystem::remove_all(root::host("/var/AddressBook"));
  EXPECT_EQ(save_address_book("^|^"), "ERROR");
  EXPECT_EQ(book().contact_count(), 1);
}

// A switch exchanges key and value, so every contact is stored anew and the groups must point to
// the new ones. The mixed case, the line break and the membership are there to show any loss on
// the way.
TEST_F(AddressBookTest, SwitchingTheKeyModeTwiceGivesBackTheFirstKeys) {
  book().ab_insert("Carl", "300", "c");
  book().ab_insert("anna", "100", "a\nb");
  book().ab_insert("Bert", "200", "");
  std::string status;
  book().groups().group_create("friends", {}, status);
  book().groups().group_add_member("friends", book().find("Bert", "200"), status);
  root::write("/var/AddressBook/sort_status", "0\n");

  // The book is already in name mode, so 0 is refused just like the unknown mode 2. Extra text
  // after the digit, as in 1?x=y, does not prevent the switch.
  EXPECT_EQ(sort_address_book("0^|^"), "ERROR");
  EXPECT_EQ(sort_address_book("2^|^"), "ERROR");
  EXPECT_EQ(sort_address_book("1?x=y^|^"), "SUCCESS");
  EXPECT_EQ(book().mode(), KeyMode::by_number);
  EXPECT_EQ(root::read("/var/AddressBook/sort_status"), "1\n");
  // The temporary files must not remain after the switch.
  EXPECT_FALSE(root::exists("/var/AddressBook/Temp_Address_Book"));
  EXPECT_FALSE(root::exists("/var/AddressBook/temp_groups"));
  ASSERT_NE(book().find("200", "Bert"), nullptr);
  // Comparing pointers shows that the group refers to the contact now in the book, not merely to
  // one with the same text.
  EXPECT_EQ(book().groups().find("friends")->members.front(), book().find("200", "Bert"));
  EXPECT_EQ(sort_address_book("1^|^"), "ERROR");

  EXPECT_EQ(sort_address_book("0^|^"), "SUCCESS");
  std::vector<std::string> keys;
  book().tree().traverse([&](const Contact& c) {
    keys.push_back(std::string(c.key()) + "/" + std::string(c.value()) + "/" + std::string(c.description()));
    return true;
  });
  // The order is case-blind by name again, and the line break in anna's description has survived
  // two switches.
  EXPECT_EQ(keys, (std::vector<std::string>{"anna/100/a\nb", "Bert/200/", "Carl/300/c"}));
  EXPECT_EQ(book().groups().find("friends")->member_count(), 1);
}

// Under key 555 the values john and JOHN differ. As keys they would be equal, both with the value
// 555, so one of the two would be lost. The switch is refused as a whole, with mode, contacts and
// sort_status unchanged.
TEST_F(AddressBookTest, SwitchThatWouldMergeContactsIsRefused) {
  ASSERT_EQ(sort_address_book("1^|^"), "SUCCESS");
  book().ab_insert("555", "john", "");
  book().ab_insert("555", "JOHN", "");
  EXPECT_EQ(sort_address_book("0^|^"),
            "ERROR:Contacts differ only in letter case; key mode not changed");
  EXPECT_EQ(book().mode(), KeyMode::by_number);
  EXPECT_EQ(book().contact_count(), 2);
  EXPECT_EQ(root::read("/var/AddressBook/sort_status"), "1\n");
}

// Only plain digits count: a sign, a blank or a letter drops the entry, and so does zero. The
// limit applies to the length, so 0012 gives 12 while 12345 is dropped. The last entry needs no
// comma after it.
TEST(AddressBookRecords, MembershipFieldsKeepPositiveNumbersOfAtMostFourDigits) {
  struct Case {
    const char* field;
    std::vector<int> positions;
  } cases[] = {
      {"1,3,", {1, 3}},
      {"2,9,0,x,", {2, 9}},
      {"0012,12345,", {12}},
      {"-1,+2,3 ,", {}},
      {"94444444444444444444,7", {7}},  // a long run of digits is no position
      {",,", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_membership(c.field), c.positions) << c.field;
}

TEST_F(AddressBookTest, LoadReadsMultiLineDescriptionsAndSkipsDamage) {
  // The blank line is no group, so "second" has position 2.
  std::string groups = "first\n\nsecond\n";
  std::string records =
      "\n"
      "Ann^|^1^|^line one\n"
      "line two\n"
      "^|^1,^|^\n"
      "no delimiters at all\n"
      "Bob^|^2^|^unclosed\n"
      "Cid^|^3^|^next record^|^2,9,0,x,^|^\n"
      "Dan^|^4^|^ok^|^2,2,^|^\n"
      "Eve^|^5^|^" + std::string(200, 'd') + "^|^^|^\n"
      "Fay^|^6^|^no terminator^|^1,";
  // Ann's record runs over three lines and is one contact. Bob's never closes, and reading goes on
  // with Cid instead of swallowing that record. Fay lacks the last delimiter but ends the text, so
  // she is accepted.
  AddressBook::LoadReport report = book().load_from_text(KeyMode::by_name, groups, records);
  EXPECT_EQ(report.loaded, 4);
  EXPECT_EQ(report.malformed_lines, 2);  // the line without delimiters, Bob
  EXPECT_EQ(report.refused, 1);          // Eve's description is too long
  // Of Cid's positions, 0 and x are dropped when the field is parsed, so only 9 counts as a
  // position without a group.
  EXPECT_EQ(report.ignored_positions, 1);
  EXPECT_EQ(book().find("Ann", "1")->description(), "line one\nline two\n");
  EXPECT_EQ(book().find("Cid", "3")->description(), "next record");
  EXPECT_EQ(book().find("Bob", "2"), nullptr);
  EXPECT_EQ(book().groups().find("second")->member_count(), 2);  // Cid, Dan once
  EXPECT_EQ(book().groups().find("first")->member_count(), 2);   // Ann, Fay
}

// The directory is packed and then removed, so the contacts can only come from the archive.
TEST_F(AddressBookTest, StartUpRestoreUnpacksTheArchive) {
  root::write("/var/AddressBook/Address_Book", "Ann^|^1^|^^|^1,^|^\n");
  root::write("/var/AddressBook/groups", "team\n");
  root::write("/var/AddressBook/sort_bootup", "0\n");
  ASSERT_EQ(zept::run_shell("cd " + zept::shell_quote(root::host("/var")) +
                            " && tar cf AddressBook.tar AddressBook && rm -rf AddressBook"),
            0);
  // Loading is marked before the restore begins, and the restore removes the mark when it is done,
  // which the checks below follow in that order.
  ab_mark_loading();
  EXPECT_TRUE(root::exists("/var/run/init_address_book"));
  ab_startup_restore();
  EXPECT_EQ(book().contact_count(), 1);
  EXPECT_EQ(book().groups().find("team")->member_count(), 1);
  EXPECT_FALSE(root::exists("/var/AddressBook.tar"));
  EXPECT_FALSE(root::exists("/var/run/init_address_book"));
  EXPECT_FALSE(root::exists("/var/AddressBook/Address_Book"));
}

// Three things are damaged at once: the archive, two lines of the contact file and the key mode.
// The readable record is still loaded, and the unreadable mode falls back to names.
TEST_F(AddressBookTest, DamagedFilesAtStartUpAreKeptAsideAndLogged) {
  root::write("/var/AddressBook.tar", "this is no archive");
  root::write("/var/AddressBook/Address_Book", "Ann^|^1^|^ok^|^^|^\ngarbage\n\x01\xff^|^\n");
  root::write("/var/AddressBook/sort_bootup", "x\n");
  ab_startup_restore();
  EXPECT_EQ(book().contact_count(), 1);
  EXPECT_EQ(book().mode(), KeyMode::by_name);
  // The bad files are renamed, not deleted, so their content can still be examined, and the next
  // start does not read them again.
  EXPECT_TRUE(root::exists("/var/AddressBook.tar.rejected"));
  EXPECT_TRUE(root::exists("/var/AddressBook/Address_Book.rejected"));
  EXPECT_FALSE(root::exists("/var/AddressBook/Address_Book"));
  EXPECT_FALSE(root::exists("/var/run/init_address_book"));
}

TEST_F(AddressBookTest, StartWithoutFilesIsAnEmptyNameModeBook) {
  // Even the directory is missing. It has to be created during the start, because sort_status is
  // written into it.
  std::filesystem::remove_all(root::host("/var/AddressBook"));
  ab_startup_restore();
  EXPECT_EQ(book().contact_count(), 0);
  EXPECT_EQ(book().mode(), KeyMode::by_name);
  EXPECT_EQ(root::read("/var/AddressBook/sort_status"), "0\n");
}

// In number mode the saved record begins with the number, as the key always comes first in the
// file.
TEST_F(AddressBookTest, StartInNumberMode) {
  root::write("/var/AddressBook/sort_bootup", "1\n");
  root::write("/var/AddressBook/Address_Book", "0171^|^Ann^|^^|^^|^\n");
  book().ab_load(AddressBook::LoadVariant::start);
  EXPECT_EQ(book().mode(), KeyMode::by_number);
  EXPECT_EQ(root::read("/var/AddressBook/sort_status"), "1\n");
  ASSERT_EQ(get_phone_book("1^|^"), "/var/run/RESPONSE_FILE");
  // Listings print the name first in both modes.
  EXPECT_EQ(root::read("/var/run/RESPONSE_FILE").substr(0, 21), "19^|^Ann^|^0171^|^^|^");
}
