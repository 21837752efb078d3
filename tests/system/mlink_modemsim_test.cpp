// The transceiver against the unit's modem simulator: the init dialogue, the
// sending rules as the simulated network receives them, the three ways of
// reception and the SIM indications.
#include "mlink_modemsim_fixture.h"

using namespace mlinktest;
using zept::test::path_exists;
using zept::test::read_file;
using zept::test::wait_until;

namespace {

TEST_F(MlinkWithModemsim, SendsSpannedAndConvertedTexts) {
  start_and_wait_ready();
  // One character over the 160 of a single message. The "(1of2)" mark takes six, so the first part
  // holds 154 characters of text and the second the remaining 7, from offset 154. The \xe9 goes in
  // as Latin-1 and is listed as UTF-8.
  std::string t161 = "caf\xe9 ";
  while (t161.size() < 161) t161.push_back(static_cast<char>('a' + t161.size() % 26));
  send_reference(write_job("fileSim1-0-2", 0, t161, {"+49 (170) 555-01"}));
  std::string ucs;
  // 71 UCS-2 units, one over the limit of 70: less the six of the mark, the parts hold 64 and 7
  // letters.
  for (int i = 0; i < 71; ++i) ucs += "0041";
  send_reference(write_job("fileSim2-0-2", 2, ucs, {"4917055502"}));
  // Two jobs of two parts each.
  ASSERT_TRUE(wait_simulator_submitted(4, 40s)) << control("submitted");
  std::vector<std::string> lines = submitted_lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("number=+4917055501"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("text=(1of2)caf\xc3\xa9 "), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("text=(2of2)" + t161.substr(154)), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("number=4917055502"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("text=(1of2)" + std::string(64, 'A')), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("text=(2of2)AAAAAAA"), std::string::npos) << lines[3];
  EXPECT_TRUE(wait_log("sentlog: [SENT TO] : 4917055502"));
}

TEST_F(MlinkWithModemsim, ReceivesDirectNotifiedAndStoredMessages) {
  start_and_wait_ready();
  // The reply must begin with OK. The record keeps the stamp's local time and drops the zone, so
  // 10:20:30+04 stays 10:20:30.
  ASSERT_EQ(control("inject +4917012345 route=cmt time=08/01/02,10:20:30+04 -- Hello").rfind("OK", 0), 0u);
  EXPECT_TRUE(wait_message_text("SMSG^|^+4917012345^|^08/01/02^|^10:20:30^|^Hello^|^0^|^"))
      << read_file(root / "/var/log/modemsim.log").substr(0, 3000);
  // Close to the year's end, a shift by the zone would change the date as well as the hour.
  ASSERT_EQ(control("inject +4917012346 route=cmti time=09/12/31,23:59:58-08 -- Notified").rfind("OK", 0), 0u);
  EXPECT_TRUE(wait_message_text("SMSG^|^+4917012346^|^09/12/31^|^23:59:58^|^Notified^|^0^|^"));
  ASSERT_EQ(control("inject +4917012347 route=store time=10/02/03,04:05:06+00 -- Stored").rfind("OK", 0), 0u);
  send_datagram(zept::reset_modem_command());  // every reset ends with the sweep of stored messages
  EXPECT_TRUE(wait_message_text("SMSG^|^+4917012347^|^10/02/03^|^04:05:06^|^Stored^|^0^|^", 30s));
  // A count of zero shows that the forwarded messages were also deleted from the SIM.
  EXPECT_TRUE(wait_until([&] { return control("stored SM").find("OK 0") != std::string::npos; }, 10s))
      << control("stored SM");
}

TEST_F(MlinkWithModemsim, SimRemovalHoldsJobsUntilTheSimIsBack) {
  start_and_wait_ready();
  control("sim remove");
  // The job may go out only after mlink has noticed the removal, or it could still be sent.
  ASSERT_TRUE(wait_until([&] { return usable.bytes()[0] == '0'; }, 10s));
  std::string job = write_job("fileSim3-0-2", 0, "held", {"12345"});
  send_reference(job);
  // 30 unit seconds at a scale of 0.02 are 600 ms of real time, a span in which the job must stay
  // unsent and its file in place.
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(30000 * kScale)));
  EXPECT_TRUE(submitted_lines().empty());
  EXPECT_TRUE(path_exists(root / job));
  control("sim insert");
  ASSERT_TRUE(wait_simulator_submitted(1, 30s));
  EXPECT_EQ(usable.bytes()[0], '1');
  // Waited for separately, since the simulator can list the message before mlink has removed the
  // job file.
  EXPECT_TRUE(wait_until([&] { return !path_exists(root / job); }, 10s));
}

}  // namespace
