// Sending: spans and encodings, number rules, retries, interface outcomes,
// pre-emption and bad job input.
#include <algorithm>
#include <map>

#include "mlink_fixture.h"

using namespace mlinktest;
using zept::test::path_exists;
using zept::test::read_file;
using zept::test::wait_until;
using zept::test::write_file;

namespace {

// The digits run through a cycle of 16, so a text cut at the wrong place or with a digit lost no
// longer compares equal.
std::string hex_digits(size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out.push_back("0123456789ABCDEF"[i % 16]);
  return out;
}

TEST_F(MlinkFixture, SpansAndEncodings) {
  start_and_wait_ready();
  // One text fills a single message exactly and the other is one character too long. The changing
  // letters of the second show where it was cut.
  std::string t160(160, 'a'), t161;
  for (int i = 0; i < 161; ++i) t161.push_back(static_cast<char>('a' + i % 26));
  send_reference(write_job("fileSpan1-0-2", 0, t160, {"100"}));
  send_reference(write_job("fileSpan2-0-2", 0, t161, {"101"}));
  send_reference(write_job("fileSpan3-0-2", 2, hex_digits(280), {"102"}));
  send_reference(write_job("fileSpan4-0-2", 2, hex_digits(281), {"103"}));
  send_reference(write_job("fileSpan5-0-2", 0, "caf\xe9 \xdf", {"104"}));
  send_reference(write_job("fileSpan6-0-2", 5, "00E9", {"105"}));  // a further Unicode form
  ASSERT_TRUE(wait_submitted(8, 40s)) << modem->submitted().size();
  std::vector<Submitted> sent = modem->submitted();
  EXPECT_EQ(sent[0].body, t160);
  // The mark "(1of2)" takes 6 of the 160 characters and leaves 154 for the text, so 161 characters
  // split into 154 and 7.
  EXPECT_EQ(sent[1].body, "(1of2)" + t161.substr(0, 154));
  EXPECT_EQ(sent[2].body, "(2of2)" + t161.substr(154));
  EXPECT_EQ(sent[2].body.size(), 6u + 7u);
  EXPECT_EQ(sent[3].body, hex_digits(280));
  // The same mark in UCS-2 is 6 characters of 4 digits, 24 in all. With a limit of 280 digits, 256
  // remain for the text, and the second part carries the last 25.
  EXPECT_EQ(sent[4].body, "00280031006F006600320029" + hex_digits(281).substr(0, 256));
  EXPECT_EQ(sent[5].body, "00280032006F006600320029" + hex_digits(281).substr(256));
  // Latin-1 text is converted to code page 437 for the modem: 0xe9 becomes 0x82 and 0xdf becomes
  // 0xe1.
  EXPECT_EQ(sent[6].body, "caf\x82 \xe1");
  EXPECT_EQ(sent[7].body, "00E9");  // as it stands, in HEX mode
  EXPECT_EQ(sent[1].number, "101");
  EXPECT_EQ(sent[2].number, "101");
  // the character set follows the job's encoding and comes back afterwards
  std::vector<std::string> commands = modem->commands();
  auto hex = std::find(commands.begin(), commands.end(), "AT+CSCS=\"HEX\"");
  ASSERT_NE(hex, commands.end());
  // The data coding has to be set to 8, UCS-2, right before the switch. Stepping back one entry is
  // valid because the start-up commands come before the first HEX.
  EXPECT_EQ(*(hex - 1), "AT+CSMP=1,167,0,8");
  EXPECT_NE(std::find(hex, commands.end(), "AT+CSCS=\"PCCP437\""), commands.end());
  // A command whose answer came after the wait is sent again at once; a
  // switch is a run of one character-set command.
  std::map<std::string, std::string> charset_of;  // recipient: the set its submission went in
  // The value stays "none" until a character set is chosen, which shows that the first two jobs
  // went out without any switch.
  std::string charset = "none", previous;
  size_t hex_switches = 0;
  for (const std::string& command : commands) {
    if (command.starts_with("AT+CSCS=")) {
      // "AT+CSCS=" and "AT+CMGS=" are both 8 characters long, so the rest is the quoted set name
      // or the recipient.
      charset = command.substr(8);
      // The comparison yields 0 or 1 and is added as such, so a repeat directly after the same
      // command adds nothing.
      hex_switches += command != previous && charset == "\"HEX\"";
    } else if (command.starts_with("AT+CMGS=")) {
      // A recipient of two parts is written twice and keeps the set of the last part.
      charset_of[command.substr(8)] = charset;
    }
    previous = command;
  }
  // The jobs for 102 and 103 follow each other and both need HEX, yet they count as two switches,
  // because the set is put back after each job. Keeping HEX between them would give 2.
  EXPECT_EQ(hex_switches, 3u);  // two jobs of encoding 2, one of 5
  EXPECT_EQ(charset_of, (std::map<std::string, std::string>{{"100", "none"},
                                                            {"101", "none"},
                                                            {"102", "\"HEX\""},
                                                            {"103", "\"HEX\""},
                                                            {"104", "\"PCCP437\""},
                                                            {"105", "\"HEX\""}}));
  // The log keeps the job's Latin-1 bytes, not the code page bytes that went to the modem.
  EXPECT_TRUE(wait_log("sentlog: [SENT TO] : 104 : [MSG] : caf\xe9 \xdf"));
}

TEST_F(MlinkFixture, NumberEditingAndDialLimit) {
  start_and_wait_ready();
  send_datagram(zept::dialing_limit_command(10));
  // With a limit of 10, the first number loses its spaces, brackets and dash and keeps "+" and 10
  // digits, so the plus does not count. The second has 11 digits and is refused; the third has
  // nothing to dial.
  send_reference(write_job("fileDial-0-2", 0, "hi", {"+49 (170) 123-45", "49170123456", "no digits"}));
  ASSERT_TRUE(wait_message_text("P_JB"));
  std::vector<Submitted> sent = modem->submitted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, "+4917012345");
  EXPECT_EQ(modem->count("AT+CMGS=49170123456"), 0u);
  EXPECT_TRUE(wait_log("faillog: [FAILED TO] : 49170123456 : [MSG] : International messaging is "
                       "disabled, message cannot be sent."));
}

