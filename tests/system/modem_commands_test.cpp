// The modem settings and push settings commands through msgcore's GUI port,
// with the stand-in transceiver on its real command port, a stand-in cfgd on
// UDP 32000, a stand-in inbox socket and a stand-in push client.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "big_endian.h"
#include "datagram.h"
#include "wire/endpoints.h"
#include "wire/mlink_pid_record.h"
#include "msgcore_fixture.h"
#include "test_support.h"

using namespace zept;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Processes of that name in this sandbox that still run.
int running(const std::string& name) { return zept::test::running_processes(name); }

// True once some socket of this sandbox is bound to the UDP port.
bool udp_port_bound(uint16_t port) {
  // The kernel's table writes a port as four upper-case hex digits after a colon, with a blank
  // behind it, so 40403 is looked for as ":9DD3 ".
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, ":%04X ", port);
  std::ifstream table("/proc/net/udp");
  std::string line;
  // Each row holds the local address first and the remote one after it. In the local column the
  // colon stands at offset 15, in the remote one at 29, so the bound of 20 keeps a mere peer port
  // from counting as bound.
  while (std::getline(table, line))
    if (line.find(wanted) != std::string::npos && line.find(wanted) < 20) return true;
  return false;
}

// Counts lines, not occurrences: a line that holds the part twice still adds one.
size_t count_lines(const std::string& text, const std::string& part) {
  size_t count = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.find(part) != std::string::npos) ++count;
  return count;
}

// A missing reply becomes "(no reply)", which keeps it apart from an empty reply, a valid answer
// to some commands below.
std::string gui(const std::string& command) { return test::gui_command(command).value_or("(no reply)"); }

// Datagrams arriving at a socket the test owns.
struct Catcher {
  // Takes over the socket and holds it for the test's whole length. Datagrams queue in it in order
  // of arrival, so one that msgcore sends before next() is called is not lost.
  explicit Catcher(UniqueFd socket) : fd(std::move(socket)) {}
  // The next datagram within a few seconds, or "(none)".
  std::string next() {
    // A time-out and a failed receive give the same "(none)", which then shows up in the
    // comparison instead of hanging the test.
    if (wait_readable(fd.get(), 10) != 1) return "(none)";
    Datagram datagram;
    if (receive_datagram(fd.get(), 2048, datagram) < 0) return "(none)";
    return datagram.bytes;
  }
  UniqueFd fd;
};

class ModemCommandsSystemTest : public test::MsgcoreWithStandIn {
 protected:
  void SetUp() override {
    MsgcoreWithStandIn::SetUp();
    test::write_file(root_ / "/var/config/mdm0_initstrings", "signal_strength_cmd=AT+CSQ\nstatus=enable\n");
  }
  std::string mlink_log() { return test::read_file(root_ / "/var/log/fake_mlink.log"); }
  size_t starts() { return count_lines(mlink_log(), "start "); }
  // Starts msgcore and waits until its transceiver listens on its port.
  void start_with_transceiver() {
    start();
    ASSERT_TRUE(test::wait_until([&] { return starts() == 1 && udp_port_bound(endpoints::transceiver_port(1)); }, 20s)) << mlink_log();
  }
  bool transceiver_got(const std::string& text) {
    return test::wait_until([&] { return mlink_log().find(" " + text + " 100\n") != std::string::npos; });
  }
  // With kScale at 0.05 this is 4 * 2 * 0.05 = 0.4 seconds, time for an unwanted restart to show
  // itself.
  void let_loop_run() { usleep(static_cast<useconds_t>(4 * 2 * kScale * 1e6)); }
};

