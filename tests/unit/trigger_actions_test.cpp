// The actions of the action triggers: parameters into action objects, and
// what running them does to the address book, the groups and the trigger
// tables.
#include "trigger_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "address_book.h"
#include "test_support.h"
#include "trigger_tables.h"
#include "triggers_test_root.h"

namespace zept::msgcore {
namespace {

using namespace triggers_test;

const std::string kBroadcast(trigger_records::kBroadcastTable);
const std::string kPreconf(trigger_records::kPreconfTable);
const std::string kAuthorised(trigger_records::kAuthorisedList);
// Stored in the group field of a preconfigured message that has no groups. Like a real entry in
// such a list it ends with the list separator "]|[".
const std::string kNull = "[null]]|[";

// ---------------------------------------------------------------------------
// Parameters into action objects.

struct BuildCase {
  // Also becomes the test's name in the suite below, so it has to be unique and made of letters,
  // digits and underscores only.
  const char* label;
  int action_class;
  std::string parameters;
  bool ucs2;
  std::string sender;
  // Expected.
  int code;
  // The defaults let a row stop at the last field it expects something in. Rows that expect
  // kActionNothing end at the code.
  std::string name = "";
  std::string number = "";
  std::string group = "";
  std::string text = "";
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of BuildCase.
// Failures then show the label instead of a dump of the object's bytes.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.label; }

// The rows pin down how parameters are split at ":" or ";" and where a missing one comes from.
// DELENTRY and ADDENTRY fall back to the sender's number, unless the sender is "0" (a request from
// the interface), which gives no number to fall back on. DELENTRY takes a number as typed, so
// "55-x" stays. ADDENTRY cleans it: "+1 (555) 12-34.5,6x/#" becomes "+1 (555) 12-34.5,6", and
// "5+55" becomes "555" because a plus counts only at the front.
class BuildAction : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildAction, GivesTheActionObject) {
  const BuildCase& c = GetParam();
  ActionParameters p;
  p.action_class = c.action_class;
  p.parameters = c.parameters;
  // With ucs2 set, each parameter is read in groups of four hex digits and the low byte of each
  // group is kept: "044a006F" gives 4a and 6F, so "Jo". A digit count that is not a multiple of
  // four, a non-hex digit or a zero code voids the whole action. ADDPRECONFSMS is the exception,
  // as its text stays hexadecimal and the separators become codes: "0048:0069;0021" turns into
  // "0048003a0069003b0021".
  p.ucs2 = c.ucs2;
  p.sender = c.sender;
  p.trigger_encoding = c.ucs2 ? 2 : 0;
  TriggerAction action = build_trigger_action(p);
  EXPECT_EQ(action.code, c.code);
  // Once the action is refused its other fields carry no promise, so they are not compared.
  if (action.code == kActionNothing) return;
  EXPECT_EQ(action.name, c.name);
  EXPECT_EQ(action.number, c.number);
  EXPECT_EQ(action.group, c.group);
  EXPECT_EQ(action.text, c.text);
}

// Longer than the 49 characters a name, number or group may keep; the rows that use these expect a
// cut to 49, not a refusal. Preconfigured texts are cut at 280 instead, a multiple of four, so a
// UCS-2 text cut there still ends on a whole code.
const std::string k60Letters(60, 'n');
const std::string k60Digits(60, '7');

// clang-format off
INSTANTIATE_TEST_SUITE_P(Parameters, BuildAction, ::testing::Values(
  // DELENTRY
  BuildCase{"del_nothing_is_the_sender", kActionDeleteEntry, "", false, "5551", kActionDeleteNumber, "", "5551"},
  BuildCase{"del_number_only", kActionDeleteEntry, ":555", false, "1", kActionDeleteNumber, "", "555"},
  BuildCase{"del_number_only_semicolon", kActionDeleteEntry, ";555", false, "1", kActionDeleteNumber, "", "555"},
  BuildCase{"del_name_and_number", kActionDeleteEntry, "John:555", false, "1", kActionDeleteEntry, "John", "555"},
  BuildCase{"del_name_semicolon_number", kActionDeleteEntry, "John;555", false, "1", kActionDeleteEntry, "John", "555"},
  BuildCase{"del_name_only", kActionDeleteEntry, "John", false, "1", kActionDeleteName, "John"},
  BuildCase{"del_separator_alone", kActionDeleteEntry, ":", false, "1", kActionNothing},
  BuildCase{"del_name_and_empty_number", kActionDeleteEntry, "John:", false, "1", kActionNothing},
  BuildCase{"del_nothing_no_sender", kActionDeleteEntry, "", false, "", kActionNothing},
  BuildCase{"del_nothing_interface_request", kActionDeleteEntry, "", false, "0", kActionNothing},
  BuildCase{"del_interface_request_by_number", kActionDeleteEntry, ":0", false, "0", kActionDeleteNumber, "", "0"},
  BuildCase{"del_numbers_not_cleaned", kActionDeleteEntry, "Ann:55-x", false, "1", kActionDeleteEntry, "Ann", "55-x"},
  BuildCase{"del_long_name_cut", kActionDeleteEntry, k60Letters, false, "1", kActionDeleteName, std::string(49, 'n')},
  // ADDENTRY
  BuildCase{"add_nothing_is_the_sender", kActionAddEntry, "", false, "+4917", kActionAddEntry, "+4917", "+4917"},
  BuildCase{"add_name_only_sender_number", kActionAddEntry, "John", false, "+4917", kActionAddEntry, "John", "+4917"},
  BuildCase{"add_name_empty_number_sender", kActionAddEntry, "John:", false, "+4917", kActionAddEntry, "John", "+4917"},
  BuildCase{"add_name_and_number", kActionAddEntry, "John;555", false, "1", kActionAddEntry, "John", "555"},
  BuildCase{"add_number_cleaned", kActionAddEntry, "John:+1 (555) 12-34.5,6x/#", false, "1", kActionAddEntry, "John", "+1 (555) 12-34.5,6"},
  BuildCase{"add_inner_plus_dropped", kActionAddEntry, "John:5+55", false, "1", kActionAddEntry, "John", "555"},
  BuildCase{"add_alphanumeric_sender", kActionAddEntry, "", false, "Vodafone", kActionNothing},
  BuildCase{"add_nothing_interface_request", kActionAddEntry, "", false, "0", kActionNothing},
  BuildCase{"add_name_only_interface_request", kActionAddEntry, "John", false, "0", kActionNothing},
  BuildCase{"add_interface_request_with_number", kActionAddEntry, "John:555", false, "0", kActionAddEntry, "John", "555"},
  BuildCase{"add_number_without_digit", kActionAddEntry, "John:abc", false, "1", kActionNothing},
  BuildCase{"add_number_only_punctuation", kActionAddEntry, "John:- ()", false, "1", kActionNothing},
  BuildCase{"add_name_lt", kActionAddEntry, "Jo<hn:555", false, "1", kActionNothing},
  BuildCase{"add_name_gt", kActionAddEntry, "Jo>hn", false, "555", kActionNothing},
  BuildCase{"add_name_cr", kActionAddEntry, "Jo\rhn:5", false, "1", kActionNothing},
  BuildCase{"add_name_lf", kActionAddEntry, "Jo\nhn:5", false, "1", kActionNothing},
  BuildCase{"add_no_name", kActionAddEntry, ":555", false, "1", kActionNothing},
  BuildCase{"add_long_fields_cut", kActionAddEntry, k60Letters + ":" + k60Digits, false, "1", kActionAddEntry, std::string(49, 'n'), std::string(49, '7')},
  BuildCase{"add_shell_and_quotes_plain", kActionAddEntry, "O'Brien \"$(id)\" `x` | & $HOME:555", false, "1", kActionAddEntry, "O'Brien \"$(id)\" `x` | & $HOME", "555"},
  BuildCase{"add_extra_parameters_ignored", kActionAddEntry, "John:555:more", false, "1", kActionAddEntry, "John", "555"},
  // ADDGROUP
  BuildCase{"group_missing", kActionAddGroup, "", false, "1", kActionNothing},
  BuildCase{"group_only", kActionAddGroup, "team", false, "1", kActionAddGroup, "", "", "team"},
  BuildCase{"group_and_name", kActionAddGroup, "team:John", false, "1", kActionAddGroup, "John", "", "team"},
  BuildCase{"group_name_number", kActionAddGroup, "team;John;+1 555", false, "1", kActionAddGroup, "John", "+1 555", "team"},
  BuildCase{"group_name_empty_number", kActionAddGroup, "team:John:", false, "1", kActionAddGroup, "John", "", "team"},
  BuildCase{"group_contact_name_lt", kActionAddGroup, "team:Jo<hn:555", false, "1", kActionNothing},
  BuildCase{"group_contact_name_lt_no_number", kActionAddGroup, "team:Jo<hn", false, "1", kActionNothing},
  BuildCase{"group_name_itself_gt", kActionAddGroup, "te>am", false, "1", kActionNothing},
  BuildCase{"group_number_without_name", kActionAddGroup, "team::555", false, "1", kActionNothing},
  BuildCase{"group_number_cleaned_empty", kActionAddGroup, "team:John:abc", false, "1", kActionNothing},
  BuildCase{"group_long_group_cut", kActionAddGroup, k60Letters, false, "1", kActionAddGroup, "", "", std::string(49, 'n')},
  // DELGROUP
  BuildCase{"delgroup", kActionDeleteGroup, "team", false, "1", kActionDeleteGroup, "", "", "team"},
  BuildCase{"delgroup_missing", kActionDeleteGroup, "", false, "1", kActionNothing},
  // ADDPRECONFSMS: the whole text, separators included.
  BuildCase{"preconf_text", kActionAddPreconf, "Meet at 5: room;2", false, "1", kActionAddPreconf, "", "", "", "Meet at 5: room;2"},
  BuildCase{"preconf_empty", kActionAddPreconf, "", false, "1", kActionNothing},
  BuildCase{"preconf_cut_to_280", kActionAddPreconf, std::string(300, 'x'), false, "1", kActionAddPreconf, "", "", "", std::string(280, 'x')},
  // UCS-2: each parameter back to characters, the low byte of each code.
  BuildCase{"ucs2_name_and_number", kActionAddEntry, "004a006f0068006e:0035003500350031", true, "1", kActionAddEntry, "John", "5551"},
  BuildCase{"ucs2_low_byte", kActionAddEntry, "044a006F:0035", true, "1", kActionAddEntry, "Jo", "5"},
  BuildCase{"ucs2_odd_digit_count", kActionAddEntry, "004a006f0068006", true, "1", kActionNothing},
  BuildCase{"ucs2_one_digit_too_many", kActionAddEntry, "004a006f0068006e0", true, "1", kActionNothing},
  BuildCase{"ucs2_odd_digits_in_number", kActionAddEntry, "004a:003", true, "1", kActionNothing},
  BuildCase{"ucs2_not_hex", kActionAddEntry, "004g", true, "1", kActionNothing},
  BuildCase{"ucs2_nul", kActionAddEntry, "004a0000:0035", true, "1", kActionNothing},
  BuildCase{"ucs2_name_lt", kActionAddEntry, "004a003c:0035", true, "1", kActionNothing},
  BuildCase{"ucs2_del_number_only", kActionDeleteEntry, ":00350035", true, "1", kActionDeleteNumber, "", "55"},
  BuildCase{"ucs2_del_name_only", kActionDeleteEntry, "004a006f", true, "1", kActionDeleteName, "Jo"},
  BuildCase{"ucs2_del_odd", kActionDeleteEntry, "004a006", true, "1", kActionNothing},
  BuildCase{"ucs2_group_and_name", kActionAddGroup, "007400650061006d;004a006f", true, "1", kActionAddGroup, "Jo", "", "team"},
  BuildCase{"ucs2_delgroup", kActionDeleteGroup, "0074", true, "1", kActionDeleteGroup, "", "", "t"},
  BuildCase{"ucs2_preconf_stays_hex", kActionAddPreconf, "0048:0069;0021", true, "1", kActionAddPreconf, "", "", "", "0048003a0069003b0021"},
  BuildCase{"ucs2_preconf_not_hex", kActionAddPreconf, "004", true, "1", kActionNothing},
  BuildCase{"ucs2_preconf_cut_aligned", kActionAddPreconf, std::string(284, 'a'), true, "1", kActionAddPreconf, "", "", "", std::string(280, 'a')}
), [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.label); });
// clang-format on

TEST(BuildActionClasses, OtherClassesAndEncodingCarried) {
  // These values are none of the classes the builder handles, so valid-looking parameters and a
  // sender still give no action.
  for (int other : {0, 6, 7, 8, 42})
    EXPECT_EQ(build_trigger_action({other, "x", false, "1", 0}).code, kActionNothing) << other;
  // The encoding number is carried through separately from the ucs2 flag: 3 goes in and 3 comes
  // out, although the table above pairs ucs2 only with 2.
  TriggerAction action = build_trigger_action({kActionAddPreconf, "0041", true, "1", 3});
  EXPECT_EQ(action.code, kActionAddPreconf);
  EXPECT_EQ(action.encoding, 3);
}

// ---------------------------------------------------------------------------
// Running the actions.

class RunAction : public TriggerTest {
 protected:
  // Tests that don't choose a mode run with contacts keyed by name.
  void SetUp() override {
    TriggerTest::SetUp();
    use_mode(KeyMode::by_name);
  }
  // Loading empty texts leaves a book without contacts in the given mode. Call it before adding
  // anything, since whatever was there is replaced.
  void use_mode(KeyMode mode) {
    book().load_from_text(mode, "", "");
    book().status() = "Invalid String to Parse";
  }
  // The same book that run_trigger_action works on, which is why the tests can prepare it and
  // inspect it directly.
  AddressBook& book() { return address_book(); }

