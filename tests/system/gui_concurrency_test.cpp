// Several web clients at once on msgcore's GUI port: every client's length
// and command pair is served even when the pairs of other clients come in
// between, and a listing's response file is always whole when its reply
// arrives.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "datagram.h"
#include "msgcore_fixture.h"
#include "test_support.h"
#include "wire/endpoints.h"
#include "wire/gui_frame.h"

using namespace zept;
using namespace std::chrono_literals;

namespace {

constexpr int kClients = 16;

// One GUI client whose two datagrams can be sent apart.
class Client {
 public:
  // Each client has its own socket and so its own source port, which is what separates its
  // datagrams and replies from those of the others.
  Client() : fd_(unbound_udp()) {}
  bool send_length(const std::string& command) {
    return send_udp_loopback(fd_.get(), endpoints::kGuiPort, *encode_gui_length(command));
  }
  bool send_command(const std::string& command) {
    return send_udp_loopback(fd_.get(), endpoints::kGuiPort, command);
  }
  // A timeout and a failed receive both give nullopt, so callers count either as a lost reply.
  std::optional<std::string> reply(double seconds) {
    if (wait_readable(fd_.get(), seconds) != 1) return std::nullopt;
    Datagram answer;
    if (receive_datagram(fd_.get(), 1024, answer) < 0) return std::nullopt;
    return std::string(answer.text());
  }

 private:
  UniqueFd fd_;
};

// Names and numbers differ for each pair: client 3, n 7 gives C3x7 and 0103007. n must stay below
// 1000, or numbers would run into the next client's range.
std::string add_contact(int client, int n) {
  std::string name = "C" + std::to_string(client) + "x" + std::to_string(n);
  return "add-sms phone_book " + name + "^|^0" + std::to_string(100000 + client * 1000 + n) + "^|^^|^";
}

class GuiConcurrency : public test::MsgcoreWithStandIn {
 protected:
  void SetUp() override {
    test::MsgcoreWithStandIn::SetUp();
    start();
  }
  // No reply becomes an empty string, which fails the comparison with any count.
  std::string total() { return test::gui_command("get-sms total-entries phone_book^|^", 20).value_or(""); }
};

// msgcore gets length A, length B, command B, command A, so neither the latest length nor plain
// arrival order matches both commands.
TEST_F(GuiConcurrency, AClientWhoseCommandComesAfterAnotherWholePairIsServed) {
  Client a;
  Client b;
  std::string first = add_contact(0, 1);
  std::string second = add_contact(1, 1);
  ASSERT_TRUE(a.send_length(first));
  ASSERT_TRUE(b.send_length(second));
  ASSERT_TRUE(b.send_command(second));
  ASSERT_TRUE(a.send_command(first));
  EXPECT_EQ(b.reply(10).value_or("<none>"), "SUCCESS");
  EXPECT_EQ(a.reply(10).value_or("<none>"), "SUCCESS");
  EXPECT_EQ(total(), "2");
}

TEST_F(GuiConcurrency, SixteenClientsInterleavedLoseNoReply) {
  constexpr int kPerClient = 30;
  std::atomic<int> lost{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    // c is copied because the loop changes it; the counters are shared by reference and outlive
    // the threads thanks to the joins.
    clients.emplace_back([&, c] {
      Client client;
      for (int n = 0; n < kPerClient; ++n) {
        std::string command = add_contact(c, n);
        // The length first, then a pause so that other pairs come between.
        client.send_length(command);
        // Pauses of 0, 200, 400 or 600 microseconds, depending on the client, mix the pairs
        // differently.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (c % 4)));
        client.send_command(command);
        std::optional<std::string> reply = client.reply(3);
        if (!reply)
          ++lost;
        else if (*reply != "SUCCESS")
          ++failed;
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(lost.load(), 0);
  EXPECT_EQ(failed.load(), 0);
  // 16 * 30 = 480 entries, so a SUCCESS without a stored contact would show here.
  EXPECT_EQ(total(), std::to_string(kClients * kPerClient));
}

TEST_F(GuiConcurrency, EveryListingReadFindsAWholeListing) {
  for (int n = 0; n < 40; ++n)
    ASSERT_EQ(test::gui_command(add_contact(0, n), 20).value_or(""), "SUCCESS");
  const std::string response = root_ / "/var/run/RESPONSE_FILE";
  ASSERT_EQ(test::gui_command("get-sms phone_book 1^|^", 20).value_or(""), "/var/run/RESPONSE_FILE");
  // No contact is added after this, so every later listing must equal this copy.
  const std::string whole = test::read_file(response);
  ASSERT_NE(whole.find("MAX_ELEMENTS=40"), std::string::npos) << whole;

  std::atomic<int> lost{0};
  std::atomic<int> broken{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&] {
      for (int n = 0; n < 20; ++n) {
        std::optional<std::string> reply = test::gui_command("get-sms phone_book 1^|^", 15);
        if (!reply) {
          ++lost;
          continue;
        }
        // Other clients make msgcore produce the same file meanwhile; a difference means a listing
        // was read half written.
        if (test::read_file(response) != whole) ++broken;
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(lost.load(), 0);
  EXPECT_EQ(broken.load(), 0);
}

}  // namespace