TEST_F(ModemCommandsSystemTest, DialingLimitSignalStrengthAndResetReachTheTransceiver) {
  // Bound before msgcore starts, so that its first datagram already finds a receiver.
  Catcher cfgd(bind_udp_loopback(endpoints::kCfgdPort));
  ASSERT_TRUE(cfgd.fd);
  test::write_file(root_ / "/var/config/international_dialing", "int-dialing=enable\nmax-digits=7\n");
  start_with_transceiver();

  // The limit read at start-up stands while dialing is only switched on.
  EXPECT_EQ(gui("add-sms international-dialing dialing^|^enable^|^"), "SUCCESS");
  // The command carried no number, so the 7 can only come from the file written before the start.
  EXPECT_TRUE(transceiver_got("cmd set_international_num_dial 7")) << mlink_log();

  EXPECT_EQ(gui("add-sms international-dialing max-digits^|^12^|^"), "SUCCESS");
  EXPECT_TRUE(transceiver_got("cmd set_international_num_dial 12")) << mlink_log();
  EXPECT_EQ(test::read_file(root_ / "/var/config/international_dialing"),
            "int-dialing=enable\nmax-digits=12\n");

  EXPECT_EQ(gui("add-sms international-dialing dialing^|^disable^|^"), "SUCCESS");
  // Switching off sends 0 as the limit and stores 0 as well, so the 12 set before is not kept in
  // the file.
  EXPECT_TRUE(transceiver_got("cmd set_international_num_dial 0")) << mlink_log();
  EXPECT_EQ(test::read_file(root_ / "/var/config/international_dialing"),
            "int-dialing=disable\nmax-digits=0\n");

  EXPECT_EQ(gui("add-sms modem x AT+CSQ 1"), "SUCCESS");
  // The datagram includes its closing NUL. It is added as a character, because a std::string made
  // from a literal stops before it.
  EXPECT_EQ(cfgd.next(), std::string("set signal_strength_cmd 1 AT+CSQ") + '\0');
  EXPECT_TRUE(transceiver_got("cmd signal_strength_cmd AT+CSQ")) << mlink_log();

  EXPECT_EQ(gui("sms-modem-reset 1"), "SUCCESS");
  EXPECT_TRUE(transceiver_got("cmd reset_modem")) << mlink_log();
  EXPECT_EQ(gui("sms-modem-reset 9"), "ERROR");
  // One datagram for each accepted command: limits 7, 12 and 0, the signal strength command and
  // the reset. The refused reset of modem 9 must have added none.
  EXPECT_EQ(count_lines(mlink_log(), "datagram "), 5u) << mlink_log();
}

TEST_F(ModemCommandsSystemTest, ADisabledModemStaysWithoutTransceiverUntilEnabled) {
  Catcher cfgd(bind_udp_loopback(endpoints::kCfgdPort));
  ASSERT_TRUE(cfgd.fd);
  start_with_transceiver();
  ASSERT_TRUE(test::wait_until([&] {
    MlinkPidRecord record;
    return read_mlink_pid_record(root_ / "/var/run/mlink_pid_file", 0, record) && record.pid != 0;
  }));

  // An empty reply is expected here, not a missing one, which would read "(no reply)".
  EXPECT_EQ(gui("add-sms cell_modem_status 1 disable^|^"), "");
  EXPECT_EQ(cfgd.next(), std::string("set cell_modem_status 1 disable") + '\0');
  ASSERT_TRUE(test::wait_until([&] { return count_lines(mlink_log(), "stop ") == 1; })) << mlink_log();
  ASSERT_TRUE(test::wait_until([&] { return running("mlink") == 0; }));
  let_loop_run();
  EXPECT_EQ(starts(), 1u) << "a disabled modem is not restarted";

  EXPECT_EQ(gui("add-sms cell_modem_status 1 enable^|^"), "checked");
  EXPECT_EQ(cfgd.next(), std::string("set cell_modem_status 1 enable") + '\0');
  ASSERT_TRUE(test::wait_until([&] { return starts() == 2; })) << mlink_log();
  // A repeated enable gets the same reply while a transceiver already runs, and the count of
  // starts below must stay at 2.
  EXPECT_EQ(gui("add-sms cell_modem_status 1 enable^|^"), "checked");
  let_loop_run();
  EXPECT_EQ(starts(), 2u) << "never a second transceiver";
  EXPECT_EQ(running("mlink"), 1);
  // Searching from the last "start " line checks the restarted transceiver, whose final argument
  // must again be the device.
  EXPECT_NE(mlink_log().find(" /dev/ttyS0\n", mlink_log().rfind("start ")), std::string::npos) << mlink_log();
}

