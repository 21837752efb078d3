// Reception: direct +CMT delivery, +CMTI notices, the stored-message sweep,
// and HEX mode.
#include <algorithm>

#include "mlink_fixture.h"

using namespace mlinktest;
using zept::test::read_file;
using zept::test::wait_until;
using zept::test::write_file;

namespace {

// The search for the second command starts where the first one is found, so it holds when some
// later `second` follows the earliest `first`, with other commands allowed between them. A `first`
// that was not sent gives false instead of a search from the end.
bool after(const std::vector<std::string>& commands, const std::string& first, const std::string& second) {
  auto a = std::find(commands.begin(), commands.end(), first);
  return a != commands.end() && std::find(a, commands.end(), second) != commands.end();
}

TEST_F(MlinkFixture, DirectMessageIsForwardedAndAcknowledged) {
  start_and_wait_ready();
  modem->inject("\r\n+CMT: \"+4917012345\",\"\",\"08/01/02,10:20:30+04\",145,4,0,0,\"+4917000000\",145,5\r\nHello\r\n");
  // The record takes date and time from the header as they stand and leaves the zone out: "+04"
  // shifts nothing here, nor does "-20" below.
  ASSERT_TRUE(wait_message_text("SMSG^|^+4917012345^|^08/01/02^|^10:20:30^|^Hello^|^0^|^"));
  EXPECT_TRUE(wait_until([&] { return modem->count("AT+CNMA") == 1; }, 10s));
  EXPECT_TRUE(wait_log("recvlog: [RECV FROM] : +4917012345 : [MSG] : Hello"));

  // negative zone offset, code page text and a class-2 message
  modem->inject("\r\n+CMT: \"+331\",,\"09/12/31,23:59:58-20\",145,4,0,0,\"+33\",145,4\r\ncaf\x82\r\n");
  // The modem's 0x82 is é in code page 437; the record must carry it as 0xe9, its Latin-1 value.
  EXPECT_TRUE(wait_message_text("SMSG^|^+331^|^09/12/31^|^23:59:58^|^caf\xe9^|^0^|^"));
  modem->inject("\r\n+CMT: \"+332\",,\"09/12/31,23:59:58+08\",145,4,0,8,\"+33\",145,4\r\n00480069\r\n");
  // The 8 before the service centre's number marks UCS-2 text. Its digits are passed on undecoded,
  // and the record's last number becomes 2 instead of 0.
  EXPECT_TRUE(wait_message_text("SMSG^|^+332^|^09/12/31^|^23:59:58^|^00480069^|^2^|^"));

  // short headers: no record, no acknowledgement, the init commands again
  ASSERT_TRUE(wait_until([&] { return modem->count("AT+CNMA") == 3; }, 10s));
  // Both counts are taken after the third acknowledgement has come, so a late one for an earlier
  // message cannot pass for an answer to the short header.
  size_t inits = modem->count("AT+CSDH=1");
  size_t acks = modem->count("AT+CNMA");
  modem->inject("\r\n+CMT: \"+334\",,\"09/12/31,23:59:58+08\",145,4,0,0,\r\nlost\r\n");
  // The repeated init command is the sign that the short header was dealt with. Checking the
  // acknowledgements before it would prove nothing.
  ASSERT_TRUE(wait_until([&] { return modem->count("AT+CSDH=1") > inits; }, 10s));
  EXPECT_EQ(modem->count("AT+CNMA"), acks);
  for (const std::string& m : messages()) EXPECT_EQ(m.find("lost"), std::string::npos);
}

TEST_F(MlinkFixture, NoticesAreReadThenDeletedAndHighIndexesSkipped) {
  start_and_wait_ready();
  StoredMessage message;
  message.header = "\"+4955\",,\"08/01/02,10:20:30+04\",145,4,0,0,\"+4917000000\",145,5";
  message.text = "Hello";
  modem->store("SM", 3, message);
  modem->store("SM", 120, message);
  // Both notices arrive in one write, so the reader has to split them: index 3 is fetched, while
  // 120 is left in storage.
  modem->inject("\r\n+CMTI: \"SM\",3\r\n\r\n+CMTI: \"SM\",120\r\n");
  ASSERT_TRUE(wait_message_text("SMSG^|^+4955^|^08/01/02^|^10:20:30^|^Hello^|^0^|^"));
  // The record can reach the queue before the delete command is sent, hence a wait and not a
  // direct check.
  EXPECT_TRUE(wait_until([&] { return !modem->stored("SM", 3); }, 10s));
  std::vector<std::string> commands = modem->commands();
  EXPECT_TRUE(after(commands, "AT+CMGR=3", "AT+CMGD=3"));
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "AT+CMGR=120"), 0);
  EXPECT_TRUE(modem->stored("SM", 120));
}

