// Answer pacing ("fast_pacing=enable" in the modem's settings file): each
// wait of the sending dialogue ends when its answer has come. The modem keeps
// its own delays here, and answers cut in two pieces, so a wait that ended on
// a part of an answer shows: a command written before the last answer ended,
// a message sent twice, or an incoming message not read whole.
#include <regex>

#include "mlink_modemsim_fixture.h"

using namespace mlinktest;
using zept::test::read_file;
using zept::test::wait_until;
using zept::test::write_file;

namespace {

class MlinkPacing : public MlinkWithModemsim {
 protected:
  std::vector<std::string> simulator_options() override { return {}; }

  void SetUp() override {
    MlinkWithModemsim::SetUp();
    std::string settings = read_file(root / "/var/config/mdm0_initstrings");
    settings = std::regex_replace(settings, std::regex("fast_pacing=[a-z]*\n"), "");
    write_file(root / "/var/config/mdm0_initstrings", settings + "fast_pacing=enable\n");
  }

  // The traffic log's lines from the modem's side: "<-" in, "->" out.
  std::vector<std::string> traffic_lines() {
    std::vector<std::string> lines;
    std::string log = read_file(traffic_log_path());
    size_t start = 0;
    while (start < log.size()) {
      size_t end = log.find('\n', start);
      std::string line = log.substr(start, end - start);
      size_t arrow = line.find(" <- ");
      if (arrow == std::string::npos) arrow = line.find(" -> ");
      if (arrow != std::string::npos) lines.push_back(line.substr(arrow + 1));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }
};

TEST_F(MlinkPacing, EachCommandWaitsForTheWholeAnswerToTheLastOne) {
  start_and_wait_ready();
  std::string text;
  while (text.size() < 161) text.push_back(static_cast<char>('a' + text.size() % 26));
  const std::vector<std::string> numbers = {"4917044401", "4917044402", "4917044403"};
  // every answer to a body in two pieces, half a second apart
  ASSERT_EQ(control("fault split count=6 cmd=+CMGS pause=500").rfind("OK", 0), 0u);
  send_reference(write_job("filePaced-0-2", 0, text, numbers));
  ASSERT_TRUE(wait_simulator_submitted(6, 30s)) << zept::test::modemsim_log_tail(root);
  ASSERT_TRUE(wait_message_text(std::string(zept::kNextJobRequest)));
  EXPECT_EQ(submitted_lines().size(), 6u);

  std::vector<std::string> lines = traffic_lines();
  size_t commands = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("<- AT+CMGS=", 0) != 0) continue;
    ++commands;
    // the body follows the prompt, the next command the OK of the answer
    ASSERT_LT(i + 2, lines.size());
    EXPECT_EQ(lines[i + 1], "-> > ") << i;
    EXPECT_NE(lines[i + 2].find("<Ctrl-Z>"), std::string::npos) << lines[i + 2];
    if (commands > 1) {
      EXPECT_EQ(lines[i - 1], "-> OK") << "command " << commands << " came early";
    }
  }
  EXPECT_EQ(commands, 6u);
  for (const std::string& number : numbers) EXPECT_TRUE(wait_log("sentlog: [SENT TO] : " + number));
}

TEST_F(MlinkPacing, MessagesThatArriveBetweenRecipientsAreReadWholeAndAcknowledged) {
  start_and_wait_ready();
  std::vector<std::string> numbers;
  for (int i = 0; i < 8; ++i) numbers.push_back("49170555" + std::to_string(10 + i));
  send_reference(write_job("filePacedBusy-0-2", 0, "busy line", numbers));
  std::vector<std::string> records;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(wait_simulator_submitted(static_cast<size_t>(2 * i + 1), 30s));
    std::string sender = "+49170666" + std::to_string(10 + i);
    ASSERT_EQ(control("inject " + sender + " route=cmt time=10/02/03,04:05:06+00 -- incoming " +
                      std::to_string(i)).rfind("OK", 0), 0u);
    records.push_back("SMSG^|^" + sender + "^|^10/02/03^|^04:05:06^|^incoming " + std::to_string(i) + "^|^0^|^");
  }
  ASSERT_TRUE(wait_simulator_submitted(numbers.size(), 30s));
  for (const std::string& record : records) {
    EXPECT_TRUE(wait_until([&] { return count_messages(record) == 1; }, 20s)) << record;
  }
  EXPECT_EQ(submitted_lines().size(), numbers.size());
  EXPECT_TRUE(wait_until([&] { return control("status").find("awaiting_ack=0") != std::string::npos; }, 10s));
  EXPECT_NE(control("status").find("cnmi=2,2"), std::string::npos) << "direct delivery given up: an ack came late";
}

}  // namespace
