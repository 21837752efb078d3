// The address-book commands keep the trigger tables in step.
#include <gtest/gtest.h>

#include <filesystem>

#include "gui_commands.h"
#include "msgcore_server.h"
#include "triggers_test_root.h"

namespace zept::msgcore {
namespace {

using namespace triggers_test;

// Sends add and delete commands for a group and a contact through the dispatcher, then reads the
// trigger tables to see that each deletion reached them. The tables are seeded first, and both
// adds must succeed before the deletes have something to remove.
const std::string kBroadcast = "/var/config/trigger_broadcast";
const std::string kPreconf = "/var/config/preconf_sms";
const std::string kAuthorised = "/var/config/authenticate_list";

TEST_F(TriggerTest, GroupAndContactCommandsReachTheTriggerTables) {
  // The fixture names only /var/config and /var/run, so the address book's directory is made here.
  std::filesystem::create_directories(host("/var/AddressBook"));
  GuiCommands commands;
  register_address_book_commands(commands);
  write(kBroadcast, table({{"enc=0", "1", "A", "t", "team]|[all]|[", "YES", "Ann]|[0171]|["}}));
  write(kPreconf, table({{"enc=0", "p", "team]|["}}));
  write(kAuthorised, table({{"Ann", "0171"}}));
  ASSERT_EQ(commands.dispatch("add-sms groups team^|^[null]^|^"), "SUCCESS");
  ASSERT_EQ(commands.dispatch("add-sms phone_book Ann^|^0171^|^^|^"), "SUCCESS");
  commands.dispatch("del-sms groups team^|^");  // replies "ERROR" whatever it did
  EXPECT_EQ(records_of(kBroadcast)[0][4], "all]|[");
  EXPECT_EQ(records_of(kPreconf)[0][2], "");
  // The contact is named by name and number together, the same pair that the sender list and the
  // authorised list hold.
  EXPECT_EQ(commands.dispatch("del-sms phone_book Ann^|^0171^|^"), "SUCCESS");
  EXPECT_EQ(records_of(kBroadcast)[0][6], "");
  EXPECT_TRUE(records_of(kAuthorised).empty());
}

}  // namespace
}  // namespace zept::msgcore
