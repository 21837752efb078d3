// The serial line and the AT primitives over a pseudo-terminal, with a
// scripted modem on the other side.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdlib>
#include <filesystem>

#include "../system/mlink_fake_modem.h"
#include "modem_line.h"
#include "modem_session.h"
#include "modem_status.h"
#include "reception.h"
#include "test_support.h"

using namespace zept::mlink;
using mlinktest::FakeModem;

namespace {

// The primitives wait whole seconds of unit time; run them fast, in a unit
// root of their own. Set before anything reads the scale or the root. The
// fake modem answers from its own thread, which must still make it within
// the shortest scaled wait on a busy machine.
constexpr double kTimeScale = 0.02;
const std::string kRoot = [] {
  char name[] = "/tmp/mlink-line-XXXXXX";
  std::string root = mkdtemp(name) ? name : "";
  std::filesystem::create_directories(root + "/var/config");
  std::filesystem::create_directories(root + "/dev");
  setenv("ZEPT_ROOT", root.c_str(), 1);
  setenv("ZEPT_TIME_SCALE", std::to_string(kTimeScale).c_str(), 1);
  return root;
}();
const bool kFast = !kRoot.empty();
struct RootRemover {
  ~RootRemover() { std::filesystem::remove_all(kRoot); }
} kRootRemover;

class ModemLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kFast);
    modem = std::make_unique<FakeModem>(kRoot + "/dev/ttyS0");
    session() = ModemSession{};
    session().tty_name = "/dev/ttyS0";
    fd = getserialfd();
    ASSERT_GE(fd, 0);
    session().ttyfd = fd;
  }
  void TearDown() override {
    ::close(fd);
    session().ttyfd = -1;
  }
  zept::test::TempDir dir;
  std::unique_ptr<FakeModem> modem;
  int fd = -1;
};