  // Puts a contact straight into the store, past the parameter checks and number cleaning of
  // build_trigger_action. key_value decides by mode whether the name or the number is the key, so
  // tests need not care. A failed ASSERT leaves only this helper; the calling test carries on.
  void add(const std::string& name, const std::string& number) {
    auto [key, value] = book().key_value(name, number);
    ASSERT_NE(book().ab_insert(key, value, "d"), nullptr) << name << " " << number;
  }
  // Looks for this exact pair, so it tells apart two contacts that share a name or a number.
  bool has(const std::string& name, const std::string& number) {
    auto [key, value] = book().key_value(name, number);
    return book().find(key, value) != nullptr;
  }
  // Every contact as "name/number" in listing order.
  std::vector<std::string> contacts() {
    std::vector<std::string> out;
    book().tree().traverse([&](const Contact& c) {
      out.push_back(std::string(book().name_of(c)) + "/" + std::string(book().number_of(c)));
      return true;
    });
    return out;
  }
  std::vector<std::string> members(const std::string& group) {
    std::vector<std::string> out;
    const ContactGroup* g = book().groups().find(group);
    // A marker rather than an empty list, so that a missing group can't pass for a group without
    // members.
    if (!g) return {"<no group>"};
    for (const Contact* c : g->members)
      out.push_back(std::string(book().name_of(*c)) + "/" + std::string(book().number_of(*c)));
    return out;
  }
  // Creates the group directly in the book, without an action, for tests that need it to exist
  // beforehand.
  void make_group(const std::string& name) {
    std::string status;
    ASSERT_NE(book().groups().group_create(name, {}, status), nullptr) << status;
  }