TEST_F(MlinkFixture, CongestionAnswersAreRetriedAndCountAsSent) {
  start_and_wait_ready();
  // The start-up sends this reset command too, so later checks compare with the count taken here.
  size_t resets = modem->count("AT+CFUN=0");
  modem->script_body_answers(
      {"\r\n+CMS ERROR: 512\r\n", "\r\n+CMS ERROR: 512\r\n", "\r\n+CMS ERROR: 512\r\n"});
  send_reference(write_job("fileCong-0-2", 0, "busy network", {"555"}));
  ASSERT_TRUE(wait_message_text("P_JB", 30s));
  // Three refused bodies and one further attempt make four; the list holds refused submissions as
  // well.
  EXPECT_EQ(modem->submitted().size(), 4u);
  // The attempts are one recipient's, so they leave one line in the log and, unlike three plain
  // ERROR answers, neither a failure line nor a reset.
  EXPECT_EQ(log_lines("sentlog: [SENT TO] : 555 : [MSG] : busy network").size(), 1u);
  EXPECT_TRUE(log_lines("faillog").empty());
  EXPECT_EQ(modem->count("AT+CFUN=0"), resets);
}

TEST_F(MlinkFixture, InterfaceJobOutcomes) {
  start_and_wait_ready();
  // second recipient: three error answers, a failure with a reset
  modem->script_body_answers({"\r\n+CMGS: 1\r\n\r\nOK\r\n", "\r\nERROR\r\n", "\r\nERROR\r\n", "\r\nERROR\r\n"});
  // The scripted answers are used up in order: the first accepts 601, the next three are the
  // attempts for 602, and 603 gets the modem's usual answer.
  std::string mixed = write_job("fileApi-77-0-2", 0, "api text", {"601", "602", "603"});
  send_reference("api " + mixed, 0);
  // The 77 comes from the job's file name. The last number is the outcome: 1 when some recipients
  // failed, 4 when none was reached and 0 when each was sent.
  ASSERT_TRUE(wait_message_text("SMSGapi 77 1", 40s));
  EXPECT_EQ(log_lines("faillog: [FAILED TO] : 602 : [MSG] : api text").size(), 1u);
  EXPECT_EQ(log_lines("sentlog: [SENT TO] : 603").size(), 1u);
  EXPECT_FALSE(path_exists(root / mixed));

  // Neither entry contains a digit, so nothing can be submitted and the outcome is 4.
  std::string failed = write_job("fileApi-78-0-2", 0, "x", {"none", "nothing"});
  send_reference("api " + failed, 0);
  EXPECT_TRUE(wait_message_text("SMSGapi 78 4"));
  // The result still names job 79 although there is no file to read, so the id has to come from
  // the reference.
  send_reference("api /var/tmp/fileMissing-79-0-2", 0);
  EXPECT_TRUE(wait_message_text("SMSGapi 79 4"));
  std::string all_sent = write_job("fileApi-80-0-2", 0, "y", {"700"});
  send_reference("api " + all_sent, 0);
  EXPECT_TRUE(wait_message_text("SMSGapi 80 0"));
}

