// The address book, group and user page generators and the CSV tags, with
// msgcore answered by a fake that records every command.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "address_book_pages.h"
#include "address_book_support.h"
#include "model_record.h"
#include "page_context.h"
#include "process_unit_root.h"

namespace zept::pagefill {
namespace {

using test::read_unit;
using test::unit_exists;
using test::write_unit;

// Serves twice: as the place where the tests write msgcore's listing and as the default reply of
// the fake, since msgcore answers a listing request with the path of the file to read.
const std::string kResponse = "/var/run/RESPONSE_FILE";

struct Contact {
  std::string name, number, description;
};

// A response file as msgcore writes a listing: counted records, then the
// counted MAX_ELEMENTS trailer.
std::string listing(const std::vector<Contact>& contacts, std::optional<int> total) {
  std::string text;
  for (const Contact& c : contacts) {
    // The 12 is the four "^|^" delimiters of three characters each; the digits of the length
    // itself are not counted. For name21, 55521 and d21 this is 6 + 5 + 3 + 12 = 26, giving
    // "26^|^name21^|^55521^|^d21^|^".
    text += std::to_string(c.name.size() + c.number.size() + c.description.size() + 12) + "^|^" + c.name + "^|^" +
            c.number + "^|^" + c.description + "^|^";
  }
  // Without a total the trailer is left out, which some tests use for a damaged file. With 25 the
  // trailer text has 3 + 13 + 2 = 18 characters and is written as "18^|^MAX_ELEMENTS=25".
  if (total) {
    std::string trailer = "^|^MAX_ELEMENTS=" + std::to_string(*total);
    text += std::to_string(trailer.size()) + trailer;
  }
  return text;
}

// Makes contacts whose three fields all carry their index, so a test can tell from any field which
// entry a page has shown: numbered(21, 5) runs from name21 to name25.
std::vector<Contact> numbered(int first, int count) {
  std::vector<Contact> contacts;
  for (int i = first; i < first + count; ++i) {
    contacts.push_back({"name" + std::to_string(i), "555" + std::to_string(i), "d" + std::to_string(i)});
  }
  return contacts;
}

// The search moves on by one character, so overlapping matches count too: "aa" occurs twice in
// "aaa". The part must not be empty, as that would match at every position.
size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class AddressBookPages : public test::UnitRootTest {
 protected:
  AddressBookPages() : UnitRootTest({"/var/run", "/var/AddressBook", "/var/config"}) {}

  void SetUp() override {
    UnitRootTest::SetUp();
    // The 77 reappears in the page links, as in "smsEditno.html?77". Tests that empty /var/run and
    // then check such links have to write this file again.
    write_unit("/var/run/user_id", "id=77\n");
  }

  // Runs a generator on "webscript <words>" with msgcore answering `reply`
  // to every command (none: no answer).
  std::string run(void (*generator)(const TagTokens&, PageContext&), const std::string& words,
                  std::optional<std::string> reply = kResponse) {
    PageContext page(ModelRecord{}, false);
    // The reply is captured by value and the commands go into the fixture's member, so the record
    // survives the page. It also adds up over several runs, so a test that checks commands after
    // each run has to clear it in between.
    page.clients.gui = [this, reply](std::string_view command) -> std::optional<std::string> {
      commands.emplace_back(command);
      return reply;
    };
    // "webscript" fills token 0, which makes the tag name token 1 and its first argument token 2.
    generator(split_tag_tokens("webscript " + words), page);
    return page.out;
  }

  std::vector<std::string> commands;
};

TEST_F(AddressBookPages, PhoneBookLastPageOfTwentyFive) {
  // The file holds only the five entries of the requested page, and the trailer carries the size
  // of the whole book. Both are needed: the rows come from the entries and "Page 3 of 3" from the
  // total of 25 at ten a page.
  write_unit(kResponse, listing(numbered(21, 5), 25));
  std::string out = run(phone_book, "phone_book [null] 21 5");
  // "[null]" stands for no search, so the command carries the start index alone.
  EXPECT_EQ(commands, std::vector<std::string>{"get-sms phone_book 21^|^"});
  EXPECT_EQ(count_of(out, "name=\"usrnm"), 5u);
  EXPECT_TRUE(has(out, "name=\"usrnm21\" value=\"name21\""));
  EXPECT_TRUE(has(out, "name=\"phno25\" value=\"55525\""));
  EXPECT_TRUE(has(out, "<td id='td211' class=\"normal\"> name21</td>"));
  EXPECT_TRUE(has(out, "<tr bgcolor=\"#EEEEEE\">"));
  // The field holds one past the last index on the page, that is the start plus the rows shown: 21
  // + 5 = 26.
  EXPECT_TRUE(has(out, "name=\"no_elements\" value=\"26\""));
  EXPECT_TRUE(has(out, "name=\"start_cnt\" value=\"21\""));
  EXPECT_TRUE(has(out, "Page 3 of 3"));
  EXPECT_TRUE(has(out, "href=\"javascript:viewdesc(&#039;21&#039;)\""));
  // Two layers of escaping meet here. The quotes are HTML entities because the script sits in an
  // attribute, and the ampersand is written \x26 for the script string, so the second argument
  // reads "&21" when it runs.
  EXPECT_TRUE(has(out, "onclick=\"replace_space(&#039;smsEditno.html?77&#039;,&#039;\\x2621&#039;)\""));
  EXPECT_TRUE(has(out, "id=\"list23\""));
  EXPECT_TRUE(has(out, "onclick=\"check(this.form.list)\">Select All"));
  EXPECT_TRUE(has(out, "onclick=\"delelem()\""));
  EXPECT_TRUE(has(out, "name=\"searchtxt\""));
  EXPECT_TRUE(has(out, "onclick=\"searchval()\""));
  EXPECT_TRUE(has(out, "onchange=\"changesort()\""));
}

TEST_F(AddressBookPages, PhoneBookCommands) {
  // The last word selects sorting: 0 or 1 sends a sort command before the listing, while 5 asks
  // for the listing only. The "*^*" in a search is the mark for a blank, so "Jo*^*hn" goes out as
  // "Jo hn".
  struct Case {
    const char* words;
    std::vector<std::string> commands;
  } cases[] = {
      {"phone_book [null] 1 5", {"get-sms phone_book 1^|^"}},
      {"phone_book Jo*^*hn 11 5", {"get-sms phone_book Jo hn^|^11^|^"}},
      {"phone_book [null] 1 1", {"sort-address-book 1^|^", "get-sms phone_book 1^|^"}},
      {"phone_book [null] 1 0", {"sort-address-book 0^|^", "get-sms phone_book 1^|^"}},
      // A start that is no number is the first page.
      {"phone_book [null] x 5", {"get-sms phone_book 1^|^"}},
      {"phone_book", {"get-sms phone_book 1^|^"}},
      // A search holding the field delimiter would add fields: never sent.
      {"phone_book a^|^5^|^ 1 5", {}},
  };
  for (const Case& c : cases) {
    commands.clear();
    // One contact is enough here, because the test looks at the commands sent and ignores the
    // page.
    write_unit(kResponse, listing(numbered(1, 1), 1));
    run(phone_book, c.words);
    EXPECT_EQ(commands, c.commands) << c.words;
  }
}

TEST_F(AddressBookPages, FailedListingsSayWhereToGoBack) {
  // The way back drops the failed search and returns to the first page, with \x26 as the ampersand
  // of the script string. For the picker the tag name chooses the target: the plain, "_add" and
  // "_authusr" forms each return to a page of their own.
  struct Case {
    void (*generator)(const TagTokens&, PageContext&);
    const char* words;
    std::optional<std::string> reply;
    const char* back;
  } cases[] = {
      {phone_book, "phone_book zz 1 5", "ERROR:Search is Unsuccesful.", "smsPhone.html?77\\x26[null]\\x261\\x265"},
      {phone_book, "phone_book zz 1 5", "ERROR", "smsPhone.html?77\\x26[null]\\x261\\x265"},
      {phone_book, "phone_book zz 1 5", std::nullopt, "smsPhone.html?77\\x26[null]\\x261\\x265"},
      {phone_book, "phone_book a^|^b 1 5", kResponse, "smsPhone.html?77\\x26[null]\\x261\\x265"},
      {phone_book_display, "phone_book_display zz 1", "ERROR", "viewPhoneBook.html?77\\x26[null]\\x261"},
      {phone_book_display, "phone_book_display_add zz 1", "ERROR", "viewPhone.html?77\\x26[null]\\x261"},
      {phone_book_display, "phone_book_display_authusr zz 1", std::nullopt,
       "viewPhAuthusrs.html?77\\x26[null]\\x261"},
  };
  for (const Case& c : cases) {
    std::string out = run(c.generator, c.words, c.reply);
    // An error with text, a bare error, no answer and a search refused before sending all produce
    // the same message, in the page's own spelling rather than msgcore's.
    EXPECT_TRUE(has(out, "Search is Unsuccessful.")) << c.words;
    EXPECT_TRUE(has(out, std::string("location.href=&#039;") + c.back + "&#039;")) << c.words << "\n" << out;
    EXPECT_FALSE(has(out, "usrnm")) << c.words;
  }
}

TEST_F(AddressBookPages, UnreadableListingsWriteNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string reply;
  } cases[] = {
      {"missing file", std::nullopt, kResponse},
      {"reply outside the unit paths", listing(numbered(1, 2), 2), "/var/run/../etc/passwd"},
      {"reply that is no path", listing(numbered(1, 2), 2), "SUCCESS"},
  };
  for (const Case& c : cases) {
    // Removes the response file of the previous case, without which the "missing file" case could
    // read an old listing. It takes the user id along, so that is written again.
    test::fresh_unit_dirs({"/var/run"});
    write_unit("/var/run/user_id", "id=77\n");
    if (c.file) write_unit(kResponse, *c.file);
    // The reply is used as a file name, so a path that climbs out of the unit directories, or a
    // word that is no path, must lead to an empty page even though a good listing exists.
    for (auto generator : {phone_book, phone_book_display, phone_book_list}) {
      EXPECT_EQ(run(generator, "x [null] 1", c.reply), "") << c.name;
    }
    // "SUCCESS" is how msgcore answers for an unknown group (below).
    if (c.reply != "SUCCESS") {
      EXPECT_EQ(run(group, "group g 1", c.reply), "") << c.name;
    }
  }
}

TEST_F(AddressBookPages, GarbledResponseFilesStillRender) {
  // A record with a false length or too few fields still gives a row, so two good records and the
  // lying one make 3. A length that is no number yields no row at all, and twelve records are cut
  // to the ten of a page.
  struct Case {
    const char* name;
    std::string file;
    size_t rows;
  } cases[] = {
      // The last record claims more bytes than the file holds.
      {"length that lies", listing(numbered(1, 2), std::nullopt) + "99^|^late^|^", 3},
      {"no trailer", listing(numbered(1, 3), std::nullopt), 3},
      {"length that is no number", "xx^|^a^|^b^|^c^|^", 0},
      {"record with one field", "10^|^solo^|^" + listing({}, 1), 1},
      {"more than a page", listing(numbered(1, 12), 12), 10},
  };
  for (const Case& c : cases) {
    write_unit(kResponse, c.file);
    std::string out = run(phone_book, "phone_book [null] 1 5");
    EXPECT_EQ(count_of(out, "name=\"usrnm"), c.rows) << c.name << "\n" << out;
  }
}

TEST_F(AddressBookPages, AddButtonStopsAtTheLimit) {
  // The limit is taken from the total in the trailer, not from the two entries in the file. At
  // 19999 the add link is still there; at 20000 the message replaces it.
  for (int total : {19999, 20000}) {
    write_unit(kResponse, listing(numbered(1, 2), total));
    std::string out = run(phone_book, "phone_book [null] 1 5");
    bool at_limit = total >= 20000;
    EXPECT_EQ(has(out, "Maximum of 20,000 entries in Address Book has reached."), at_limit) << total;
    EXPECT_EQ(has(out, "smsAddno.html?77"), !at_limit) << total;
  }
}

TEST_F(AddressBookPages, OneRowHasNoSelectAll) {
  // Entry 11 of 11 is alone on the second page, so a book with several entries can still show a
  // single row. The count field is then 11 + 1 = 12.
  write_unit(kResponse, listing(numbered(11, 1), 11));
  for (auto generator : {phone_book, phone_book_display}) {
    std::string out = run(generator, "phone_book [null] 11 5");
    EXPECT_FALSE(has(out, "Select All"));
    EXPECT_TRUE(has(out, "name=\"no_elements\" value=\"12\""));
  }
}

TEST_F(AddressBookPages, EmptyBooks) {
  // A total of zero is a valid answer, not a failure: the main page still offers to add an entry,
  // while the picker says the book is empty and offers to close its window.
  write_unit(kResponse, listing({}, 0));
  std::string book = run(phone_book, "phone_book [null] 1 5");
  EXPECT_TRUE(has(book, "<th>Address Book</th>"));
  EXPECT_TRUE(has(book, "smsAddno.html?77"));
  EXPECT_FALSE(has(book, "no_elements"));
  std::string picker = run(phone_book_display, "phone_book_display [null] 1");
  EXPECT_TRUE(has(picker, "Address Book is Empty."));
  EXPECT_TRUE(has(picker, "onclick=\"window.close()\""));
}

TEST_F(AddressBookPages, KeyModeSetsLabelAndSelection) {
  write_unit(kResponse, listing(numbered(1, 2), 2));
  struct Case {
    std::optional<std::string> sort_status;
    const char* label;
    const char* selected;
  } cases[] = {
      {std::nullopt, "Starting with Name:", "<option value=\"0\" selected>Name"},
      {"0\n", "Starting with Name:", "<option value=\"0\" selected>Name"},
      {"1\n", "Starting with Number:", "<option value=\"1\" selected>Number"},
  };
  for (const Case& c : cases) {
    // Only the address book directory is emptied, so the listing written before the loop stays
    // available. The first case then runs without any sort_status file and must behave like "0".
    test::fresh_unit_dirs({"/var/AddressBook"});
    if (c.sort_status) write_unit("/var/AddressBook/sort_status", *c.sort_status);
    std::string out = run(phone_book, "phone_book [null] 1 5");
    EXPECT_TRUE(has(out, c.label)) << c.label;
    EXPECT_TRUE(has(out, c.selected)) << c.label;
    // Checks that the other option is not marked as well, which looking for the expected one alone
    // would miss.
    EXPECT_EQ(count_of(out, " selected>"), 1u);
    EXPECT_TRUE(has(run(phone_book_display, "phone_book_display [null] 1"), c.label));
  }
}

TEST_F(AddressBookPages, SortingWaitsForQueuedJobsAndWarnsOnBigBooks) {
  // Sorting is allowed when the statistics file is missing, empty or begins with a total of 0, and
  // refused when the total is 3 or cannot be read as a number. When allowed, the size of the book
  // picks the question: none up to 999, seconds from 1000 to 9999, minutes from 10000.
  struct Case {
    std::optional<std::string> job_stats;
    int total;
    bool allowed;
    const char* question;
  } cases[] = {
      {std::nullopt, 10, true, nullptr},
      {"", 10, true, nullptr},
      {"0\n0\n0\n0\n0\n0", 999, true, nullptr},
      {"0\n0\n0\n0\n0\n0", 1000, true, "Sorting will take few seconds"},
      {"0\n0\n0\n0\n0\n0", 9999, true, "Sorting will take few seconds"},
      {"0\n0\n0\n0\n0\n0", 10000, true, "Sorting will take few minutes"},
      {"3\n0\n3\n0\n0\n0", 10, false, nullptr},
      {"garbage\n", 10, false, nullptr},
  };
  for (const Case& c : cases) {
    // Starts each case without a statistics file, since its absence is one of the cases; the user
    // id and the listing live in the same directory and have to be written again.
    test::fresh_unit_dirs({"/var/run"});
    write_unit("/var/run/user_id", "id=77\n");
    if (c.job_stats) write_unit("/var/run/job_stats_file", *c.job_stats);
    write_unit(kResponse, listing(numbered(1, 2), c.total));
    std::string out = run(phone_book, "phone_book [null] 1 5");
    EXPECT_EQ(has(out, "Sorting can't be done now as there are send SMS pending jobs."), !c.allowed) << c.total;
    EXPECT_EQ(has(out, "submitTheForm(frm)"), c.allowed) << c.total;
    // The null check comes first on purpose: building a std::string from a null pointer is
    // undefined, and several cases have no question.
    EXPECT_EQ(has(out, "Sorting will take few seconds"), c.question && std::string(c.question).find("seconds") != std::string::npos);
    EXPECT_EQ(has(out, "Sorting will take few minutes"), c.question && std::string(c.question).find("minutes") != std::string::npos);
    if (c.allowed) {
      EXPECT_TRUE(has(out, "\"smsPhone.html?\" + \"[null]\" + \"&1\" + \"&\" + frm.sortopt.value"));
    }
    if (c.question || !c.allowed) {
      // This address ends in 5, the value that lists without sorting. It is expected wherever the
      // user can decline the question or sorting is refused.
      EXPECT_TRUE(has(out, "\"smsPhone.html?77&[null]&1&5\""));
    }
  }
}

TEST_F(AddressBookPages, HostileContactsAreEscapedEverywhere) {
  // The two contacts place tags, both kinds of quotes, a closing script tag and a closing textarea
  // in the name, number and description, so each output context meets text that could end it
  // early.
  const std::vector<Contact> contacts = {
      {"<script>alert(1)</script>", "+1\"2'3", "a </textarea><b>&amp;"},
      {"O'Brien \"Bob\" & co", "</script>", "'\";alert(2)//"},
  };
  write_unit(kResponse, listing(contacts, 2));
  // The same listing is run through each generator that shows contacts, including both
  // single-contact views. The checks after the loop use positions in this list: 0 is the main page
  // and 3 is the view of the first contact.
  std::vector<std::string> pages = {
      run(phone_book, "phone_book [null] 1 5"),   run(phone_book_display, "phone_book_display [null] 1"),
      run(phone_book_list, "phone_book_list 0 1"), run(phone_book_name, "phone_book_name 1"),
      run(phone_book_edit, "phone_book_edit 2"),   run(phone_book_name, "phone_book_name 2"),
      run(group, "group g 1"),
  };
  for (const std::string& out : pages) {
    EXPECT_FALSE(has(out, "<script>alert")) << out;
    // Only the page's own script elements end.
    EXPECT_EQ(count_of(out, "</script>"), count_of(out, "<script type=\"text/javascript\">")) << out;
    EXPECT_FALSE(has(out, "</textarea><b>")) << out;
    EXPECT_FALSE(has(out, "O'Brien")) << out;
    EXPECT_FALSE(has(out, "\"Bob\"")) << out;
  }
  EXPECT_TRUE(has(pages[0], "value=\"&lt;script&gt;alert(1)&lt;/script&gt;\""));
  EXPECT_TRUE(has(pages[0], "value=\"O&#039;Brien &quot;Bob&quot; &amp; co\""));
  // The ampersand of an "&amp;" that is already in the data is escaped again, so the browser shows
  // the description exactly as it was stored.
  EXPECT_TRUE(has(pages[3], ">a &lt;/textarea&gt;&lt;b&gt;&amp;amp;</textarea>"));
}

TEST_F(AddressBookPages, OneContactViewsPickTheEntryOfTheIndex) {
  // The index is reduced to a position within the page of ten, as (index - 1) % 10. The file holds
  // entries 11 to 20, so 13 gives position 2 and name13, while 10 gives position 9 and therefore
  // name20. An index that is negative or no number shows nothing.
  write_unit(kResponse, listing(numbered(11, 10), 20));
  struct Case {
    const char* index;
    const char* name;  // nullptr: nothing shown
  } cases[] = {
      {"20", "name20"}, {"11", "name11"}, {"10", "name20"}, {"13", "name13"},
      {"1*^*3", "name11"},  // the space mark decodes to "1 3": the number 1
      {"-3", nullptr},      {"x", nullptr},
  };
  for (const Case& c : cases) {
    std::string view = run(phone_book_name, std::string("phone_book_name ") + c.index);
    std::string edit = run(phone_book_edit, std::string("phone_book_edit ") + c.index);
    if (c.name == nullptr) {
      EXPECT_EQ(view, "") << c.index;
      EXPECT_EQ(edit, "") << c.index;
      continue;
    }
    // Drops the four letters of "name" and keeps the number, from which the expected phone number
    // and description are built.
    std::string n = std::string(c.name).substr(4);
    // The name may stand after a blank or directly between two tags; either form is accepted.
    EXPECT_TRUE(has(view, std::string("> ") + c.name) || has(view, std::string(">") + c.name + "<")) << c.index << view;
    EXPECT_TRUE(has(view, ">555" + n + "<")) << c.index;
    EXPECT_TRUE(has(view, "name=\"newdescrp\" cols=\"40\" rows=\"3\" readonly>d" + n + "</textarea>")) << c.index;
    EXPECT_TRUE(has(edit, std::string("name=\"newname\" maxlength=\"50\" value=\"") + c.name + "\"")) << c.index;
    EXPECT_TRUE(has(edit, "name=\"newphno\" maxlength=\"50\" value=\"555" + n + "\"")) << c.index;
    EXPECT_TRUE(has(edit, "textCounter(this.form.newdescrp,maxdesc)")) << c.index;
  }
  // These views send nothing to msgcore. They read the response file that an earlier listing left
  // behind, so they depend on that file still being there.
  EXPECT_TRUE(commands.empty());
  // Fewer entries than the index names, or no listing at all: nothing.
  write_unit(kResponse, listing(numbered(1, 3), 3));
  // Index 5 means position 4, but the file has only three entries.
  EXPECT_EQ(run(phone_book_name, "phone_book_name 5"), "");
  test::fresh_unit_dirs({"/var/run"});
  EXPECT_EQ(run(phone_book_edit, "phone_book_edit 1"), "");
}

TEST_F(AddressBookPages, PickerFieldsAndNavigator) {
  write_unit(kResponse, listing(numbered(11, 10), 35));
  // The word after the start index is the group that the picked contacts are meant for, and it is
  // escaped like any other value in the form.
  std::string out = run(phone_book_display, "phone_book_display_add Jo 11 Friends<>");
  EXPECT_EQ(commands, std::vector<std::string>{"get-sms phone_book Jo^|^11^|^"});
  EXPECT_TRUE(has(out, "name=\"strtcount\" value=\"11\""));
  EXPECT_TRUE(has(out, "name=\"groupname\" value=\"Friends&lt;&gt;\""));
  EXPECT_TRUE(has(out, "name=\"no_elements\" value=\"21\""));
  EXPECT_TRUE(has(out, "onclick=\"post_value()\""));
  EXPECT_TRUE(has(out, "Page 2 of 4"));
  // The link to the next page has to carry the search along, or paging would fall back to the
  // whole book. From start 11 the next page begins at 21.
  EXPECT_TRUE(has(out, "viewPhone.html?77&amp;Jo&amp;21"));
  EXPECT_FALSE(has(out, "onclick=\"delelem()\""));
}

TEST_F(AddressBookPages, CompactListWritesItsCountersAndAtMostAPage) {
  write_unit(kResponse, listing(numbered(21, 10), 40));
  std::string out = run(phone_book_list, "phone_book_list 0 21");
  // The 0 before the start index does not reach the command; only the 21 does.
  EXPECT_EQ(commands, std::vector<std::string>{"get-sms phone_book 21^|^"});
  // Calling rfind with position 0 tests whether the text starts with this line. The second number
  // is the start plus ten rows, 21 + 10 = 31, and it is repeated once for each row.
  EXPECT_EQ(out.rfind("Index 21, no_of_line 31\n", 0), 0u);
  EXPECT_EQ(count_of(out, "no of lines 31\n"), 10u);
  EXPECT_TRUE(has(out, "<td class=\"normal\">30</td>"));
  EXPECT_TRUE(has(out, "value=\"name30\" id=\"list30\""));
}

// --- groups ---

std::string group_names_file(const std::vector<std::string>& names, std::optional<int> total) {
  // A group listing is simpler than a contact listing: one name to a line with no length in front,
  // and the total as an ordinary last line.
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  if (total) text += "MAX_ELEMENTS=" + std::to_string(*total) + "\n";
  return text;
}

TEST_F(AddressBookPages, GroupListPage) {
  std::vector<std::string> names;
  for (int i = 11; i <= 20; ++i) names.push_back("group" + std::to_string(i));
  // Replaces the first name of the page, which is entry 11, with one holding a quote and a tag. It
  // must appear escaped for the script in the click handler and escaped for HTML in the value
  // attribute.
  names[0] = "it's <b>";
  write_unit(kResponse, group_names_file(names, 23));
  std::string out = run(group_list, "group_list 0 11");
  EXPECT_EQ(commands, std::vector<std::string>{"get-sms groups 11^|^"});
  EXPECT_EQ(count_of(out, "name=\"list\""), 10u);
  EXPECT_TRUE(has(out, "onclick=\"editgrp(&#039;it\\x27s \\x3cb\\x3e&#039;)\""));
  EXPECT_TRUE(has(out, "value=\"it&#039;s &lt;b&gt;\" id=\"list11\""));
  EXPECT_TRUE(has(out, "name=\"rd12\""));
  EXPECT_TRUE(has(out, "name=\"no_elements\" value=\"21\""));
  EXPECT_TRUE(has(out, "smsAddgrp.html?77"));
  EXPECT_TRUE(has(out, "onclick=\"delfrm()\""));
  EXPECT_TRUE(has(out, "Select All"));
  EXPECT_TRUE(has(out, "Page 2 of 3"));
  EXPECT_TRUE(has(out, "smsGroups.html?77&amp;0&amp;21"));
  EXPECT_FALSE(has(out, "<b>"));
}

TEST_F(AddressBookPages, GroupListLimitsAndEmptyForms) {
  // The total of 50 triggers the limit even though the file names only two groups, so the count
  // comes from the MAX_ELEMENTS line.
  write_unit(kResponse, group_names_file({"a", "b"}, 50));
  std::string full = run(group_list, "group_list 0 1");
  EXPECT_TRUE(has(full, "Maximum Configurable Groups is reached."));
  EXPECT_FALSE(has(full, "smsAddgrp.html"));

  // A single group needs neither a select-all control nor page links, so both are left out.
  write_unit(kResponse, group_names_file({"only"}, 1));
  std::string one = run(group_list, "group_list 0 1");
  EXPECT_FALSE(has(one, "Select All"));
  EXPECT_FALSE(has(one, "Page "));

  write_unit(kResponse, group_names_file({}, 0));
  std::string none = run(group_list, "group_list 0 1");
  EXPECT_TRUE(has(none, "<th>Groups</th>"));
  EXPECT_TRUE(has(none, "smsAddgrp.html?77"));
  std::string picker = run(group_display, "group_display 0 1");
  EXPECT_TRUE(has(picker, "No groups present."));
  EXPECT_TRUE(has(picker, "window.close()"));

  // A file without its total, with blank and too many lines.
  write_unit(kResponse, "a\n\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\n");
  std::string garbled = run(group_list, "group_list 0 1");
  // There are eleven names and a blank line in the file, and no total. The page still stops at its
  // ten rows.
  EXPECT_EQ(count_of(garbled, "name=\"list\""), 10u);

  // Unlike the address book, a failed group listing shows no message: both an error and a missing
  // answer give an empty page.
  for (std::optional<std::string> reply : {std::optional<std::string>("ERROR"), std::optional<std::string>()}) {
    EXPECT_EQ(run(group_list, "group_list 0 1", reply), "");
    EXPECT_EQ(run(group_display, "group_display 0 1", reply), "");
  }
}

TEST_F(AddressBookPages, GroupPicker) {
  write_unit(kResponse, group_names_file({"alpha", "Beta", "<Zeta>"}, 3));
  // Only one word follows the tag name here, and the request still starts at 1. With three groups
  // both count fields hold 1 + 3 = 4.
  std::string out = run(group_display, "group_display 1");
  EXPECT_EQ(commands, std::vector<std::string>{"get-sms groups 1^|^"});
  EXPECT_TRUE(has(out, "<th>No.</th><th>Name</th>"));
  EXPECT_TRUE(has(out, "value=\"&lt;Zeta&gt;\" id=\"list3\""));
  EXPECT_TRUE(has(out, "name=\"no_elements\" value=\"4\""));
  EXPECT_TRUE(has(out, "name=\"no_pgelements\" value=\"4\""));
  EXPECT_TRUE(has(out, "Select All"));
  EXPECT_TRUE(has(out, "onclick=\"post_value()\""));
  EXPECT_TRUE(has(out, "window.close()"));
}

TEST_F(AddressBookPages, GroupMembersPage) {
  write_unit(kResponse, listing(numbered(1, 10), 12));
  // The blank mark in the group name is decoded before the name is used, so the command and the
  // form both contain "two words".
  std::string out = run(group, "group two*^*words 1");
  EXPECT_EQ(commands, std::vector<std::string>{"get-sms group two words^|^1^|^"});
  EXPECT_TRUE(has(out, "name=\"groupname\" value=\"two words\""));
  EXPECT_TRUE(has(out, "<form name=\"frm1\""));
  EXPECT_TRUE(has(out, "name=\"grpnm\""));
  // The page has two forms, and each must carry the return address and the user id itself, because
  // a browser submits only the fields of the form that was sent.
  EXPECT_EQ(count_of(out, "name=\"fileName\" value=\"smsGroups.html?77&amp;0&amp;1\""), 2u);
  EXPECT_EQ(count_of(out, "name=\"userid\" value=\"77\""), 2u);
  EXPECT_TRUE(has(out, "name=\"commandVal1\""));
  EXPECT_TRUE(has(out, "name=\"commandVal\""));
  EXPECT_TRUE(has(out, "onclick=\"editgrpname()\""));
  EXPECT_TRUE(has(out, "onclick=\"add_members()\""));
  EXPECT_TRUE(has(out, "The Members of the Group are:"));
  EXPECT_TRUE(has(out, "<form name=\"frm2\""));
  EXPECT_TRUE(has(out, "name=\"usrnm10\" value=\"name10\""));
  EXPECT_TRUE(has(out, "name=\"no_elements\" value=\"11\""));
  EXPECT_TRUE(has(out, "onclick=\"delelem()\""));
  EXPECT_TRUE(has(out, "Page 1 of 2"));
  // The last argument is the same 11 as in no_elements, the start plus the ten rows shown, and not
  // the total of 12.
  EXPECT_TRUE(has(out, "javascript:editgrp(&#039;smsEditgrp.html?77&#039;,&#039;two words&#039;,&#039;11&#039;);"));
}

TEST_F(AddressBookPages, GroupWithoutMembers) {
  struct Case {
    // A plain "SUCCESS" is no path and makes the other listings empty, but for a group it means no
    // members. The page must then still show the group's name, escaped, and leave out the second
    // form.
    std::string reply;
    std::optional<std::string> file;
  } cases[] = {
      {kResponse, listing({}, 0)},
      // msgcore's answer for a group it does not know.
      {"SUCCESS", listing({}, 0)},
  };
  for (const Case& c : cases) {
    if (c.file) write_unit(kResponse, *c.file);
    std::string out = run(group, "group <gone> 1", c.reply);
    EXPECT_TRUE(has(out, "No Members in the group.")) << c.reply;
    EXPECT_TRUE(has(out, "value=\"&lt;gone&gt;\"")) << c.reply;
    EXPECT_FALSE(has(out, "frm2")) << c.reply;
  }
  // The loop above has already recorded its commands, so they are cleared to show that a name
  // holding the field delimiter is refused before anything is sent.
  commands.clear();
  EXPECT_EQ(run(group, "group a^|^b 1"), "");
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(run(group, "group g 1", "ERROR"), "");
}

// --- SMS users ---

TEST_F(AddressBookPages, SmsUsersShowNamesNeverPasswords) {
  // Two files are involved: one holds name, password hash and role, the other only the names in
  // the order to show. The hashes share one marker text, so a single search covers every row.
  std::string users, order;
  for (int i = 1; i <= 12; ++i) {
    std::string name = i == 2 ? "<b>o'k" : "user" + std::to_string(i);
    users += name + "^|^$y$j9T$SECRETHASH" + std::to_string(i) + "^|^Sender^|^\n";
    order += name + "^|^\n";
  }
  // Adds a line without delimiters, a blank line and a complete entry. Neither "garbled" nor
  // "after" is in the order file, so neither may appear on the page.
  users += "garbled-line-without-fields $y$j9T$SECRETHASHX\n";
  users += "\nafter^|^$y$j9T$SECRETHASHZ^|^Admin^|^\n";
  write_unit("/var/config/user-sms", users);
  write_unit("/var/config/sms-users", order);

  std::string first = run(sms_users, "sms_users 1");
  EXPECT_FALSE(has(first, "SECRETHASH"));
  EXPECT_FALSE(has(first, "garbled"));
  EXPECT_FALSE(has(first, "after"));
  EXPECT_EQ(count_of(first, "onclick=\"delelem("), 10u);
  EXPECT_TRUE(has(first, "&lt;b&gt;o&#039;k"));
  // The name is escaped for the script string and the quotes around it for the attribute. The
  // second argument is the row's number on the page.
  EXPECT_TRUE(has(first, "name=\"list2\" id=\"list2\" onclick=\"delelem(&#039;\\x3cb\\x3eo\\x27k&#039;,&#039;2&#039;)\""));
  // All rows of the page take the colour of the page's start.
  EXPECT_EQ(count_of(first, "<tr bgcolor=\"#FFFFFF\">"), 10u);
  EXPECT_TRUE(has(first, "smsAdduser.html?77"));
  EXPECT_TRUE(has(first, "Pages:"));
  EXPECT_TRUE(has(first, "smsUsers.html?77&amp;11"));
  // The user page works from the configuration files alone and sends no command.
  EXPECT_TRUE(commands.empty());

  std::string second = run(sms_users, "sms_users 11");
  EXPECT_EQ(count_of(second, "onclick=\"delelem("), 2u);
  // Row numbers begin again on every page: user11 is the eleventh user but row 1 of the second
  // page, which holds the remaining two of the twelve.
  EXPECT_TRUE(has(second, "delelem(&#039;user11&#039;,&#039;1&#039;)"));
  EXPECT_EQ(count_of(second, "<tr bgcolor=\"#FFFFFF\">"), 2u);

  // Each run adds the tag name and its tokens to the trace file, so after two runs both blocks are
  // there in calling order.
  std::string trace = read_unit("/var/run/mypagefill");
  EXPECT_EQ(trace, "sms_users\nargv[0] -  webscript\nargv[1] -  sms_users\nargv[2] -  1\n"
                   "sms_users\nargv[0] -  webscript\nargv[1] -  sms_users\nargv[2] -  11\n");
}

TEST_F(AddressBookPages, SmsUsersLimitAndEmptyList) {
  std::string order;
  // The limit is counted in the order file. It lists twenty names while the file with the hashes
  // has only one, and the page still reports that the limit is reached.
  for (int i = 0; i < 20; ++i) order += "u" + std::to_string(i) + "^|^\n";
  write_unit("/var/config/sms-users", order);
  write_unit("/var/config/user-sms", "u0^|^$y$hash^|^Sender^|^\n");
  std::string full = run(sms_users, "sms_users 1");
  EXPECT_TRUE(has(full, "Maximum Configurable SMS Users(20) is reached"));
  EXPECT_FALSE(has(full, "smsAdduser.html"));

  // Empties the directory, so both user files are missing. That counts as an empty list, and the
  // page still offers to add a user.
  test::fresh_unit_dirs({"/var/config"});
  std::string none = run(sms_users, "sms_users 1");
  EXPECT_TRUE(has(none, "<th>Users</th>"));
  EXPECT_TRUE(has(none, "smsAdduser.html?77"));
}

// --- CSV ---

TEST(CsvPreviewLine, Cells) {
  // A comma inside quotes belongs to the cell, a doubled quote inside quotes stands for one, and
  // quotes in the middle of a cell are dropped. An unclosed quote runs to the end of the line,
  // whose line end is not part of the cell. Empty cells are kept, so "," gives two.
  struct Case {
    const char* line;
    std::vector<std::string> cells;
  } cases[] = {
      {"a,\"b,c\",d\n", {"a", "b,c", "d"}},
      {"a,b\r\n", {"a", "b"}},
      {"\"say \"\"hi\"\"\",x\n", {"say \"hi\"", "x"}},
      {"a,,b", {"a", "", "b"}},
      {",", {"", ""}},
      {"\"open, never closed\n", {"open, never closed"}},
      {"x\"y\"z,w\n", {"xyz", "w"}},
  };
  for (const Case& c : cases) EXPECT_EQ(address_book::split_csv_preview_line(c.line), c.cells) << c.line;
  // A cell is cut to 99 characters, and the rest of it is skipped without disturbing the next
  // cell.
  EXPECT_EQ(address_book::split_csv_preview_line(std::string(150, 'z') + ",b\n"),
            (std::vector<std::string>{std::string(99, 'z'), "b"}));
}

TEST_F(AddressBookPages, CsvPreviewIsScriptSafeAndConsumed) {
  // The third cell holds a doubled quote followed by script tags, so it tests the splitting and
  // the escaping at once.
  write_unit("/var/run/max_filled_row", "First,\"Last, Name\",\"x\"\"</script><script>alert(1)//\"\r\n");
  std::string out = run(csv_format_file, "csv_format_file");
  // Inside a script element HTML entities are not decoded, so quotes and angle brackets have to be
  // written as \x escapes. A raw "</script>" in a cell would end the element.
  EXPECT_EQ(out,
            "selarr[i++]=\"First\";selarr[i++]=\"Last, Name\";"
            "selarr[i++]=\"x\\x22\\x3c/script\\x3e\\x3cscript\\x3ealert(1)//\";\n");
  // The trace file receives the cells as they were split, without the escapes used on the page.
  EXPECT_EQ(read_unit("/var/run/hp_trg"),
            "target - First\ntarget - Last, Name\ntarget - x\"</script><script>alert(1)//\n");
  // The preview file is removed once it has been shown, so a second run finds nothing and writes
  // nothing.
  EXPECT_FALSE(unit_exists("/var/run/max_filled_row"));
  EXPECT_EQ(run(csv_format_file, "csv_format_file"), "");
}

TEST_F(AddressBookPages, CsvMarkers) {
  // Each of the three files controls one value: the export marker the first flag, the archive the
  // second, and the format marker the form field. The cases mix them so that a swapped pair would
  // be noticed.
  struct Case {
    bool export_marker, archive, format_marker;
    const char* flags;
    const char* format_field;
  } cases[] = {
      {false, false, false, "csvFileflag = \"0\";\ncsvFileName = \"0\";\n", "value=\"0\""},
      {true, false, true, "csvFileflag = \"1\";\ncsvFileName = \"0\";\n", "value=\"1\""},
      {true, true, false, "csvFileflag = \"1\";\ncsvFileName = \"1\";\n", "value=\"0\""},
  };
  for (const Case& c : cases) {
    test::fresh_unit_dirs({"/var/run"});
    // The marker is empty, since its existence is all that counts.
    if (c.export_marker) write_unit("/var/run/csv_export", "");
    if (c.archive) write_unit("/var/run/ab_csv.tar.gz", "x");
    if (c.format_marker) write_unit("/var/run/csv_format", "");
    // This has to run before get_csv_file, which removes the export marker that the first flag is
    // read from.
    EXPECT_EQ(run(get_csv_file_name, "get_csv_file_name"), c.flags);
    std::string status = run(csv_format_file_status, "csv_format_file_status");
    EXPECT_TRUE(has(status, "name=\"csvfrmt\" " + std::string(c.format_field))) << status;
    // Reading the status uses up the format marker, so it is reported once.
    EXPECT_FALSE(unit_exists("/var/run/csv_format"));
    EXPECT_EQ(run(get_csv_file, "get_csv_file"), "");
    EXPECT_FALSE(unit_exists("/var/run/csv_export"));
    // Only the marker goes with get_csv_file; the archive must stay if there was one.
    EXPECT_EQ(unit_exists("/var/run/ab_csv.tar.gz"), c.archive);
  }
  EXPECT_TRUE(commands.empty());
}

}  // namespace
}  // namespace zept::pagefill