TEST_F(ModemLine, SerialLineIsRawWithHardwareFlowControl) {
  termios attributes{};
  ASSERT_EQ(tcgetattr(fd, &attributes), 0);
  EXPECT_EQ(cfgetospeed(&attributes), static_cast<speed_t>(B115200));
  EXPECT_EQ(attributes.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(attributes.c_cflag & PARENB);
  EXPECT_FALSE(attributes.c_cflag & CSTOPB);
  EXPECT_TRUE(attributes.c_cflag & CRTSCTS);
  EXPECT_FALSE(attributes.c_lflag & ICANON);
  EXPECT_FALSE(attributes.c_lflag & ECHO);
  EXPECT_FALSE(attributes.c_oflag & OPOST);
  EXPECT_EQ(attributes.c_cc[VMIN], 0);
  EXPECT_EQ(attributes.c_cc[VTIME], 0);

  session().tty_name = "/dev/missing";
  EXPECT_EQ(getserialfd(), -1);
  session().tty_name = "/var/config";  // not a character device
  EXPECT_EQ(getserialfd(), -1);
  session().tty_name = "";
  EXPECT_EQ(getserialfd(), -1);
}

TEST_F(ModemLine, WaitForOkGivesUpAfterThreeErrors) {
  EXPECT_EQ(issue_command_and_wait_for_OK(fd, "AT+CMGF=1"), 0);
  EXPECT_EQ(modem->count("AT+CMGF=1"), 1u);
  modem->answer_with("AT+CMEE=1", "\r\nERROR\r\n");
  EXPECT_EQ(issue_command_and_wait_for_OK(fd, "AT+CMEE=1"), -1);
  EXPECT_EQ(modem->count("AT+CMEE=1"), 3u);
  std::string answer;
  EXPECT_EQ(issue_command_and_return_OK_response(fd, "AT+CPMS?", answer, 2047), 0);
  EXPECT_NE(answer.find("+CPMS: \"SM\""), std::string::npos);
}

TEST_F(ModemLine, UnsolicitedMessagesInAnAnswerAreNotLost) {
  modem->answer_with("AT+CSQ", "\r\n+CMTI: \"SM\",3\r\n\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
  EXPECT_EQ(issue_command_and_wait_for_OK(fd, "AT+CSQ"), 0);
  EXPECT_EQ(session().reception.cmti_queue, "3,");
  check_response_for_events("\r\n+WIND: 1\r\n\r\n+WIND: 4\r\n");
  EXPECT_TRUE(session().status.modem_enabled);
  EXPECT_EQ(session().status.sim_status, "Enabled");
  check_response_for_events("\r\n+WIND: 0\r\n");
  EXPECT_FALSE(session().status.modem_enabled);
  EXPECT_EQ(session().status.sim_status, "Disabled - No SIM");
}

TEST_F(ModemLine, InitStringsSetTheCharacterSetOnlyWithABareLineFeed) {
  std::string path = kRoot + "/var/config/mdm0_initstrings";
  zept::test::write_file(path, "initstring1=AT+CSCS=\"HEX\"\ninitstring2=\ninitstringx=X\nsim_number=1\n");
  read_initstrings();
  EXPECT_EQ(session().charset.setting, 2);
  EXPECT_EQ(session().charset.current, 2);
  // The fake modem reads in its own thread: wait until it saw the commands.
  auto seen = [&](const std::string& command, size_t times) {
    zept::test::wait_until([&] { return modem->count(command) >= times; }, std::chrono::seconds(5));
    return modem->count(command);
  };
  EXPECT_EQ(seen("AT+CSCS=\"HEX\"", 1), 1u);
  // a value counts with its line end: "X" and its LF are two characters
  EXPECT_EQ(seen("X", 1), 1u);

  session().charset.setting = 0;
  zept::test::write_file(path, "initstring1=AT+CSCS=\"HEX\"\r\n");
  read_initstrings();
  EXPECT_EQ(session().charset.setting, 0);
  EXPECT_EQ(seen("AT+CSCS=\"HEX\"", 2), 2u);
  std::filesystem::remove(path);
}

TEST_F(ModemLine, InitWaitsForTheSimOnlyWhenItIsNotReady) {
  modem->answer_with("ATE0", "\r\nOK\r\n\r\n+WIND: 4\r\n");
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(init_modem(fd), 1);
  double fast = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(fast, 180 * kTimeScale);

  modem->answer_with("ATE0", "\r\nOK\r\n");
  session().status.sim_ready_seen = false;  // as at the start of every reset
  started = std::chrono::steady_clock::now();
  EXPECT_EQ(init_modem(fd), 1);
  double slow = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(slow, 180 * kTimeScale);
  EXPECT_EQ(modem->count("AT+CNMI=2,2,0,0,0") >= 2, true);
}

TEST_F(ModemLine, InitFailsAfterThreeUnansweredCommands) {
  modem->answer_with("AT+CMGF=1", "\r\nERROR\r\n");
  EXPECT_EQ(init_modem(fd), -1);
  EXPECT_EQ(modem->count("AT+CMGF=1"), 3u);
}

TEST(ModemStatus, TicksHalveThePeriodCounts) {
  session() = ModemSession{};
  session().counters.period_sent = 3;
  session().counters.period_received = 5;
  signal_events().timer_ticks = 1;
  run_timer_ticks();
  EXPECT_EQ(session().counters.send_rate, 1);
  EXPECT_EQ(session().counters.recv_rate, 2);
  EXPECT_EQ(session().counters.period_sent, 0);
  ASSERT_EQ(session().queue.nodes.size(), 1u);
  EXPECT_EQ(session().queue.nodes.front().filename, "/var/config/signal_strength");
  EXPECT_FALSE(session().reception.sweep_due);
  signal_events().timer_ticks = 8;  // the ninth tick asks for the sweep
  run_timer_ticks();
  EXPECT_TRUE(session().reception.sweep_due);
  session() = ModemSession{};
}

}  // namespace