TEST_F(MlinkFixture, HighPriorityJobPreemptsAfterTenRecipients) {
  start_and_wait_ready();
  std::vector<std::string> numbers;
  for (int i = 1; i <= 25; ++i) numbers.push_back(std::to_string(100 + i));
  // The flag must be set before the job is handed over, or more than ten recipients could go out
  // before it is seen.
  set_high_priority_waiting(true);
  std::string low = write_job("fileLow-0-2", 0, "normal", numbers);
  send_reference(low);
  ASSERT_TRUE(wait_message_text("P_JB", 30s));
  EXPECT_EQ(modem->submitted().size(), 10u);
  // The interrupted job stays listed, which is what lets it go on later without a new reference.
  EXPECT_EQ(read_file(root / "/var/run/unfinished_jobs"), low + "\n");
  std::string high = write_job("fileHigh-0-3", 0, "urgent", {"999"});
  // Clearing the flag first keeps the 15 recipients still due from being interrupted again after
  // another ten.
  set_high_priority_waiting(false);
  send_reference(high);
  ASSERT_TRUE(wait_submitted(26, 30s));
  ASSERT_TRUE(wait_message_text("P_JB", 30s));
  std::vector<Submitted> sent = modem->submitted();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sent[i].number, numbers[i]);
  EXPECT_EQ(sent[10].number, "999");
  // The urgent message sits at position 10, so the low job's recipient i is found at i + 1 from
  // there on: numbers[10] is sent[11] and numbers[24] is sent[25].
  for (int i = 10; i < 25; ++i) EXPECT_EQ(sent[i + 1].number, numbers[i]);
  // The P_JB taken above may be the high-priority job's; the low job's file
  // goes once its own last recipient is done.
  EXPECT_TRUE(wait_until([&] { return !path_exists(root / low); }, 10s));
  EXPECT_TRUE(wait_until([&] { return read_file(root / "/var/run/unfinished_jobs").empty(); }, 10s));
}

