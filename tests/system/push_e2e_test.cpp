// End to end: messages the network delivers to the simulated modem travel
// through mlink, msgcore and rxvault to pushpost, which posts them to the
// customer's lighttpd; through a server outage and kill -9 of pushpost and of
// rxvault every message arrives, a copy more at most once per crash.
#include <gtest/gtest.h>

#include "push_servers.h"
#include "sqlite_db.h"
#include "test_support.h"
#include "wire/endpoints.h"

using namespace std::chrono_literals;
using zept::test::path_exists;
using zept::test::read_file;
using zept::test::wait_until;
using zept::test::write_file;

namespace {

constexpr double kScale = 0.05;
constexpr int kPort = 8080;

class PushEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(root / "/var/config/http_server_conf", "status=disable\nprotocol=1\ntimeout=30\n");
    write_file(root / "/var/config/http_server_conf_1",
               "hostname=127.0.0.1\nport=" + std::to_string(kPort) +
                   "\ndefault-page=\nmax_msgs=50\nsend_msgindex=1\nsend-enc=1\n");
  }

  void TearDown() override {
    zept::test::run({"killall", "-KILL", "pushpost"});
    for (zept::test::Process* process : {&rxvault, &msgcore, &simulator, &lighttpd}) {
      process->signal(SIGTERM);
      process->wait(5s);
    }
  }

  void start_rxvault() {
    rxvault = zept::test::Process({root / "/bin/rxvault"}, root.env(kScale), servers / "rxvault");
    ASSERT_TRUE(wait_until([&] { return path_exists(root / zept::endpoints::kRecvApiSocket); }, 10s));
  }

  void inject(const std::string& text) {
    ASSERT_NE(zept::test::modemsim_control(root / "/var/run/modemsim.ctl", "inject +447700900001 route=cmt -- " + text)
                  .find("OK"),
              std::string::npos);
  }

  // How often each text arrived, over every post lighttpd kept.
  int arrivals(const std::string& text) {
    std::string encoded;
    for (char c : text) encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    int n = 0;
    for (const std::string& post : zept::test::lighttpd_posts(posts.path()))
      for (size_t at = post.find(encoded + "%3C"); at != std::string::npos; at = post.find(encoded + "%3C", at + 1)) ++n;
    return n;
  }

  // Rows of the undelivered queue holding the text.
  int64_t queued(const std::string& text) {
    zept::Database db;
    if (db.open(root / "/var/Inbox/Undelivered.db", SQLITE_OPEN_READONLY) != SQLITE_OK) return -1;
    sqlite3_busy_timeout(db.handle(), 1000);
    return db.query_int("SELECT count(*) FROM undelivered WHERE sms_txt = ?", {std::string_view(text)}, -1);
  }

  int64_t queued_all() {
    zept::Database db;
    if (db.open(root / "/var/Inbox/Undelivered.db", SQLITE_OPEN_READONLY) != SQLITE_OK) return -1;
    sqlite3_busy_timeout(db.handle(), 1000);
    return db.query_int("SELECT count(*) FROM undelivered", {}, -1);
  }

  int posts_made() { return static_cast<int>(zept::test::lighttpd_posts(posts.path()).size()); }

  bool arrived(const std::string& text, std::chrono::milliseconds timeout = 60s) {
    return wait_until([&] { return arrivals(text) >= 1; }, timeout, 50ms);
  }

  // rxvault heard of the success of every post: nothing is in flight.
  bool delivered() {
    return wait_until([&] { return queued_all() == 0; }, 30s, 50ms);
  }

  std::string diagnostics() {
    return zept::test::modemsim_log_tail(root, 1500) + "\nrxvault: " + read_file(servers / "rxvault.err") +
           "\nqueued: " + std::to_string(queued_all()) + ", posts: " + std::to_string(posts_made()) +
           "\nlighttpd: " + read_file(posts / "error.log");
  }

  zept::test::UnitRoot root;
  zept::test::TempDir servers;
  zept::test::TempDir posts;
  zept::test::Process simulator, msgcore, rxvault, lighttpd;
};

