// "/sendmsg" through pagefill: one "send-sms" GUI command under the session
// named (or the page's current user), nothing without a session, and never a
// page.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "datagram.h"
#include "test_support.h"
#include "wire/endpoints.h"
#include "wire/gui_frame.h"
#include "wire/session_record.h"

using namespace zept;

namespace {

// Plays msgcore's side of the GUI port in a fresh unit root, runs pagefill as a child process and
// compares the datagrams that arrive. SetUp stores one session with id 3001, which the sending
// tests name by argument or through the user_id file. Where a command is expected, pagefill runs
// on its own thread while receive_command reads both datagrams and answers.
class Forwarding : public ::testing::Test {
 protected:
  void SetUp() override {
    gui = bind_udp_loopback(endpoints::kGuiPort);
    ASSERT_TRUE(gui.valid());
    test::write_file(root / kSessionFile, encode_session_record({"10.0.0.9", "api", 3001, 0}));
  }

  // The two datagrams msgcore would read, answered "OK"; none when nothing came.
  std::optional<std::pair<std::string, std::string>> receive_command(double wait_seconds) {
    Datagram length, command;
    if (wait_readable(gui.get(), wait_seconds) != 1) return std::nullopt;
    receive_datagram(gui.get(), 64, length);
    if (wait_readable(gui.get(), 5) != 1) return std::nullopt;
    receive_datagram(gui.get(), 4096, command);
    send_reply(gui.get(), command, encode_gui_reply("OK"));
    return std::make_pair(length.bytes, command.bytes);
  }

  test::RunResult pagefill(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {root / "/bin/pagefill"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test::run(argv, root.env(1));
  }

  test::UnitRoot root;
  UniqueFd gui;
};

TEST_F(Forwarding, OneSendCommandWithSpaceMarksTurnedIntoSpaces) {
  test::RunResult result;
  // The thread is joined before the first ASSERT: an early return with it still joinable would end
  // the whole test program.
  std::thread run([&] { result = pagefill({"/sendmsg", "/var/tmp/api*^*req-7-0-2", "3001"}); });
  auto received = receive_command(10);
  run.join();
  ASSERT_TRUE(received);
  // The mark *^* becomes one space, so the command is 31 bytes: 9 for "send-sms " and 22 for the
  // path. The length datagram must decode to 31 while keeping its own fixed size.
  const std::string expected = "send-sms /var/tmp/api req-7-0-2";
  EXPECT_EQ(received->second, expected);
  EXPECT_EQ(decode_gui_length(received->first), expected.size());
  EXPECT_EQ(received->first.size(), kGuiLengthDatagramSize);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
}

TEST_F(Forwarding, TheCurrentUserWhenNoIdIsGiven) {
  test::write_file(root / "/var/run/user_id", "id=3001\n");
  test::RunResult result;
  std::thread run([&] { result = pagefill({"/sendmsg", "/var/tmp/r1"}); });
  auto received = receive_command(10);
  run.join();
  ASSERT_TRUE(received);
  EXPECT_EQ(received->second, "send-sms /var/tmp/r1");
  EXPECT_EQ(result.out, "");
}

TEST_F(Forwarding, NoSessionSendsNothing) {
  // An id without a record, an id that is no number, and no request file at all.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/sendmsg", "/var/tmp/r2", "4004"}, std::vector<std::string>{"/sendmsg", "/var/tmp/r2", "x1"},
        std::vector<std::string>{"/sendmsg"}}) {
    test::RunResult result = pagefill(arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
  }
  // One check covers all three runs: the socket was bound throughout, so a datagram from any of
  // them would be queued here.
  EXPECT_FALSE(receive_command(0.3));
}

}  // namespace
