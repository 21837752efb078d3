// The GUI maintenance of the trigger tables, through the command table.
#include <gtest/gtest.h>

#include "gui_commands.h"
#include "trigger_lists.h"
#include "trigger_tables.h"
#include "triggers_test_root.h"

namespace zept::msgcore {
namespace {

using namespace triggers_test;

// Paths as the commands report them. The tests hand them to helpers such as host(), read() and
// records_of(), which look below the test's own root.
const std::string kBroadcast = "/var/config/trigger_broadcast";
const std::string kAction = "/var/config/trigger_ctrl";
const std::string kPreconf = "/var/config/preconf_sms";
const std::string kAuthorised = "/var/config/authenticate_list";

class TriggerCommands : public TriggerTest {
 protected:
  // Tests can go through the same command text the GUI sends, as run() dispatches it to the
  // handlers registered here.
  void SetUp() override {
    TriggerTest::SetUp();
    register_trigger_commands(commands_);
  }
  std::string run(const std::string& command) { return commands_.dispatch(command); }
  GuiCommands commands_;
};

// Builds the seven fields of a broadcast trigger, each closed by "^|^": encoding, "1", keyword,
// text, groups, "NO" and an empty sender list. broadcast("MEET") gives
// "enc=0^|^1^|^MEET^|^text^|^g1]|[^|^NO^|^^|^".
std::string broadcast(const std::string& keyword, const std::string& encoding = "enc=0",
                      const std::string& text = "text") {
  return encoding + "^|^1^|^" + keyword + "^|^" + text + "^|^g1]|[^|^NO^|^^|^";
}

TEST_F(TriggerCommands, TablePathsAndCounts) {
  EXPECT_EQ(run("get-sms trigger sms^|^"), kBroadcast);
  EXPECT_EQ(run("get-sms trigger ctrl_data^|^"), kAction);
  EXPECT_EQ(run("get-sms trigger preconf_sms^|^"), kPreconf);
  EXPECT_EQ(run("get-sms trigger auth-list^|^"), kAuthorised);
  EXPECT_EQ(run("get-sms trigger other^|^"), "ERROR");
  EXPECT_EQ(get_trigger_total_entries("trigger^|^sms^|^"), "0");
  EXPECT_EQ(run("add-sms trigger sms " + broadcast("MEET")), "SUCCESS");
  EXPECT_EQ(get_trigger_total_entries("trigger^|^sms^|^"), "1");
  EXPECT_EQ(get_trigger_total_entries("trigger^|^ctrl_data^|^"), "5");
  EXPECT_EQ(get_trigger_total_entries("trigger^|^other^|^"), "ERROR");
  // No value means the request is not about triggers at all, whereas an unknown trigger table is
  // answered with "ERROR".
  EXPECT_EQ(get_trigger_total_entries("phone_book^|^"), std::nullopt);
  // Action triggers can be edited but not added.
  EXPECT_EQ(run("add-sms trigger ctrl_data a^|^b^|^"), "ERROR");
}

TEST_F(TriggerCommands, AddEditDeleteBroadcastTriggers) {
  EXPECT_EQ(run("add-sms trigger sms " + broadcast("MEET")), "SUCCESS");
  EXPECT_EQ(run("add-sms trigger sms " + broadcast("meet")), "ERROR:Broadcast Trigger Already Exists.");
  EXPECT_EQ(run("add-sms trigger sms " + broadcast("48;49", "enc=2", "54;")), "SUCCESS");
  auto records = records_of(kBroadcast);
  ASSERT_EQ(records.size(), 2u);
  // The hexadecimal items 48 and 49 are each widened to four digits when stored.
  EXPECT_EQ(records[1][2], "00480049");
  // Replies to an edit carry "ERROR: " in front of the actual result, so a successful one reads
  // "ERROR: SUCCESS". Here record 2 would take the keyword of record 1.
  EXPECT_EQ(run("edit-sms trigger sms 2^|^" + broadcast("MEET")),
            "ERROR: ERROR:Broadcast Trigger Already Exists.");
  EXPECT_EQ(run("edit-sms trigger sms 1^|^" + broadcast("MEETING")), "ERROR: SUCCESS");
  EXPECT_EQ(records_of(kBroadcast)[0][2], "MEETING");
  EXPECT_EQ(run("edit-sms trigger sms 3^|^" + broadcast("X")), "ERROR: ERROR");
  EXPECT_EQ(run("del-sms trigger sms 3^|^"), "ERROR");
  // Records are numbered from 1 and move up after a delete, so the former second record is now the
  // first.
  EXPECT_EQ(run("del-sms trigger sms 1^|^"), "SUCCESS");
  ASSERT_EQ(records_of(kBroadcast).size(), 1u);
  EXPECT_EQ(records_of(kBroadcast)[0][2], "00480049");
}

TEST_F(TriggerCommands, BadBroadcastInputChangesNothing) {
  ASSERT_EQ(run("add-sms trigger sms " + broadcast("MEET")), "SUCCESS");
  const std::string before = read(kBroadcast);
  // In order: too few fields, an unknown encoding, an encoding without "enc=", an empty keyword, a
  // keyword that isn't hexadecimal, one that is far too long, and a last field without its closing
  // separator.
  for (const std::string& fields :
       {std::string("enc=0^|^1^|^K^|^text^|^"), broadcast("K", "enc=7"), broadcast("K", "0"),
        broadcast(""), broadcast("zz", "enc=2"), broadcast(std::string(9000, 'k')),
        std::string("enc=0^|^1^|^K^|^t^|^g^|^NO^|^no end")}) {
    EXPECT_EQ(run("add-sms trigger sms " + fields), "ERROR") << fields;
    EXPECT_EQ(run("edit-sms trigger sms 1^|^" + fields), "ERROR: ERROR") << fields;
  }
  EXPECT_EQ(run("del-sms trigger sms x^|^"), "ERROR");
  EXPECT_EQ(run("del-sms trigger sms 0^|^"), "ERROR");
  EXPECT_EQ(run("del-sms trigger sms "), "ERROR");
  EXPECT_EQ(read(kBroadcast), before);
  // A refused edit must not leave its temporary file behind.
  EXPECT_FALSE(exists("/var/run/temp_file"));
}

TEST_F(TriggerCommands, FullTablesAreRefused) {
  // Every keyword is different, so the refusal of "K100" can come only from the limit of 100
  // records.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(trigger_add_broadcast(broadcast("K" + std::to_string(i))), "SUCCESS");
  EXPECT_EQ(trigger_add_broadcast(broadcast("K100")), "ERROR");
  EXPECT_EQ(trigger_record_count(kBroadcast), "100");
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(trigger_add_preconf("enc=0^|^text " + std::to_string(i) + "^|^^|^"), "SUCCESS");
  EXPECT_EQ(trigger_add_preconf("enc=0^|^one more^|^^|^"), "ERROR");
  EXPECT_EQ(trigger_record_count(kPreconf), "100");
}

TEST_F(TriggerCommands, PreconfiguredMessages) {
  EXPECT_EQ(run("add-sms trigger preconf_sms enc=0^|^Hello^|^g1]|[^|^"), "SUCCESS");
  EXPECT_EQ(run("add-sms trigger preconf_sms enc=0^|^HELLO^|^^|^"),
            "ERROR:Pre Configured message already exists.");
  // Under enc=3 the items are decimal: 72 is hexadecimal 48 and 105 is 69, which gives "00480069".
  EXPECT_EQ(run("add-sms trigger preconf_sms enc=3^|^72;105^|^^|^"), "SUCCESS");
  auto records = records_of(kPreconf);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1], (std::vector<std::string>{"enc=3", "00480069", "[null]]|["}));
  EXPECT_EQ(run("edit-sms trigger preconf_sms 2^|^enc=0^|^hello^|^^|^"),
            "ERROR: ERROR:Pre Configured message already exists.");
  EXPECT_EQ(run("edit-sms trigger preconf_sms 1^|^enc=0^|^Bye^|^g2]|[^|^"), "ERROR: SUCCESS");
  // The edited record keeps every field readable.
  EXPECT_EQ(records_of(kPreconf)[0], (std::vector<std::string>{"enc=0", "Bye", "g2]|["}));
  EXPECT_EQ(run("edit-sms trigger preconf_sms 5^|^enc=0^|^x^|^^|^"), "ERROR: ERROR");
  EXPECT_EQ(run("del-sms trigger preconf_sms 1^|^"), "SUCCESS");
  // After the delete the former second record is number 1, so number 2 is past the end.
  EXPECT_EQ(run("del-sms trigger preconf_sms 2^|^"), "ERROR");
  EXPECT_EQ(trigger_record_count(kPreconf), "1");
}