TEST_F(PushEndToEnd, ReceivedMessagesReachTheServerOnceThroughOutagesAndCrashes) {
  ASSERT_TRUE(zept::test::lighttpd_available());
  lighttpd = zept::test::start_lighttpd(posts.path(), kPort);
  simulator = zept::test::start_modemsim(root, kScale);
  start_rxvault();
  msgcore = zept::test::Process({root / "/bin/msgcore"}, root.env(kScale));
  ASSERT_TRUE(wait_until([&] { return path_exists(root / zept::endpoints::kMsgcoreSocket); }, 10s));

  // Switched on from the pages: msgcore tells rxvault and starts pushpost.
  ASSERT_EQ(zept::test::gui_command("set-sms-http set-sms-status enable "), "SUCCESS");
  ASSERT_TRUE(wait_until([] { return zept::test::running_processes("pushpost") == 1; }, 10s));

  // The transceiver is up once it has swept the modem's store.
  ASSERT_TRUE(wait_until([&] { return read_file(root / "/var/log/modemsim.log").find("AT+CMGL") != std::string::npos; },
                         60s));
  inject("first push");
  ASSERT_TRUE(arrived("first push")) << diagnostics();
  // The server keeps a post before it answers: stopped in between, it would
  // get the message again, rightly.
  ASSERT_TRUE(delivered()) << diagnostics();

  // The server is down: the message waits and goes once it is back.
  lighttpd.signal(SIGTERM);
  lighttpd.wait();
  inject("while down");
  ASSERT_TRUE(wait_until([&] { return queued("while down") == 1; }, 30s)) << diagnostics();
  EXPECT_EQ(arrivals("while down"), 0);
  lighttpd = zept::test::start_lighttpd(posts.path(), kPort);
  ASSERT_TRUE(arrived("while down")) << diagnostics();
  ASSERT_TRUE(delivered()) << diagnostics();

  // pushpost killed: the next switch starts it again, and what waited goes.
  zept::test::run({"killall", "-KILL", "pushpost"});
  ASSERT_TRUE(wait_until([] { return zept::test::running_processes("pushpost") == 0; }, 5s));
  inject("pushpost gone");
  // Queued while delivery is on; one that came while it is off stays for polling.
  ASSERT_TRUE(wait_until([&] { return queued("pushpost gone") == 1; }, 30s)) << diagnostics();
  ASSERT_EQ(zept::test::gui_command("set-sms-http set-sms-status disable "), "SUCCESS");
  ASSERT_EQ(zept::test::gui_command("set-sms-http set-sms-status enable "), "SUCCESS");
  ASSERT_TRUE(arrived("pushpost gone")) << diagnostics();

  // rxvault killed while messages arrive and are being posted.
  for (int i = 1; i <= 3; ++i) inject("burst " + std::to_string(i));
  ASSERT_TRUE(wait_until([&] { return arrivals("burst 1") >= 1 || posts_made() >= 4; }, 30s));
  rxvault.signal(SIGKILL);
  rxvault.wait();
  inject("rxvault gone");
  start_rxvault();
  for (const char* text : {"burst 1", "burst 2", "burst 3", "rxvault gone"})
    EXPECT_TRUE(arrived(text)) << text << "\n" << diagnostics();

  int extra = 0;
  for (const char* text : {"first push", "while down", "pushpost gone", "burst 1", "burst 2", "burst 3", "rxvault gone"}) {
    EXPECT_GE(arrivals(text), 1) << text;
    extra += arrivals(text) - 1;
  }
  // The first and the outage's came exactly once; two crashes, a copy more at most for each.
  EXPECT_EQ(arrivals("first push"), 1);
  EXPECT_EQ(arrivals("while down"), 1);
  EXPECT_LE(extra, 2);
}

}  // namespace