TEST_F(ModemCommandsSystemTest, PushDeliveryIsSwitchedOnAndOffWithTheInboxAndThePushClient) {
  // Replaces the enabled settings from SetUp. This test needs no transceiver and so calls plain
  // start().
  test::write_file(root_ / "/var/config/mdm0_initstrings", "status=disable\n");
  // A push client that notes its start and its end.
  fs::remove(root_ / "/bin/pushpost");
  // A shell runs its trap only after the command in the foreground has ended, so the short sleeps
  // let SIGTERM take effect within about 0.05 seconds.
  test::write_file(root_ / "/bin/pushpost",
                   "#!/bin/sh\n"
                   "trap 'echo stop >> \"$ZEPT_ROOT/var/log/fake_pushpost.log\"; exit 0' TERM\n"
                   "echo start >> \"$ZEPT_ROOT/var/log/fake_pushpost.log\"\n"
                   "while :; do sleep 0.05; done\n");
  // Without the execute bit msgcore could not launch the script.
  fs::permissions(root_ / "/bin/pushpost", fs::perms::owner_all);
  auto pushpost_log = [&] { return test::read_file(root_ / "/var/log/fake_pushpost.log"); };
  test::write_file(root_ / "/var/config/http_server_conf", "status=disable\nprotocol=http\n");
  Catcher inbox(bind_unix_datagram(root_ / endpoints::kInboxAddSocket));
  Catcher push_client(bind_unix_datagram(root_ / endpoints::kPushpostSocket));
  ASSERT_TRUE(inbox.fd && push_client.fd);
  start();

  EXPECT_EQ(gui("set-sms-http set-sms-status enable "), "SUCCESS");
  EXPECT_EQ(inbox.next(), encode_int_pair(4, 1));
  // Comparing the whole log, not searching in it, also proves that the client was started only
  // once.
  ASSERT_TRUE(test::wait_until([&] { return pushpost_log() == "start\n"; })) << pushpost_log();
  EXPECT_EQ(test::read_file(root_ / "/var/config/http_server_conf"), "status=enable\nprotocol=http\n");

  // Already on: only the file.
  EXPECT_EQ(gui("set-sms-http set-sms-status enable "), "SUCCESS");
  EXPECT_EQ(gui("set-sms-http set-sms-timer 45 "), "SUCCESS");
  // This is the first datagram the push client's socket has received, so neither enable command
  // sent one there.
  EXPECT_EQ(push_client.next(), std::string("set-sms-timer  45^|^") + '\0');
  // The file had no timeout line, so one is added at the end and the other lines keep their order.
  EXPECT_EQ(test::read_file(root_ / "/var/config/http_server_conf"),
            "status=enable\nprotocol=http\ntimeout=45\n");
  EXPECT_EQ(running("pushpost"), 1);

  EXPECT_EQ(gui("set-sms-http set-sms-status disable "), "SUCCESS");
  // Had the repeated enable told the inbox again, a second pair (4, 1) would be next in the queue
  // instead of this one.
  EXPECT_EQ(inbox.next(), encode_int_pair(4, 0));
  // The stop line comes from the script's trap, so the client was ended by SIGTERM and not killed
  // outright.
  ASSERT_TRUE(test::wait_until([&] { return pushpost_log() == "start\nstop\n"; })) << pushpost_log();
  EXPECT_TRUE(test::wait_until([&] { return running("pushpost") == 0; }));
  EXPECT_EQ(test::read_file(root_ / "/var/config/http_server_conf"),
            "status=disable\nprotocol=http\ntimeout=45\n");
  EXPECT_TRUE(fs::is_empty(root_ / "/tmp")) << "no temporary file stays behind";
}

}  // namespace