TEST_F(TriggerCommands, EditActionTriggers) {
  // A stored record holds encoding, keyword, action and the YES or NO flag, while the edit command
  // sends the action before the keyword.
  write(kAction, table({{"enc=0", "ADD", "ADDENTRY", "YES"}, {"enc=0", "DEL", "DELENTRY", "YES"}}));
  // Would give ADDENTRY the keyword that DELENTRY already uses.
  EXPECT_EQ(run("edit-sms trigger ctrl_data enc=0^|^ADDENTRY^|^DEL^|^NO^|^"),
            "ERROR: ERROR:Action Trigger already exists.");
  // The action may be named by its descriptive text as well; it is stored as ADDENTRY.
  EXPECT_EQ(run("edit-sms trigger ctrl_data enc=0^|^Add Number to Address Book^|^JOIN^|^NO^|^"),
            "ERROR: SUCCESS");
  EXPECT_EQ(records_of(kAction)[0], (std::vector<std::string>{"enc=0", "JOIN", "ADDENTRY", "NO"}));
  // The keyword is found regardless of case, and the answer lists action, flag and encoding
  // number.
  EXPECT_EQ(get_trigger_entry_from_file("join", 0), "ADDENTRY^|^NO^|^0");
  const std::string before = read(kAction);
  EXPECT_EQ(run("edit-sms trigger ctrl_data enc=0^|^REBOOT^|^X^|^NO^|^"), "ERROR: ERROR");
  EXPECT_EQ(run("edit-sms trigger ctrl_data enc=0^|^DELGROUP^|^"), "ERROR: ERROR");
  EXPECT_EQ(read(kAction), before);
  std::filesystem::remove(host(kAction));
  EXPECT_EQ(run("edit-sms trigger ctrl_data enc=0^|^DELGROUP^|^DG^|^NO^|^"), "ERROR: ERROR");
}

