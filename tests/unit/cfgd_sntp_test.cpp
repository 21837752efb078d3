// cfgd's time synchronisation handlers in a unit root made by mkroot.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cfgd_access_root.h"
#include "cli_common_api.h"
#include "sntp_handlers.h"

namespace zept::cfgd::test {
namespace {

using Sntp = AccessRoot;

// Reads the stored value straight from the settings file, so a test can see what a handler wrote
// even when its reply was ERROR. The "<missing>" text keeps an absent key apart from one stored
// empty, as the NULL row of the general test needs.
std::string sntp_key(const std::string& key) {
  std::string value;
  return cli_get_key_value(kSntpConfigFile, key, value) == 1 ? value : "<missing>";
}

// Each text goes through all three checks, and no row passes more than one: a sign with a colon
// makes a zone offset ("+5:30"), a colon alone a clock time ("5:30"), a sign alone an SNTP offset
// ("+5"). The limits show in pairs such as "+23:59" and "+24:00", or "+120" and "+121". "+0120"
// fails although its value is in range.
TEST(SntpChecks, OffsetsAndTimes) {
  struct Case {
    const char* text;
    bool zone_offset;
    bool offset;
    bool clock;
  } cases[] = {
      {"+5:30", true, false, false},  {"-11:00", true, false, false}, {"+0:00", true, false, false},
      {"+23:59", true, false, false}, {"+24:00", false, false, false}, {"+5:60", false, false, false},
      {"++5:30", false, false, false}, {"-+5:30", false, false, false}, {"+5:30x", false, false, false},
      {"+5", false, true, false},     {"5:30", false, false, true},   {"23:59", false, false, true},
      {"24:00", false, false, false}, {"2:5", false, false, true},    {":30", false, false, false},
      {"+:30", false, false, false},  {"-60", false, true, false},    {"+120", false, true, false},
      {"+121", false, false, false},  {"++60", false, false, false},  {"-+60", false, false, false},
      {"60", false, false, false},    {"+60x", false, false, false},  {"+0120", false, false, false},
      {"", false, false, false},      {"+", false, false, false},     {"-5:-3", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_time_zone_offset(c.text), c.zone_offset) << c.text;
    EXPECT_EQ(is_sntp_offset(c.text), c.offset) << c.text;
    EXPECT_EQ(is_clock_time(c.text), c.clock) << c.text;
  }
}

TEST_F(Sntp, StatusSwitchesTheClientLine) {
  EXPECT_EQ(send("get sntp status"), "");
  EXPECT_EQ(send("set sntp status en"), "SUCCESS");
  EXPECT_EQ(read_unit(kProcessStatusFile), "SNTP_CLIENT\n");
  EXPECT_EQ(sntp_key("sntp-status"), "enable");
  // Enabling twice must not add a second SNTP_CLIENT line to the process list.
  EXPECT_EQ(send("set sntp status enable"), "SUCCESS");
  EXPECT_EQ(read_unit(kProcessStatusFile), "SNTP_CLIENT\n");
  EXPECT_EQ(send("get sntp status"), "checked");
  // Two set commands have succeeded by now, yet one line is left: the later recording replaces
  // "set sntp status en", and the queries add nothing.
  EXPECT_EQ(read_unit(kBuildrunFile), "set sntp status enable\n");

  EXPECT_EQ(send("set sntp status d"), "SUCCESS");
  EXPECT_EQ(read_unit(kProcessStatusFile), "");
  EXPECT_EQ(sntp_key("sntp-status"), "disable");
  EXPECT_EQ(send("get sntp status"), "");
  // The command is recorded as it was typed, with "d", while the settings file holds the full word
  // "disable".
  EXPECT_EQ(read_unit(kBuildrunFile), "set sntp status d\n");
}

TEST_F(Sntp, StatusRefusals) {
  for (const char* command : {"set sntp status on", "set sntp status enabled", "set sntp status",
                              "set sntp status enable now", "get sntp status now", "del sntp status enable",
                              "edit sntp status enable"}) {
    // The handler is named directly here, so its own checks have to refuse the extra words, the
    // wrong verbs and "enabled", which merely begins with a good word.
    EXPECT_EQ(call(sntp_status, command), "ERROR") << command;
  }
  EXPECT_EQ(read_unit(kProcessStatusFile), "");
  EXPECT_EQ(sntp_key("sntp-status"), "disable");

  // Enabling needs the process list to be there.
  std::filesystem::remove(host(kProcessStatusFile));
  // With the list gone, enabling must fail and must not create a new list as a side effect.
  EXPECT_EQ(call(sntp_status, "set sntp status enable"), "ERROR");
  EXPECT_FALSE(unit_exists(kProcessStatusFile));
}

// The rows share one settings file and build on each other, so their order matters. Row two
// expects "+5:30" and "-60" because row one stored them and its own "+24:00" and "+121" were
// refused. Row four finds polling time 60 from row three, since "6x0" was refused.
TEST_F(Sntp, GeneralWritesEveryGoodValueAndReportsBadOnes) {
  struct Case {
    const char* command;
    const char* reply;
    // Keys expected after the command, whether this row wrote them or an earlier one did. Keys
    // left out are simply not compared.
    std::vector<std::pair<const char*, const char*>> keys;
  } cases[] = {
      {"set sntp general time.example.net 120 IST +5:30 enable -60", "SUCCESS",
       {{"ntp-server-name", "time.example.net"}, {"polling-time", "120"}, {"time-zone", "IST"},
        {"time-zone-offset", "+5:30"}, {"daylight-saving", "enable"}, {"offset", "-60"}}},
      // A bad offset is refused; the values before it are still written.
      {"set sntp general 10.1.1.1 30 CET +24:00 disable +121", "ERROR",
       {{"ntp-server-name", "10.1.1.1"}, {"polling-time", "30"}, {"time-zone", "CET"},
        {"time-zone-offset", "+5:30"}, {"daylight-saving", "disable"}, {"offset", "-60"}}},
      {"set sntp general ntp1 60 LONGER ++1:00 disable -+60", "ERROR",
       {{"ntp-server-name", "ntp1"}, {"time-zone", "CET"}, {"time-zone-offset", "+5:30"}, {"offset", "-60"}}},
      // What the SNTP client's scripts read must be plain.
      {"set sntp general ntp;reboot 6x0 UTC -3:00 disable +0", "ERROR",
       {{"ntp-server-name", "ntp1"}, {"polling-time", "60"}, {"time-zone", "UTC"},
        {"time-zone-offset", "-3:00"}, {"offset", "+0"}}},
      {"set sntp general NULL 60 NULL -3:00 disable +0", "SUCCESS",
       {{"ntp-server-name", ""}, {"time-zone", ""}}},
      {"set sntp general a 1 UTC +1:00 disable", "ERROR", {{"ntp-server-name", ""}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(sntp_general, c.command), c.reply) << c.command;
    // The keys are read after an ERROR as well. In the last row a value is missing, and the name
    // stays empty instead of becoming "a", unlike a row with one bad value, where the good ones
    // are stored.
    for (const auto& [key, value] : c.keys) EXPECT_EQ(sntp_key(key), value) << c.command << ": " << key;
  }
}

TEST_F(Sntp, QueriesReadTheSettings) {
  ASSERT_EQ(send("set sntp general pool.example.org 60 IST +5:30 enable +30"), "SUCCESS");
  EXPECT_EQ(send("get sntp general ntp-server-name"), "pool.example.org");
  EXPECT_EQ(send("get sntp general time-zone-offset"), "+5:30");
  // This key is answered as "checked" or as an empty text, like the status query, and not with the
  // stored word.
  EXPECT_EQ(send("get sntp general daylight-saving"), "checked");
  EXPECT_EQ(send("get sntp general no-such-key"), "");
  ASSERT_EQ(send("set sntp general pool.example.org 60 IST +5:30 disable +30"), "SUCCESS");
  EXPECT_EQ(send("get sntp general daylight-saving"), "");
  EXPECT_EQ(read_unit(kBuildrunFile), "set sntp general pool.example.org 60 IST +5:30 disable +30\n");
}

TEST_F(Sntp, OthersCheckTheTwoTimes) {
  EXPECT_EQ(send("set sntp others last Mar Sun 1:00 last Oct Sun 2:30"), "SUCCESS");
  EXPECT_EQ(send("get sntp others start-time"), "1:00");
  EXPECT_EQ(send("get sntp others end-month"), "Oct");
  // Both times are bad: 25:00 is past the end of the day and "+2:00" carries a sign. The ordinals
  // and months are stored all the same, while the times keep 1:00 and 2:30 from the first command.
  EXPECT_EQ(call(sntp_others, "set sntp others first Apr Sat 25:00 first Sep Sat +2:00"), "ERROR");
  EXPECT_EQ(sntp_key("start-ordinal"), "first");
  EXPECT_EQ(sntp_key("end-month"), "Sep");
  EXPECT_EQ(sntp_key("start-time"), "1:00");
  EXPECT_EQ(sntp_key("end-time"), "2:30");
  EXPECT_EQ(call(sntp_others, "set sntp others first Apr Sat 2:00 first Sep Sat"), "ERROR");
}

TEST_F(Sntp, TimeCarriesTheConfiguredZone) {
  // The day of the month may be padded with a space, as in " 7", and the reply must end in a
  // newline.
  std::regex form(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] IST [0-9]{4}\n)");
  ASSERT_EQ(cli_set_key_value(kSntpConfigFile, "time-zone", "IST"), 1);
  std::string reply = send("get sntp time");
  EXPECT_TRUE(std::regex_match(reply, form)) << reply;
  // An empty zone name falls back to UTC in the reply.
  ASSERT_EQ(cli_set_key_value(kSntpConfigFile, "time-zone", ""), 1);
  reply = call(sntp_get_time, "get sntp time");
  EXPECT_NE(reply.find(" UTC "), std::string::npos) << reply;
}

TEST_F(Sntp, RestartRunsTheInitScript) {
  EXPECT_EQ(send("set sntp restart enable"), "SUCCESS");
  EXPECT_EQ(send("set sntp restart disable"), "SUCCESS");
  EXPECT_EQ(tool_calls(), (std::vector<std::string>{"/sbin/msntp_init restart", "/sbin/msntp_init stop"}));
  // Restarting succeeds but leaves no line in the buildrun file, unlike the settings commands
  // above.
  EXPECT_EQ(read_unit(kBuildrunFile), "");

  EXPECT_EQ(call(sntp_restart, "set sntp restart"), "ERROR");
  EXPECT_EQ(call(sntp_restart, "set sntp restart now"), "ERROR");
  for (const std::string& word : kInjections) {
    // The words are passed as a ready list, so each injected text arrives as a single argument and
    // is not split at its spaces.
    EXPECT_EQ(call(sntp_restart, CommandWords{"set", "sntp", "restart", injected(word)}), "ERROR") << word;
  }
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});
  EXPECT_FALSE(unit_exists(kCanary));
}

}  // namespace
}  // namespace zept::cfgd::test
