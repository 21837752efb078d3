// Outbox records survive the death of the outbox daemon: msgcore (with the
// stand-in transceiver) sends messages while txvault is killed (-9) before,
// during and after their records are handed over, and started again. Every
// sent message reaches the outbox; a crash may add one copy, never more.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>

#include "datagram.h"
#include "msgcore_fixture.h"
#include "sqlite_db.h"
#include "test_support.h"
#include "wire/endpoints.h"

using namespace zept;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string text_of(int number) { return "sent " + std::to_string(number); }

class OutboxOutage : public test::MsgcoreWithStandIn {
 protected:
  void TearDown() override {
    txvault_.signal(SIGTERM);
    txvault_.wait(5s);
    MsgcoreWithStandIn::TearDown();
  }

  void start_txvault() {
    fs::remove(root_ / endpoints::kOutboxAddSocket);
    fs::remove(root_ / endpoints::kOutboxPageSocket);
    txvault_ = test::Process({root_ / "/bin/txvault"}, root_.env(kScale));
    ASSERT_TRUE(test::wait_until([&] { return fs::exists(root_ / endpoints::kOutboxPageSocket); }, 20s))
        << txvault_.stderr_text();
  }
  // msgcore, once its stand-in transceiver listens (a job sent before would
  // be lost on the way).
  void start_msgcore() {
    start();
    char port[8];
    std::snprintf(port, sizeof port, ":%04X ", endpoints::transceiver_port(1));
    ASSERT_TRUE(test::wait_until([&] {
      return test::read_file("/proc/net/udp").find(port) != std::string::npos;
    }, 20s));
  }
  void kill_txvault() {
    txvault_.signal(SIGKILL);
    txvault_.wait(5s);
  }

  // A request as the web form writes it, sent and given to the transceiver
  // (its outbox record filed); then the transceiver's report that the job is
  // done, so that the next request goes out at once too.
  void send_message(int number) {
    std::string name = "/var/tmp/req" + std::to_string(number) + "-" + std::to_string(number) + "-0-2";
    const std::string text = text_of(number);
    test::write_file(root_ / name, "admin)|(0)|(" + std::to_string(text.size()) + ")|(" + text +
                                       ")|(NUMBER:13:+447700900001)|(NAME:0:)|(GROUP:0:)|(");
    ASSERT_TRUE(test::gui_command("send-sms " + name, 10).has_value());
    ASSERT_TRUE(sent(static_cast<size_t>(number)));
    ASSERT_TRUE(send_unix_once(root_ / endpoints::kMsgcoreSocket, "P_JB"));
  }

  // msgcore has given `count` jobs to the transceiver.
  bool sent(size_t count) {
    return test::wait_until([&] {
      std::string log = test::read_file(root_ / "/var/log/fake_mlink.log");
      size_t jobs = 0;
      for (size_t at = log.find("\ndatagram "); at != std::string::npos;
           at = log.find("\ndatagram ", at + 1))
        ++jobs;
      return jobs >= count;
    }, 20s);
  }

  // How often each text is in the outbox.
  std::map<std::string, int64_t> outbox() {
    std::map<std::string, int64_t> rows;
    Database db;
    if (db.open(root_ / "/var/Outbox/Outbox.db", SQLITE_OPEN_READONLY) != SQLITE_OK) return rows;
    sqlite3_busy_timeout(db.handle(), 2000);
    db.run("select sms_txt, count(*) from outbox group by sms_txt", {}, [&](Statement& row) {
      rows[row.column_text(0)] = row.column_int(1);
      return true;
    });
    return rows;
  }

  // Waits until every message 1..count has its outbox row; the ones missing
  // are reported, and the copies beyond one counted.
  void expect_each_recorded(int count, int most_copies) {
    std::map<std::string, int64_t> rows;
    test::wait_until([&] {
      rows = outbox();
      for (int number = 1; number <= count; ++number)
        if (rows[text_of(number)] < 1) return false;
      return true;
    }, 20s);
    std::string lost;
    int64_t copies = 0;
    for (int number = 1; number <= count; ++number) {
      int64_t stored = rows[text_of(number)];
      if (stored == 0) lost += " " + std::to_string(number);
      if (stored > 1) copies += stored - 1;
    }
    EXPECT_EQ(lost, "") << "lost of " << count;
    EXPECT_LE(copies, most_copies) << "copies of " << count;
  }

  test::Process txvault_;
};

TEST_F(OutboxOutage, RecordsOfMessagesSentWhileTheOutboxIsDownReachItOnceItIsBack) {
  start_txvault();
  start_msgcore();
  send_message(1);
  ASSERT_TRUE(test::wait_until([&] { return outbox()[text_of(1)] == 1; }, 20s));

  kill_txvault();
  for (int number = 2; number <= 6; ++number) send_message(number);
  start_txvault();
  expect_each_recorded(6, 0);

  // Once back, the next records go straight in.
  send_message(7);
  expect_each_recorded(7, 0);
}

TEST_F(OutboxOutage, RecordsUnreadInTheDeadOutboxSocketReachItAfterItsRestart) {
  start_txvault();
  start_msgcore();
  // Stopped, it reads nothing: the "add" requests wait in its socket.
  txvault_.signal(SIGSTOP);
  for (int number = 1; number <= 4; ++number) send_message(number);
  kill_txvault();
  start_txvault();
  expect_each_recorded(4, 0);
}

TEST_F(OutboxOutage, KillsAtRandomMomentsWhileMessagesAreSentLoseNoRecord) {
  start_txvault();
  start_msgcore();
  std::mt19937 random(5);
  std::uniform_int_distribution<int> pause_ms(0, 30);
  constexpr int kMessages = 50;
  const std::set<int> kill_before{8, 19, 27, 41};
  for (int number = 1; number <= kMessages; ++number) {
    if (kill_before.count(number)) {
      kill_txvault();
      send_message(number);
      usleep(static_cast<useconds_t>(pause_ms(random)) * 1000);
      start_txvault();
      continue;
    }
    send_message(number);
    usleep(static_cast<useconds_t>(pause_ms(random)) * 1000);
  }
  expect_each_recorded(kMessages, static_cast<int>(kill_before.size()));
}

}  // namespace