TEST_F(TriggerCommands, AuthorisedSendersAreSortedUniqueAndLimited) {
  EXPECT_EQ(authorised_sender_add("bob", "2"), "SUCCESS");
  EXPECT_EQ(authorised_sender_add("Ann", "9"), "SUCCESS");
  EXPECT_EQ(authorised_sender_add("ann", "1"), "SUCCESS");
  EXPECT_EQ(authorised_sender_add("ANN", "1"), "Authenticate user already exists.");
  EXPECT_EQ(authorised_sender_add("", "1"), "ERROR");
  EXPECT_EQ(authorised_sender_add("x]|[y", "1"), "ERROR");
  auto records = records_of(kAuthorised);
  ASSERT_EQ(records.size(), 3u);
  // Sorted by name without regard to case, then by number, so "ann" with 1 comes before "Ann" with
  // 9.
  EXPECT_EQ(records[0], (std::vector<std::string>{"ann", "1"}));
  EXPECT_EQ(records[1], (std::vector<std::string>{"Ann", "9"}));
  EXPECT_EQ(records[2], (std::vector<std::string>{"bob", "2"}));
  // Seventeen more entries on top of the three above reach the limit of 20.
  for (int i = 3; i < 20; ++i) ASSERT_EQ(authorised_sender_add("u" + std::to_string(i), "5"), "SUCCESS");
  const std::string full = read(kAuthorised);
  EXPECT_EQ(authorised_sender_add("zed", "7"), "ERROR:Authenticate users exceeded max limit 20.");
  EXPECT_EQ(read(kAuthorised), full);
  EXPECT_EQ(authorised_sender_delete("BOB", "2"), "SUCCESS");
  // The entry went with the delete just before, which had matched "BOB" to "bob".
  EXPECT_EQ(authorised_sender_delete("bob", "2"), "ERROR");
}

TEST_F(TriggerCommands, AuthListCommandsReachTheBroadcastSenders) {
  // The repeated Ann pair is skipped without failing the command, so two records result from three
  // pairs.
  EXPECT_EQ(run("add-sms trigger auth-list Ann^|^1^|^Bob^|^2^|^Ann^|^1^|^"), "SUCCESS");
  EXPECT_EQ(records_of(kAuthorised).size(), 2u);
  write(kBroadcast, table({{"enc=0", "1", "K", "t", "", "YES", "Ann]|[1]|[Bob]|[2]|["}}));
  EXPECT_EQ(run("del-sms trigger auth-list Ann^|^1^|^"), "SUCCESS");
  EXPECT_EQ(records_of(kAuthorised), (std::vector<std::vector<std::string>>{{"Bob", "2"}}));
  // Removing an authorised sender also takes the pair out of the sender lists of the broadcast
  // triggers.
  EXPECT_EQ(records_of(kBroadcast)[0][6], "Bob]|[2]|[");
}

}  // namespace
}  // namespace zept::msgcore
