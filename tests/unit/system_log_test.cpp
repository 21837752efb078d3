#include "system_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "test_support.h"

using namespace zept;

TEST(SystemLog, ClassicLineForm) {
  log_open("modem", LOG_LOCAL0);
  // 2026-03-05 07:08:09 UTC; the stamp is local time, so only its shape and
  // the fixed parts are checked.
  std::string line = format_log_line(LOG_INFO, "sentlog: [SENT TO] : +4477 : [MSG] : hi", 1772694489);
  EXPECT_TRUE(std::regex_match(
      line, std::regex(R"(<134>(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] )"
                       R"(\d\d:\d\d:\d\d modem: sentlog: \[SENT TO\] : \+4477 : \[MSG\] : hi)")))
      << line;
  // An explicit facility wins over the open one.
  EXPECT_TRUE(format_log_line(LOG_USER | LOG_DEBUG, "x", 0).starts_with("<15>"));
}

TEST(SystemLog, DayOfMonthIsPaddedWithASpace) {
  setenv("TZ", "UTC", 1);
  tzset();
  log_open("recvapi", LOG_USER);
  EXPECT_EQ(format_log_line(LOG_INFO, "text", 1772694489), "<14>Mar  5 07:08:09 recvapi: text");
  EXPECT_EQ(format_log_line(LOG_ERR, "t", 1766275200), "<11>Dec 21 00:00:00 recvapi: t");
}

TEST(SystemLog, LineReachesTheRootsLogSocket) {
  test::TempDir root;
  std::filesystem::create_directories(root / "dev");
  test::LogSink sink(root / "dev/log");
  auto result = test::run({test::test_bin_dir() + "/contract_probe", "log", "modem", "livelog: [SEND] : AT"},
                          {{"ZEPT_ROOT", root.path()}, {"TZ", "UTC"}});
  ASSERT_EQ(result.status, 0) << result.err;
  auto line = sink.wait_for("livelog");
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(std::regex_match(
      *line, std::regex(R"(<134>[A-Z][a-z]{2} [ 1-3][0-9] \d\d:\d\d:\d\d modem: livelog: \[SEND\] : AT)")))
      << *line;
}

TEST(SystemLog, AFullOrUnreadSocketNeverBlocks) {
  test::TempDir root;
  std::filesystem::create_directories(root / "dev");
  {
    test::LogSink sink(root / "dev/log");
    // Nobody reads: the socket fills up, the logger drops what does not fit.
    auto result = test::run({test::test_bin_dir() + "/contract_probe", "log", "x", "line", "20000"},
                            {{"ZEPT_ROOT", root.path()}}, std::chrono::seconds(60));
    EXPECT_EQ(result.status, 0);
    EXPECT_GT(sink.lines().size(), 0u);
    EXPECT_LT(sink.lines().size(), 20000u);
  }
  // The socket file is gone now (a missing socket): the C library's syslog()
  // takes the line, and the program still ends normally.
  auto result = test::run({test::test_bin_dir() + "/contract_probe", "log", "x", "to syslog"},
                          {{"ZEPT_ROOT", root.path()}});
  EXPECT_EQ(result.status, 0);
}
