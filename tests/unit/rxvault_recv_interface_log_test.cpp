// The receive-interface log writer and its 800-character pieces.
#include <gtest/gtest.h>

#include <filesystem>

#include "recv_interface_log.h"
#include "system_log.h"
#include "test_support.h"

using namespace zept;

// Checks how a log text becomes lines and how those lines reach the system log.
// recv_interface_log_lines does the splitting and prefixing on its own, so two tests compare its
// result directly; the third sends through write_recv_interface_log to a local sink and checks
// identity and priority. The two text arguments are joined before the length is measured.
TEST(RecvInterfaceLog, SplitsLongTextsIntoPositionedPieces) {
  // 1699 plus 1 makes 1700 characters, reported as 1701 with the counted terminator. The pieces
  // are 800, 800 and 100 long, and the single y shows that the last character isn't lost.
  std::string text(1699, 'x');
  text += 'y';
  std::vector<std::string> lines = recv_interface_log_lines(text, "", RecvLogKind::live_only);
  // Five lines: the notice, three pieces and then the whole text once more.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0],
            "recvlivelog: Message too long for a single log entry. Message displayed in multiple "
            "entries. Message length: 1701");
  EXPECT_EQ(lines[1], "recvlivelog: position: 0: " + std::string(800, 'x'));
  EXPECT_EQ(lines[2], "recvlivelog: position: 800: " + std::string(800, 'x'));
  EXPECT_EQ(lines[3], "recvlivelog: position: 1600: " + std::string(99, 'x') + "y");
  EXPECT_EQ(lines[4], "recvlivelog: " + text);
}

TEST(RecvInterfaceLog, WritesTheKindsItIsAskedFor) {
  EXPECT_EQ(recv_interface_log_lines("Failed", " now", RecvLogKind::live_and_fail),
            (std::vector<std::string>{"recvlivelog: Failed now", "recvfaillog: Failed now"}));
  EXPECT_EQ(recv_interface_log_lines("only", "", RecvLogKind::fail_only),
            (std::vector<std::string>{"recvfaillog: only"}));
  // 799 characters and the counted terminator fit one line.
  EXPECT_EQ(recv_interface_log_lines(std::string(799, 'a'), "", RecvLogKind::live_only).size(), 1u);
  // 800 characters and the terminator make 801, one too many, which gives the notice, one piece
  // and the whole text.
  EXPECT_EQ(recv_interface_log_lines(std::string(800, 'a'), "", RecvLogKind::fail_only).size(), 3u);
}

TEST(RecvInterfaceLog, SendsUnderTheBoaIdentityAndSwitchesBack) {
  test::TempDir root;
  std::filesystem::create_directories(root / "dev");
  setenv("ZEPT_ROOT", root.path().c_str(), 1);
  test::LogSink sink(root / "dev/log");
  log_open("recvapi", LOG_USER);
  write_recv_interface_log("Non-polling message", " [1]", RecvLogKind::live_only);
  log_text(LOG_DEBUG, "after");
  // "after" is sent last, so once it has arrived the line before it can be checked too.
  ASSERT_TRUE(sink.wait_for("after"));
  const std::vector<std::string>& lines = sink.lines();
  ASSERT_EQ(lines.size(), 2u);
  // A syslog priority is facility and severity combined: LOG_LOCAL0 with LOG_INFO is <134>,
  // LOG_USER with LOG_DEBUG is <15>.
  EXPECT_NE(lines[0].find("<" + std::to_string(LOG_LOCAL0 | LOG_INFO) + ">"), std::string::npos);
  EXPECT_NE(lines[0].find(" boa: recvlivelog: Non-polling message [1]"), std::string::npos);
  EXPECT_NE(lines[1].find(" recvapi: after"), std::string::npos);
  EXPECT_NE(lines[1].find("<" + std::to_string(LOG_USER | LOG_DEBUG) + ">"), std::string::npos);
}
