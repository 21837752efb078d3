// Trigger lookup, encodings, text conversion and the sender checks.
#include <gtest/gtest.h>

#include "trigger_tables.h"
#include "triggers_test_root.h"

namespace zept::msgcore {
namespace {

using namespace triggers_test;

// Looks keywords up in hand-built action and broadcast tables, and checks the helpers around the
// lookup: encoding match, text conversion and sender authorisation. A lookup gives no value or one
// string of fields joined by "^|^". Its first field tells the tables apart: TRIGGERSMS for a
// broadcast record, the record's own command for an action record. Tests that need table files use
// the fixture, while the plain string helpers run without one.
const std::string kBroadcast = "/var/config/trigger_broadcast";
const std::string kAction = "/var/config/trigger_ctrl";
const std::string kAuthorised = "/var/config/authenticate_list";

class TriggerLookup : public TriggerTest {};

TEST_F(TriggerLookup, KeywordIsComparedOverTheMessageKeywordsLength) {
  write(kBroadcast, table({{"enc=0", "1", "MEET", "see you", "g1]|[", "NO", ""}}));
  // The entry holds the record's encoding, priority, text, groups, flag and sender list. The
  // keyword is left out, and the empty sender list still gets its delimiter.
  const std::string entry = "TRIGGERSMS^|^0^|^1^|^see you^|^g1]|[^|^NO^|^^|^";
  EXPECT_EQ(get_trigger_entry_from_file("meet", 0), entry);
  // Only the two characters of "me" are compared, without regard to case, so MEET matches. With
  // "meeting" seven characters count and MEET is too short.
  EXPECT_EQ(get_trigger_entry_from_file("me", 0), entry);
  EXPECT_EQ(get_trigger_entry_from_file("meeting", 0), std::nullopt);
  EXPECT_EQ(get_trigger_entry_from_file("hello", 0), std::nullopt);
  // An empty keyword would match every trigger.
  EXPECT_EQ(get_trigger_entry_from_file("", 0), std::nullopt);
}

TEST_F(TriggerLookup, ActionTableIsSearchedFirstAndPriorityDefaultsToTwo) {
  write(kAction, table({{"enc=0", "JOIN", "ADDENTRY", "YES"}}));
  write(kBroadcast, table({{"enc=0", "7", "JOIN", "t", "", "NO", ""},
                           {"enc=0", "x", "PARTY", "t", "", "NO", ""}}));
  // JOIN stands in both tables, and the action record wins. Its entry puts the encoding last and
  // has no closing delimiter, unlike a broadcast entry.
  EXPECT_EQ(get_trigger_entry_from_file("join", 0), "ADDENTRY^|^YES^|^0");
  // The priority "x" is not a number, so the entry carries 2.
  EXPECT_EQ(get_trigger_entry_from_file("party", 0), "TRIGGERSMS^|^0^|^2^|^t^|^^|^NO^|^^|^");
}

TEST_F(TriggerLookup, EncodingsMatchAsDefined) {
  // In these cases 0 and 1 match only themselves, while a message of encoding 2 also matches
  // records of encoding 3 and 4.
  struct Case {
    int message, record;
    bool match;
  } cases[] = {{0, 0, true},  {1, 1, true},  {0, 1, false}, {1, 0, false}, {2, 0, false},
               {2, 1, false}, {2, 2, true},  {2, 3, true},  {2, 4, true},  {0, 2, false}};
  for (const Case& c : cases)
    EXPECT_EQ(trigger_encodings_match(c.message, c.record), c.match) << c.message << c.record;
  write(kBroadcast, table({{"enc=0", "1", "004d", "t", "", "NO", ""}}));
  // The keyword text is identical, so the encoding alone decides: message encoding 2 does not
  // match the record's 0.
  EXPECT_EQ(get_trigger_entry_from_file("004d", 2), std::nullopt);
  EXPECT_TRUE(get_trigger_entry_from_file("004d", 0));
}

TEST_F(TriggerLookup, CorruptOrMissingTablesGiveNoTrigger) {
  EXPECT_EQ(get_trigger_entry_from_file("meet", 0), std::nullopt);
  const std::string good = table({{"enc=0", "1", "MEET", "t", "", "NO", ""}});
  // The inputs are, in turn, a length that is not a number, a zero length, a length far past the
  // end, too few fields, an encoding of 9 and a record that stops after its encoding.
  for (const std::string& data :
       {std::string("x") + good, std::string("0") + good.substr(2), std::string("99999") + good,
        table({{"enc=0", "1", "MEET"}}), table({{"enc=9", "1", "MEET", "t", "", "NO", ""}}),
        std::string("12^|^enc=0^|^")}) {
    write(kBroadcast, data);
    EXPECT_EQ(get_trigger_entry_from_file("meet", 0), std::nullopt) << data;
  }
  // A good record before a broken length is still found.
  write(kBroadcast, good + "zz");
  EXPECT_TRUE(get_trigger_entry_from_file("meet", 0));
}

TEST(TriggerText, ConversionToStoredForm) {
  EXPECT_EQ(convert_trigger_text(0, "Hi;&#1;"), "Hi;&#1;");
  // Each hexadecimal value is padded to four digits, so 48 and 65 become 0048 and 0065. The
  // semicolons are not kept.
  EXPECT_EQ(convert_trigger_text(2, "48;65;"), "00480065");
  EXPECT_EQ(convert_trigger_text(2, "4e2d"), "4e2d");
  // Encoding 3 lists decimal values: 72 is hexadecimal 48 and 101 is 65, which gives the same
  // stored text as above.
  EXPECT_EQ(convert_trigger_text(3, "72;101"), "00480065");
  // Encoding 4 mixes plain characters with decimal references: 20013 is hexadecimal 4e2d, and "A"
  // and "b" become 0041 and 0062.
  EXPECT_EQ(convert_trigger_text(4, "A&#20013;b"), "00414e2d0062");
  EXPECT_EQ(convert_trigger_text(4, "&#x;"), "00260023007800" "3b");
  // Values must be digits of the right base and fit in four hexadecimal digits: 70000 is above
  // 65535, and hexadecimal 10000 is one above the limit.
  for (auto [encoding, text] : {std::pair{2, "zz"}, {3, "12a"}, {3, "70000"}, {2, "10000"},
                                {4, "&#70000;"}, {2, "-1"}})
    EXPECT_EQ(convert_trigger_text(encoding, text), std::nullopt) << text;
}

TEST(TriggerSenders, NumberNormalisation) {
  EXPECT_EQ(normalise_number("+44 (20) 7946-0000"), "+442079460000");
  // A plus sign is kept only at the start of the number.
  EXPECT_EQ(normalise_number("4+4"), "44");
  EXPECT_EQ(normalise_number("Vodafone"), "");
}

TEST_F(TriggerLookup, ActionAuthorisationUsesTheAuthorisedList) {
  EXPECT_TRUE(action_sender_authorised("NO", "anything"));
  EXPECT_TRUE(action_sender_authorised("yes", ""));  // only "YES" exactly asks for the list
  EXPECT_FALSE(action_sender_authorised("YES", "+4479"));  // no list file
  write(kAuthorised, table({{"Ann", "+44 7946 0000"}}));
  // The listed number and the sender are both reduced to "+4479460000" before they are compared.
  EXPECT_TRUE(action_sender_authorised("YES", "+44-7946-0000"));
  EXPECT_TRUE(action_sender_authorised("YES", "+447946"));  // the beginning of a listed number
  // An empty string begins every number, so a sender with no digits needs a refusal of its own.
  // "+447946111" differs from the listed number after "+447946", and the last sender lacks the
  // leading plus.
  for (const char* refused : {"", "Vodafone", "+447946111", "447946$(reboot)1"})
    EXPECT_FALSE(action_sender_authorised("YES", refused)) << refused;
}

TEST(TriggerSenders, BroadcastAuthorisationUsesTheTriggersSenders) {
  const std::string senders = "Ann]|[+447946]|[Bob]|[0123]|[";
  EXPECT_TRUE(broadcast_sender_authorised("NO", senders, "999"));
  EXPECT_TRUE(broadcast_sender_authorised("YES", senders, "0123"));
  EXPECT_TRUE(broadcast_sender_authorised("YES", senders, "+44 79"));
  EXPECT_FALSE(broadcast_sender_authorised("YES", senders, "Ann"));  // names are skipped
  EXPECT_FALSE(broadcast_sender_authorised("YES", senders, ""));
  EXPECT_FALSE(broadcast_sender_authorised("YES", senders, "999"));
  // Any flag but "NO" and "YES" refuses here, even for a listed number, whereas the action check
  // above lets the flag "yes" through.
  EXPECT_FALSE(broadcast_sender_authorised("maybe", senders, "0123"));
}

}  // namespace
}  // namespace zept::msgcore