TEST_F(MlinkFixture, BrokenJobFilesAreDroppedAndTheQueueGoesOn) {
  start_and_wait_ready();
  write_file(root / "/var/tmp/fileEmpty-0-2", "");
  // The length is given because the literal contains zero bytes and would otherwise end at the
  // first. Six bytes are less than the 12 that stand before a job's text.
  write_file(root / "/var/tmp/fileShort-0-2", std::string("\0\0\0\1\0\0", 6));
  std::string huge = zept::encode_job_file({0, "text", {"1"}, std::nullopt});
  // Byte 8 lies within those 12 bytes. Read high byte first, 0x7f makes its field very large, and
  // 0xff below makes it negative when signed.
  huge[8] = '\x7f';
  write_file(root / "/var/tmp/fileHuge-0-2", huge);
  std::string negative = huge;
  negative[8] = '\xff';
  write_file(root / "/var/tmp/fileNegative-0-2", negative);
  write_file(root / "/var/config/keep-0-2", zept::encode_job_file({0, "no", {"1"}, std::nullopt}));
  std::string cut = zept::encode_job_file({0, "cut record", {"801", "802"}, std::nullopt});
  // A recipient record is 50 bytes long, so cutting 10 leaves 801 whole and damages just 802. The
  // whole record is still sent.
  write_file(root / "/var/tmp/fileCut-0-2", cut.substr(0, cut.size() - 10));
  // The stated count of 99 has one record behind it; 803 must go out and the reading must stop at
  // the end of the file.
  std::string wrong_count = zept::encode_job_file({0, "count", {"803"}, 99});
  write_file(root / "/var/tmp/fileCount-0-2", wrong_count);
  // The path with ".." begins like a permitted one but leads to the kept file, so a comparison of
  // the prefix alone would not protect it.
  for (const char* name : {"/var/tmp/fileEmpty-0-2", "/var/tmp/fileShort-0-2", "/var/tmp/fileHuge-0-2",
                           "/var/tmp/fileNegative-0-2", "/var/config/keep-0-2", "/var/tmp/../config/keep-0-2",
                           "/var/tmp/fileCut-0-2", "/var/tmp/fileCount-0-2"})
    send_reference(name);
  send_reference(std::string(5120, 'A'), 0);
  send_reference(write_job("fileGood-0-2", 0, "still here", {"804"}));
  // The three are 801 from the cut file, 803 from the wrong count and 804 from the good job, which
  // was queued last.
  ASSERT_TRUE(wait_submitted(3, 30s));
  ASSERT_TRUE(wait_until([&] { return read_file(root / "/var/run/unfinished_jobs").empty(); }, 20s));
  std::vector<Submitted> sent = modem->submitted();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].number, "801");
  EXPECT_EQ(sent[1].number, "803");
  EXPECT_EQ(sent[2].body, "still here");
  for (const char* name : {"/var/tmp/fileEmpty-0-2", "/var/tmp/fileShort-0-2", "/var/tmp/fileHuge-0-2",
                           "/var/tmp/fileNegative-0-2", "/var/tmp/fileCut-0-2", "/var/tmp/fileCount-0-2"})
    EXPECT_FALSE(path_exists(root / name)) << name;
  // names outside the temporary directories are never touched
  EXPECT_TRUE(path_exists(root / "/var/config/keep-0-2"));
  EXPECT_TRUE(mlink.running());
}

TEST_F(MlinkFixture, NoisyAndOddModemAnswers) {
  start_and_wait_ready();
  // unsolicited lines in every answer
  modem->set_noise("\r\n+CREG: 1\r\n\r\n+WIND: 7\r\n\x01\xff garbage\r\n");
  // A run this long without a line end tests the input buffer; the 3000 bare carriage returns
  // below test the opposite, line ends with nothing between.
  modem->inject(std::string(100000, 'Z'));
  modem->inject("\r\n+CMT: \"+4911\",,\"08/01/02,10:20:30+04\",145,4,0,0,\"+49");  // cut short
  modem->inject(std::string(3000, '\r'));
  send_reference(write_job("fileNoise-0-2", 0, "through the noise", {"901", "902"}));
  ASSERT_TRUE(wait_submitted(2, 40s));
  ASSERT_TRUE(wait_message_text("P_JB", 30s));
  EXPECT_EQ(log_lines("sentlog: [SENT TO] : 902").size(), 1u);
  // no prompt at all: three attempts, a failure line and a reset
  modem->set_noise("");
  size_t resets = modem->count("AT+CFUN=0");
  // The answer to the number is an error in place of the prompt, so the body has no moment at
  // which it may be written.
  modem->script_prompt_answers({"\r\nERROR\r\n", "\r\nERROR\r\n", "\r\nERROR\r\n"});
  send_reference(write_job("fileNoPrompt-0-2", 0, "no prompt", {"903"}));
  ASSERT_TRUE(wait_message_text("P_JB", 30s));
  EXPECT_EQ(log_lines("faillog: [FAILED TO] : 903 : [MSG] : no prompt").size(), 1u);
  EXPECT_EQ(modem->count("AT+CFUN=0"), resets + 1);
  EXPECT_TRUE(mlink.running());
}

}  // namespace
