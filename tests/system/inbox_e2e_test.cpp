// End to end: messages the network delivers to the simulated modem, directly,
// stored and notified, or stored for the sweep, travel through mlink and
// msgcore into the inbox once each, and the polling client fetches them.
#include <gtest/gtest.h>
#include "sqlite_db.h"
#include "test_support.h"
#include "wire/endpoints.h"

using namespace std::chrono_literals;
using zept::test::path_exists;
using zept::test::read_file;
using zept::test::wait_until;

namespace {

constexpr double kScale = 0.05;

class InboxEndToEnd : public ::testing::Test {
 protected:
  void TearDown() override {
    for (zept::test::Process* process : {&rxvault, &msgcore, &simulator}) {
      process->signal(SIGTERM);
      process->wait(5s);
    }
  }

  std::string control(const std::string& line) {
    return zept::test::modemsim_control(root / "/var/run/modemsim.ctl", line);
  }

  int64_t inbox_rows(const std::string& text) {
    zept::Database db;
    if (db.open(root / "/var/Inbox/Inbox.db", SQLITE_OPEN_READONLY) != SQLITE_OK) return -1;
    sqlite3_busy_timeout(db.handle(), 1000);
    return db.query_int("SELECT count(*) FROM inbox WHERE sms_txt = ?", {std::string_view(text)}, -1);
  }

  zept::test::RunResult poll(const std::string& request) {
    return zept::test::run({zept::test::bin_dir() + "/recvapi-client", "--timeout", "20", "recvmsg", request},
                           root.env(kScale));
  }

  std::string diagnostics() { return zept::test::modemsim_log_tail(root); }

  zept::test::UnitRoot root;
  zept::test::Process simulator;
  zept::test::Process msgcore;
  zept::test::Process rxvault;
};

TEST_F(InboxEndToEnd, DirectStoredAndSweptMessagesReachTheInboxOnceAndArePolled) {
  simulator = zept::test::start_modemsim(root, kScale);
  ASSERT_TRUE(path_exists(root / "/var/run/modemsim.ctl"));
  // Waiting in the modem before the transceiver starts: found by the sweep.
  ASSERT_NE(control("inject +447700900001 route=store -- swept message").find("OK"), std::string::npos);

  rxvault = zept::test::Process({root / "/bin/rxvault"}, root.env(kScale));
  ASSERT_TRUE(wait_until([&] { return path_exists(root / zept::endpoints::kRecvApiSocket); }, 10s));
  msgcore = zept::test::Process({root / "/bin/msgcore"}, root.env(kScale));

  ASSERT_TRUE(wait_until([&] { return inbox_rows("swept message") == 1; }, 60s)) << diagnostics();

  ASSERT_NE(control("inject +447700900002 route=cmt -- direct message").find("OK"), std::string::npos);
  ASSERT_TRUE(wait_until([&] { return inbox_rows("direct message") == 1; }, 30s)) << diagnostics();
  // The notice comes once the transceiver is done with the direct message
  // (acknowledged, then its next signal poll).
  ASSERT_TRUE(wait_until([&] {
    std::string log = read_file(root / "/var/log/modemsim.log");
    size_t acknowledged = log.find("message acknowledged");
    return acknowledged != std::string::npos && log.find("AT+CSQ", acknowledged) != std::string::npos;
  }, 30s)) << diagnostics();
  ASSERT_NE(control("inject +447700900003 route=cmti -- notified message").find("OK"),
            std::string::npos);
  ASSERT_TRUE(wait_until([&] { return inbox_rows("notified message") == 1; }, 30s)) << diagnostics();

  // The polling client gets each once; a second poll finds them read.
  auto first = poll("10");
  ASSERT_EQ(first.status, 0) << first.err;
  for (const char* text : {"swept message", "direct message", "notified message"}) {
    size_t at = first.out.find(text);
    EXPECT_NE(at, std::string::npos) << text << "\n" << first.out;
    if (at != std::string::npos) {
      EXPECT_EQ(first.out.find(text, at + 1), std::string::npos) << text;
    }
  }
  EXPECT_NE(first.out.find("+447700900002"), std::string::npos) << first.out;
  auto second = poll("10");
  EXPECT_EQ(second.out.find("message"), std::string::npos) << second.out;
  for (const char* text : {"swept message", "direct message", "notified message"})
    EXPECT_EQ(inbox_rows(text), 1) << text;
}

}  // namespace
