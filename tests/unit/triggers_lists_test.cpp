// What contact and group changes do to the trigger tables.
#include <gtest/gtest.h>

#include "trigger_lists.h"
#include "triggers_test_root.h"

namespace zept::msgcore {
namespace {

using namespace triggers_test;

// Each test seeds three tables, makes one or more group or contact changes and reads the tables
// back as split fields, so an assertion names a record and a field index. Index 4 of a broadcast
// record is its group list and index 6 its sender list; index 2 of a preconf record is its group
// list. The lists are flat strings in which each item ends with "]|[", and a sender takes two
// items, the name and then the number.
const std::string kBroadcast = "/var/config/trigger_broadcast";
const std::string kPreconf = "/var/config/preconf_sms";
const std::string kAuthorised = "/var/config/authenticate_list";

class TriggerLists : public TriggerTest {
 protected:
  void SetUp() override {
    TriggerTest::SetUp();
    // The third record stops after three fields, so it has neither a group list nor a sender list
    // to edit.
    write(kBroadcast,
          table({{"enc=0", "1", "A", "t", "team]|[all]|[", "YES", "Ann]|[1]|[Bob]|[2]|["},
                 {"enc=0", "2", "B", "t", "all]|[", "YES", "Ann]|[1]|["},
                 {"enc=0", "2", "short"}}));
    write(kPreconf, table({{"enc=0", "p", "all]|[team]|["}, {"enc=0", "q", "teams]|["}}));
    write(kAuthorised, table({{"Ann", "1"}, {"Bob", "2"}}));
  }
};

TEST_F(TriggerLists, DeletedGroupLeavesEveryGroupList) {
  trigger_group_removed("team");
  auto broadcasts = records_of(kBroadcast);
  // Asserted, not expected, because the next lines index both records and would read past the end
  // of a shorter vector.
  ASSERT_EQ(broadcasts.size(), 2u);  // the short record is dropped by the rewrite
  EXPECT_EQ(broadcasts[0][4], "all]|[");
  EXPECT_EQ(broadcasts[1][4], "all]|[");
  auto preconfs = records_of(kPreconf);
  EXPECT_EQ(preconfs[0][2], "all]|[");
  EXPECT_EQ(preconfs[1][2], "teams]|[");  // whole names only
  EXPECT_TRUE(exists("/var/run/test_file"));
}

TEST_F(TriggerLists, RenamedGroupIsRenamedEverywhere) {
  trigger_group_renamed("all", "everyone");
  // The new name takes the old one's place in the list, so the order of the groups is kept.
  EXPECT_EQ(records_of(kBroadcast)[0][4], "team]|[everyone]|[");
  EXPECT_EQ(records_of(kBroadcast)[1][4], "everyone]|[");
  EXPECT_EQ(records_of(kPreconf)[0][2], "everyone]|[team]|[");
}

TEST_F(TriggerLists, DeletedContactLeavesSenderLists) {
  trigger_sender_removed("Ann", "1");
  // Name and number go as a pair. Removing only "Ann" would leave "1" in a name's position and
  // shift every pair after it.
  EXPECT_EQ(records_of(kBroadcast)[0][6], "Bob]|[2]|[");
  EXPECT_EQ(records_of(kBroadcast)[1][6], "");
  EXPECT_EQ(records_of(kAuthorised), (std::vector<std::vector<std::string>>{{"Bob", "2"}}));
}

TEST_F(TriggerLists, EditedContactIsReplaced) {
  trigger_sender_replaced("Ann", "1", "Zoe", "9");
  EXPECT_EQ(records_of(kBroadcast)[0][6], "Zoe]|[9]|[Bob]|[2]|[");
  // The two tables order the result differently: the broadcast list is edited in place, while the
  // authorised list loses Ann's record and gets Zoe's at its end.
  EXPECT_EQ(records_of(kAuthorised),
            (std::vector<std::vector<std::string>>{{"Bob", "2"}, {"Zoe", "9"}}));
  // A contact that was not authorised does not become so.
  trigger_sender_replaced("Cat", "3", "Dan", "4");
  EXPECT_EQ(records_of(kAuthorised).size(), 2u);
}

TEST_F(TriggerLists, MissingTablesStayMissing) {
  std::filesystem::remove(host(kBroadcast));
  std::filesystem::remove(host(kPreconf));
  std::filesystem::remove(host(kAuthorised));
  trigger_group_removed("team");
  trigger_sender_removed("Ann", "1");
  trigger_sender_replaced("Ann", "1", "Zoe", "9");
  EXPECT_FALSE(exists(kBroadcast));
  EXPECT_FALSE(exists(kPreconf));
  EXPECT_FALSE(exists(kAuthorised));
}

}  // namespace
}  // namespace zept::msgcore