TEST_F(MlinkFixture, StoredMessagesAreSweptAtStartUp) {
  StoredMessage sim;
  sim.header = "\"+4966\",,\"08/01/02,10:20:30-04\",145,4,0,0,\"+4917000000\",145,5";
  sim.text = "Hello";
  // The messages are stored before the start and no +CMTI is injected, so the sweep is what has to
  // find them.
  modem->store("SM", 5, sim);
  StoredMessage flash = sim;
  flash.header = "\"+4977\",,\"10/02/03,04:05:06+00\",145,4,0,0,\"+4917000000\",145,2";
  flash.text = "Hi";
  modem->store("ME", 2, flash);
  StoredMessage read_before = sim;
  read_before.status = "REC READ";
  read_before.text = "Seen";
  modem->store("SM", 6, read_before);
  start();
  ASSERT_TRUE(wait_message_text("SMSG^|^+4966^|^08/01/02^|^10:20:30^|^Hello^|^0^|^", 30s));
  // a message still stored was never taken by msgcore, read or not
  ASSERT_TRUE(wait_message_text("SMSG^|^+4966^|^08/01/02^|^10:20:30^|^Seen^|^0^|^", 30s));
  ASSERT_TRUE(wait_message_text("SMSG^|^+4977^|^10/02/03^|^04:05:06^|^Hi^|^0^|^", 30s));
  EXPECT_TRUE(wait_until([&] {
    return !modem->stored("SM", 5) && !modem->stored("SM", 6) && !modem->stored("ME", 2);
  }, 10s));
  EXPECT_TRUE(after(modem->commands(), "AT+CMGR=5", "AT+CMGD=5"));
  EXPECT_TRUE(after(modem->commands(), "AT+CMGR=6", "AT+CMGD=6"));
  // A second read before the delete would forward the text twice; one record shows that this did
  // not happen.
  EXPECT_EQ(count_messages("SMSG^|^+4966^|^08/01/02^|^10:20:30^|^Seen^|^0^|^"), 1u);
}

TEST_F(MlinkFixture, HexModeTextsAreDecoded) {
  // The settings must be written before the start so that the start-up already finds HEX in them.
  write_file(root / "/var/config/mdm0_initstrings",
             "initstring1=AT+CSCS=\"HEX\"\ninitstring2=\nsignal_strength_cmd=AT+CSQ\nsim_number=\n");
  start_and_wait_ready();
  EXPECT_GE(modem->count("AT+CSCS=\"HEX\""), 1u);
  // The digits are pairs of one character: 48 is H, 65 e, 6C l, 6C l and 6F o.
  modem->inject("\r\n+CMT: \"+4988\",,\"08/01/02,10:20:30+04\",145,4,0,0,\"+4917000000\",145,5\r\n48656C6C6F\r\n");
  EXPECT_TRUE(wait_message_text("SMSG^|^+4988^|^08/01/02^|^10:20:30^|^Hello^|^0^|^"));
  // a plain-text job switches the set for itself and back to HEX afterwards
  std::string job = write_job("fileHex-0-2", 0, "plain", {"5"});
  send_reference(job);
  ASSERT_TRUE(wait_message_text("P_JB"));
  std::vector<std::string> commands = modem->commands();
  // HEX was also sent at start-up, so the search for its return begins at the job's own switch; a
  // search from the front would always succeed.
  auto pcc = std::find(commands.begin(), commands.end(), "AT+CSCS=\"PCCP437\"");
  ASSERT_NE(pcc, commands.end());
  EXPECT_NE(std::find(pcc, commands.end(), "AT+CSCS=\"HEX\""), commands.end());
}

TEST_F(MlinkFixture, AModemThatAnswersEveryAcknowledgementWithANewMessageIsSurvived) {
  start_and_wait_ready();
  const std::string message =
      "\r\n+CMT: \"+4999\",,\"08/01/02,10:20:30+04\",145,4,0,0,\"+4917000000\",145,4\r\nmore\r\n";
  // Each acknowledgement now brings a further message, which needs an acknowledgement in turn. The
  // chain has no end of its own until the plain OK is put back below.
  modem->answer_with("AT+CNMA", "\r\nOK\r\n" + message);
  modem->inject(message);
  ASSERT_TRUE(wait_until([&] {
    messages();
    return modem->count("AT+CNMA") >= 16;
  }, 20s));
  modem->answer_with("AT+CNMA", "\r\nOK\r\n");
  // A running process could still be stuck in the receive path, so a job has to get through as
  // well.
  send_reference(write_job("fileAfter-0-2", 0, "still alive", {"77"}));
  ASSERT_TRUE(wait_submitted(1));
  EXPECT_TRUE(mlink.running());
}

TEST_F(MlinkFixture, AMessageMsgcoreDoesNotTakeIsNotAcknowledged) {
  start_and_wait_ready();
  // Closing the receiver and removing its path makes delivery fail. The acknowledgement has to
  // depend on that delivery, since it tells the network that the message was taken.
  msgcore.reset();  // nobody reads /var/run/UNIXSOCKET any more
  ::unlink((root / "/var/run/UNIXSOCKET").c_str());
  modem->inject("\r\n+CMT: \"+4998\",,\"08/01/02,10:20:30+04\",145,4,0,0,\"+4917000000\",145,4\r\nlost\r\n");
  // The absence of a command cannot be waited for, so the test allows 20 seconds on the scaled
  // clock before it counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(20000 * kScale)));
  EXPECT_EQ(modem->count("AT+CNMA"), 0u);
  EXPECT_TRUE(mlink.running());
}

TEST_F(MlinkFixture, LoopBackMessageToTheUnitsOwnNumber) {
  write_file(root / "/var/config/mdm0_initstrings", "initstring1=\nsim_number=+15551234\n");
  start_and_wait_ready();
  // No job was handed over: the configured sim_number alone makes the start-up send this one
  // message.
  ASSERT_TRUE(wait_submitted(1));
  std::vector<Submitted> sent = modem->submitted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, "+15551234");
  EXPECT_EQ(sent[0].body, "TIMESETTINGS_LOOP_BACK_MSG");
}

}  // namespace