  // Builds from an SMS's parameters and runs it; the code.
  int sms(int action_class, const std::string& parameters, const std::string& sender = "0170",
          bool ucs2 = false, int encoding = 0) {
    // The braces fill ActionParameters by position: class, parameters, ucs2, sender, encoding. A
    // change in the order of its fields would change what each argument means here.
    TriggerAction action =
        build_trigger_action({action_class, parameters, ucs2, sender, encoding});
    run_trigger_action(action);
    // This is the code the builder chose, not the outcome of the run. A store that refuses the
    // contact still leaves kActionAddEntry here, so tests must look at the book to see what
    // happened.
    return action.code;
  }

  using Strings = std::vector<std::string>;
};

// Takes WithParamInterface instead of TestWithParam because RunAction already brings in the
// GoogleTest base class.
class RunActionBothModes : public RunAction, public ::testing::WithParamInterface<KeyMode> {
 protected:
  void SetUp() override {
    RunAction::SetUp();
    // The base set-up has just loaded a by_name book; this replaces it with an empty one in the
    // mode under test.
    use_mode(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(KeyModes, RunActionBothModes,
                         ::testing::Values(KeyMode::by_name, KeyMode::by_number),
                         [](const ::testing::TestParamInfo<KeyMode>& info) {
                           return info.param == KeyMode::by_name ? "name_mode" : "number_mode";
                         });

TEST_P(RunActionBothModes, AddEntryStoresNameAndNumberInTheModesOrder) {
  EXPECT_EQ(sms(kActionAddEntry, "", "+4917"), kActionAddEntry);
  EXPECT_EQ(sms(kActionAddEntry, "John", "+4917"), kActionAddEntry);
  EXPECT_EQ(sms(kActionAddEntry, "Ann:555"), kActionAddEntry);
  // By name the order is "+4917", "Ann", "John". By number the two "+4917" contacts come first,
  // with the tie settled by name ("+4917" before "John"), and "555" follows.
  EXPECT_EQ(contacts(), GetParam() == KeyMode::by_name
                            ? (Strings{"+4917/+4917", "Ann/555", "John/+4917"})
                            : (Strings{"+4917/+4917", "John/+4917", "Ann/555"}));
  // Added with an empty description.
  auto [key, value] = book().key_value("Ann", "555");
  EXPECT_EQ(book().find(key, value)->description(), "");
  // A duplicate is refused and changes nothing.
  sms(kActionAddEntry, "Ann:555");
  EXPECT_EQ(book().contact_count(), 3);
}

TEST_F(RunAction, AddEntryRefusalsChangeNothing) {
  EXPECT_EQ(sms(kActionAddEntry, "Jo<hn:555"), kActionNothing);
  // The builder rejects "<", ">" and line breaks in a name but lets "^|^" pass. That sequence
  // separates the fields of a stored contact record, so the refusal comes one step later and the
  // code is still kActionAddEntry.
  EXPECT_EQ(sms(kActionAddEntry, "Ann^|^x:555"), kActionAddEntry);  // the store refuses it
  EXPECT_EQ(book().contact_count(), 0);
}

TEST_F(RunAction, AddEntryStoresShellAndQuoteCharactersAsText) {
  // At 42 characters the name stays below the limit of 49. A longer one would be cut and the exact
  // lookup below would miss it.
  const std::string name = "O'Brien \"$(touch /tmp/x)\" `id` | & $HOME \\";
  EXPECT_EQ(sms(kActionAddEntry, name + ":555"), kActionAddEntry);
  EXPECT_TRUE(has(name, "555"));
  EXPECT_FALSE(std::filesystem::exists(host("/tmp/x")));
}

TEST_F(RunAction, AddEntryAtTheLimitIsRefused) {
  // Fills the book in one load with records of the form name, number and two empty fields, each
  // closed by "^|^", such as "n0^|^0^|^^|^^|^".
  std::string records;
  for (int i = 0; i < kMaxContacts; ++i)
    records += "n" + std::to_string(i) + "^|^" + std::to_string(i) + "^|^^|^^|^\n";
  book().load_from_text(KeyMode::by_name, "", records);
  // Without this check a load that dropped records would leave room, and the refusal below would
  // be tested for nothing.
  ASSERT_EQ(book().contact_count(), kMaxContacts);
  // The builder doesn't look at how full the book is, so the code is that of a normal add; the
  // refusal shows only in the count and the lookup.
  EXPECT_EQ(sms(kActionAddEntry, "Zed:999999"), kActionAddEntry);
  EXPECT_EQ(book().contact_count(), kMaxContacts);
  EXPECT_FALSE(has("Zed", "999999"));
}

// Names are compared whole and without regard to case: "john" takes John/1, john/2 and JOHN/3 but
// not Johnny/4. Ann/1 stays although she shares a number with a deleted contact.
TEST_P(RunActionBothModes, DeleteByNameOnlyDeletesEveryContactOfThatName) {
  add("John", "1");
  add("john", "2");
  add("JOHN", "3");
  add("Johnny", "4");
  add("Ann", "1");
  write(kAuthorised, table({{"John", "1"}, {"JOHN", "3"}, {"Ann", "1"}}));
  EXPECT_EQ(sms(kActionDeleteEntry, "john"), kActionDeleteName);
  EXPECT_EQ(contacts(), (Strings{"Ann/1", "Johnny/4"}));
  // Each deleted contact left the authorised senders under its own spelling.
  EXPECT_EQ(records_of(kAuthorised), (std::vector<Strings>{{"Ann", "1"}}));
  // Nobody of that name: nothing changes.
  sms(kActionDeleteEntry, "Zed");
  EXPECT_EQ(book().contact_count(), 2);
}

TEST_P(RunActionBothModes, DeleteByNumberOnlyDeletesTheFirstContactWithIt) {
  add("Bob", "555");
  add("Ann", "555");
  // A longer number that begins with 555, there to show that the whole number must match.
  add("Cat", "5556");
  EXPECT_EQ(sms(kActionDeleteEntry, ":555"), kActionDeleteNumber);
  EXPECT_EQ(book().contact_count(), 2);
  // By name Ann sorts before Bob. By number both have 555 and the name breaks the tie, so Ann is
  // first again.
  EXPECT_FALSE(has("Ann", "555"));  // first in listing order in both modes
  EXPECT_TRUE(has("Bob", "555"));
  EXPECT_TRUE(has("Cat", "5556"));
}

TEST_P(RunActionBothModes, DeleteWithoutParametersDeletesTheSendersNumber) {
  add("Me", "+4917");
  // One digit longer than the sender's number, so it would go too if only the beginning were
  // compared.
  add("Other", "+49170");
  EXPECT_EQ(sms(kActionDeleteEntry, "", "+4917"), kActionDeleteNumber);
  EXPECT_EQ(contacts(), (Strings{"Other/+49170"}));
}

TEST_P(RunActionBothModes, DeleteByNameAndNumberLeavesTheSenderLists) {
  add("Ann", "0171");
  add("Ann", "0172");
  make_group("team");
  // group_add_member wants the key and the value of the contact, and which of them is the name
  // depends on the mode. Taking both from key_value keeps the call right in either mode.
  book().groups().group_add_member("team", book().find(book().key_value("Ann", "0171").first,
                                                       book().key_value("Ann", "0171").second),
                                   book().status());
  // Field 4 of a broadcast record lists groups and field 6 lists senders as name and number in
  // turn, each item closed by "]|[".
  write(kBroadcast, table({{"enc=0", "1", "A", "t", "team]|[", "YES", "Ann]|[0171]|[Bob]|[2]|["}}));
  write(kAuthorised, table({{"Ann", "0171"}, {"Ann", "0172"}}));
  EXPECT_EQ(sms(kActionDeleteEntry, "Ann:0171"), kActionDeleteEntry);
  EXPECT_EQ(contacts(), (Strings{"Ann/0172"}));
  EXPECT_EQ(members("team"), Strings{});
  // Both items of the pair "Ann]|[0171]|[" are gone, so the rest of the list still reads as name,
  // number.
  EXPECT_EQ(records_of(kBroadcast)[0][6], "Bob]|[2]|[");
  // The other Ann keeps her entry, as name and number must both match here.
  EXPECT_EQ(records_of(kAuthorised), (std::vector<Strings>{{"Ann", "0172"}}));
  // A contact that is not there: nothing changes anywhere.
  std::string before = read(kAuthorised);
  sms(kActionDeleteEntry, "Ann:0999");
  EXPECT_EQ(book().contact_count(), 1);
  EXPECT_EQ(read(kAuthorised), before);
}

TEST_F(RunAction, DeleteGroupLeavesTheTriggerGroupLists) {
  add("Ann", "1");
  make_group("Team");
  make_group("all");
  // Two groups in the list show that only the deleted one is taken out and its neighbour keeps its
  // separator.
  write(kBroadcast, table({{"enc=0", "1", "A", "t", "Team]|[all]|[", "NO", ""}}));
  write(kPreconf, table({{"enc=0", "p", "Team]|["}}));
  EXPECT_EQ(sms(kActionDeleteGroup, "team"), kActionDeleteGroup);  // any letter case
  EXPECT_EQ(book().groups().find("Team"), nullptr);
  EXPECT_NE(book().groups().find("all"), nullptr);
  EXPECT_EQ(records_of(kBroadcast)[0][4], "all]|[");
  // Taking out the last group leaves the field empty; the "[null]" entry is not put in its place.
  EXPECT_EQ(records_of(kPreconf)[0][2], "");
  // Deleting a group doesn't delete contacts.
  EXPECT_EQ(book().contact_count(), 1);
  // An unknown group changes nothing.
  std::string before = read(kBroadcast);
  sms(kActionDeleteGroup, "nope");
  EXPECT_EQ(read(kBroadcast), before);
}

TEST_P(RunActionBothModes, AddGroupCreatesAndAddsByNumberOrByName) {
  EXPECT_EQ(sms(kActionAddGroup, "team"), kActionAddGroup);
  EXPECT_EQ(members("team"), Strings{});
  // A new contact with its number, put in the group.
  EXPECT_EQ(sms(kActionAddGroup, "team:Ann:555"), kActionAddGroup);
  EXPECT_TRUE(has("Ann", "555"));
  EXPECT_EQ(members("team"), (Strings{"Ann/555"}));
  // An existing identical contact is fine; the group is kept, not made again.
  add("Bob", "666");
  // "TEAM" finds the existing "team", so the group count stays at 1.
  EXPECT_EQ(sms(kActionAddGroup, "TEAM:Bob:666"), kActionAddGroup);
  EXPECT_EQ(book().contact_count(), 2);
  EXPECT_EQ(book().groups().group_count(), 1);
  // By name only: the first contact of that name.
  add("Cat", "888");
  // Added after Cat/888 but listed before it in both modes, which makes this the contact that
  // "crew:cat" picks.
  add("Cat", "777");
  add("Dan", "777");  // shares Cat's number
  EXPECT_EQ(sms(kActionAddGroup, "crew:cat"), kActionAddGroup);
  EXPECT_EQ(sms(kActionAddGroup, "crew:Dan"), kActionAddGroup);
  // In number mode Dan is found by his name, not as the first contact of
  // the number he shares with Cat.
  EXPECT_EQ(members("crew"), (Strings{"Cat/777", "Dan/777"}));
  // A name nobody has: the group is there, no member added.
  EXPECT_EQ(sms(kActionAddGroup, "solo:Zed"), kActionAddGroup);
  EXPECT_EQ(members("solo"), Strings{});
  // Ann, Bob, two Cats and Dan. Zed was given without a number, and a name alone creates no
  // contact.
  EXPECT_EQ(book().contact_count(), 5);
}

// The contact's name is checked before anything is stored, so a bad one also keeps the group from
// being made, with or without a number.
TEST_F(RunAction, AddGroupWithAnInvalidContactNameDoesNothing) {
  EXPECT_EQ(sms(kActionAddGroup, "team:Jo<hn:555"), kActionNothing);
  EXPECT_EQ(sms(kActionAddGroup, "team:Jo>hn"), kActionNothing);
  EXPECT_EQ(book().groups().group_count(), 0);
  EXPECT_EQ(book().contact_count(), 0);
}

TEST_F(RunAction, AddGroupBeyondFiftyGroupsAddsNoContact) {
  for (int i = 0; i < kMaxGroups; ++i) make_group("g" + std::to_string(i));
  // The group can't be created once kMaxGroups exist, and then the contact isn't stored either, so
  // no half-done action remains.
  sms(kActionAddGroup, "extra:Ann:555");
  EXPECT_EQ(book().groups().group_count(), kMaxGroups);
  EXPECT_EQ(book().contact_count(), 0);
}

TEST_F(RunAction, AddGroupLogsItsOutcome) {
  // The directory has to exist before the sink can create its socket file in it, and the sink has
  // to listen before the action logs.
  std::filesystem::create_directories(host("/dev"));
  test::LogSink sink(host("/dev/log"));
  sms(kActionAddGroup, "team:Ann:555");
  EXPECT_TRUE(
      sink.wait_for("add_grp() - Group Name - team; Name - Ann; Number - 555 - SUCCESS"));
}

TEST_F(RunAction, AddPreconfStoresWithoutGroupsAndRefusesADuplicate) {
  EXPECT_EQ(sms(kActionAddPreconf, "Meet at 5: room 2"), kActionAddPreconf);
  // The action's encoding number 0 is written as "enc=0", and the text keeps its colon because
  // this class does not split its parameters.
  EXPECT_EQ(records_of(kPreconf), (std::vector<Strings>{{"enc=0", "Meet at 5: room 2", kNull}}));
  sms(kActionAddPreconf, "MEET AT 5: ROOM 2");  // the same text ignoring case
  EXPECT_EQ(records_of(kPreconf).size(), 1u);
  // UCS-2: the text stays hexadecimal, with its separators as codes.
  EXPECT_EQ(sms(kActionAddPreconf, "0048:0069", "1", true, 4), kActionAddPreconf);
  // The colon between the two codes is stored as 003a, its own UCS-2 code.
  EXPECT_EQ(records_of(kPreconf)[1], (Strings{"enc=4", "0048003a0069", kNull}));
  // A text that would break the record is refused.
  sms(kActionAddPreconf, "a^|^b");
  EXPECT_EQ(records_of(kPreconf).size(), 2u);
}

TEST_F(RunAction, AddPreconfIsNotStoredInAFullTable) {
  std::vector<std::vector<std::string>> full;
  // Each text is different and none equals "one more", so only the limit of 100 records can cause
  // the refusal below.
  for (int i = 0; i < 100; ++i) full.push_back({"enc=0", "m" + std::to_string(i), kNull});
  write(kPreconf, table(full));
  sms(kActionAddPreconf, "one more");
  EXPECT_EQ(records_of(kPreconf).size(), 100u);
}

TEST_F(RunAction, StoringAPreconfiguredMessageInStoredForm) {
  // No conversion: a UCS-2 text typed as in encoding 2 would be converted by
  // the GUI command, not here.
  EXPECT_EQ(trigger_store_preconf("enc=2", "0041", "team]|["), "SUCCESS");
  EXPECT_EQ(records_of(kPreconf), (std::vector<Strings>{{"enc=2", "0041", "team]|["}}));
  // The duplicate check compares the stored text alone: "0041" under enc=0 clashes with "0041"
  // under enc=2.
  EXPECT_EQ(trigger_store_preconf("enc=0", "0041", kNull),
            "ERROR:Pre Configured message already exists.");
  EXPECT_EQ(trigger_store_preconf("enc=9", "x", kNull), "ERROR");
  EXPECT_EQ(trigger_store_preconf("enc=0", "", kNull), "ERROR");
  EXPECT_EQ(trigger_store_preconf("enc=0", "a^|^b", kNull), "ERROR");
  // Followed by the field separator this would be stored as "ends^|^|^", and a reader would find
  // the separator two characters early and split the record wrongly.
  EXPECT_EQ(trigger_store_preconf("enc=0", "ends^|", kNull), "ERROR");
  EXPECT_EQ(records_of(kPreconf).size(), 1u);
  // The GUI command still converts, and shares the duplicate rule.
  EXPECT_EQ(trigger_add_preconf("enc=2^|^41;42^|^^|^"), "SUCCESS");
  // "41;42" is hexadecimal with one code per item, each widened to four digits. The empty group
  // field became the "[null]" entry.
  EXPECT_EQ(records_of(kPreconf)[1], (Strings{"enc=2", "00410042", kNull}));
  EXPECT_EQ(trigger_add_preconf("enc=0^|^0041^|^^|^"),
            "ERROR:Pre Configured message already exists.");
}

TEST_F(RunAction, UcsTwoParametersReachTheAddressBookAsCharacters) {
  EXPECT_EQ(sms(kActionAddEntry, "004a006f0068006e:0035003500350031", "1", true, 2),
            kActionAddEntry);
  EXPECT_TRUE(has("John", "5551"));
  // Fifteen digits are not a whole number of four-digit codes, so the action is refused even
  // though the number part is fine.
  EXPECT_EQ(sms(kActionAddEntry, "004a006f0068006:0035", "1", true, 2), kActionNothing);
  EXPECT_EQ(book().contact_count(), 1);
}

TEST_F(RunAction, OtherCodesDoNothing) {
  add("Ann", "1");
  for (int code : {0, 6, 7, 8}) {
    // Filled in by hand, since the builder never returns these codes with a name and number. The
    // pair matches a real contact, so a wrongly handled code would be able to delete it.
    TriggerAction action;
    action.code = code;
    action.name = "Ann";
    action.number = "1";
    run_trigger_action(action);
  }
  EXPECT_EQ(book().contact_count(), 1);
  // Running these codes doesn't even create the table file.
  EXPECT_FALSE(exists(kPreconf));
}

}  // namespace
}  // namespace zept::msgcore
