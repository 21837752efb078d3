// Received messages survive the death of the inbox daemon: msgcore (with the
// stand-in transceiver) gets them as the transceiver sends them, while
// rxvault is killed (-9) before, during and after they arrive, and started
// again. Each message ends up in the inbox exactly once.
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
#include "wire/received_message.h"

using namespace zept;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string text_of(int number) { return "arrival " + std::to_string(number); }

class InboxOutage : public test::MsgcoreWithStandIn {
 protected:
  void TearDown() override {
    rxvault_.signal(SIGTERM);
    rxvault_.wait(5s);
    MsgcoreWithStandIn::TearDown();
  }

  void start_rxvault() {
    for (const char* socket :
         {endpoints::kInboxAddSocket, endpoints::kInboxPageSocket, endpoints::kRecvApiSocket})
      fs::remove(root_ / socket);
    rxvault_ = test::Process({root_ / "/bin/rxvault"}, root_.env(kScale));
    ASSERT_TRUE(test::wait_until([&] { return fs::exists(root_ / endpoints::kRecvApiSocket); }, 20s))
        << rxvault_.stderr_text();
  }
  void kill_rxvault() {
    rxvault_.signal(SIGKILL);
    rxvault_.wait(5s);
  }

  // As the transceiver forwards a message it read from the modem.
  void receive(int number) {
    ReceivedRecord record;
    record.sender = "+4477009" + std::to_string(10000 + number);
    record.date = "24/05/01";
    record.time = "10:00:00";
    record.text = text_of(number);
    ASSERT_TRUE(send_unix_once(root_ / endpoints::kMsgcoreSocket,
                               with_nul(encode_received_record(record))));
  }

  // msgcore has run its message processor on `count` messages (none is a
  // trigger), so it has handed each of them on.
  bool processed(size_t count) {
    return test::wait_until([&] {
      std::string err = server_->stderr_text();
      size_t seen = 0;
      for (size_t at = err.find("do_nothing()"); at != std::string::npos;
           at = err.find("do_nothing()", at + 1))
        ++seen;
      return seen >= count;
    }, 20s);
  }

  // How often each text is in the inbox.
  std::map<std::string, int64_t> inbox() {
    std::map<std::string, int64_t> rows;
    Database db;
    if (db.open(root_ / "/var/Inbox/Inbox.db", SQLITE_OPEN_READONLY) != SQLITE_OK) return rows;
    sqlite3_busy_timeout(db.handle(), 2000);
    db.run("select sms_txt, count(*) from inbox group by sms_txt", {}, [&](Statement& row) {
      rows[row.column_text(0)] = row.column_int(1);
      return true;
    });
    return rows;
  }

  // Waits until every message 1..count is in the inbox; the ones missing or
  // stored twice are reported.
  void expect_each_stored_once(int count) {
    std::map<std::string, int64_t> rows;
    test::wait_until([&] {
      rows = inbox();
      for (int number = 1; number <= count; ++number)
        if (rows[text_of(number)] < 1) return false;
      return true;
    }, 20s);
    std::string lost, doubled;
    for (int number = 1; number <= count; ++number) {
      int64_t stored = rows[text_of(number)];
      if (stored == 0) lost += " " + std::to_string(number);
      if (stored > 1) doubled += " " + std::to_string(number);
    }
    EXPECT_EQ(lost, "") << "lost of " << count;
    EXPECT_EQ(doubled, "") << "stored twice of " << count;
  }

  test::Process rxvault_;
};

TEST_F(InboxOutage, MessagesReceivedWhileTheInboxIsDownAreStoredOnceItIsBack) {
  start_rxvault();
  start();
  receive(1);
  ASSERT_TRUE(processed(1));
  ASSERT_TRUE(test::wait_until([&] { return inbox()[text_of(1)] == 1; }, 20s));

  kill_rxvault();
  for (int number = 2; number <= 11; ++number) receive(number);
  ASSERT_TRUE(processed(11));
  start_rxvault();
  expect_each_stored_once(11);

  // Once back, the next messages go straight in.
  receive(12);
  expect_each_stored_once(12);
}

TEST_F(InboxOutage, MessagesUnreadInTheDeadInboxSocketAreStoredAfterItsRestart) {
  start_rxvault();
  start();
  // Stopped, it reads nothing: the hand-overs wait in its socket (few enough
  // that msgcore's sends still fit).
  rxvault_.signal(SIGSTOP);
  for (int number = 1; number <= 4; ++number) receive(number);
  ASSERT_TRUE(processed(4));
  kill_rxvault();
  start_rxvault();
  expect_each_stored_once(4);
}

TEST_F(InboxOutage, KillsAtRandomMomentsWhileMessagesArriveLoseNothing) {
  start_rxvault();
  start();
  std::mt19937 random(14);
  std::uniform_int_distribution<int> pause_ms(0, 40);
  constexpr int kMessages = 40;
  const std::set<int> kill_before{9, 21, 33};
  for (int number = 1; number <= kMessages; ++number) {
    if (kill_before.count(number)) {
      kill_rxvault();
      receive(number);
      usleep(static_cast<useconds_t>(pause_ms(random)) * 1000);
      start_rxvault();
      continue;
    }
    receive(number);
    usleep(static_cast<useconds_t>(pause_ms(random)) * 1000);
  }
  ASSERT_TRUE(processed(kMessages));
  expect_each_stored_once(kMessages);
}

}  // namespace
