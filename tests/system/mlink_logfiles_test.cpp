// With the unit's log filing running, mlink's sent, fail, received and live
// lines land in the per-modem files under /var/log.
#include <fstream>

#include "mlink_fixture.h"

using namespace mlinktest;
using zept::test::path_exists;
using zept::test::read_file;
using zept::test::wait_until;

namespace {

// Runs a real rsyslogd on the unit's own configuration in place of the fixture's log sink. With
// log reset, the fixture's wait helpers skip draining it and log_lines finds nothing, so these
// tests look into the files instead.
class MlinkLogFiles : public MlinkFixture {
 protected:
  void SetUp() override {
    MlinkFixture::SetUp();
    log.reset();  // the syslog daemon takes the log socket
    std::string conf = read_file(zept::test::source_dir() + "/platform/etc/rsyslog.conf.in");
    // The marker is six characters long. The search restarts from the beginning each time, so it
    // ends only if the root path does not hold the marker itself.
    for (size_t at = conf.find("@ROOT@"); at != std::string::npos; at = conf.find("@ROOT@"))
      conf.replace(at, 6, root.path());
    zept::test::write_file(root / "/etc/rsyslog.conf", conf);
    syslogd = zept::test::Process({"/usr/sbin/rsyslogd", "-n", "-f", root / "/etc/rsyslog.conf", "-i",
                                   root / "/var/run/rsyslogd.pid"},
                                  {}, root / "/var/log/rsyslogd");
    // Waiting for the socket keeps mlink from logging before anyone listens.
    ASSERT_TRUE(wait_until([&] { return path_exists(root / "/dev/log"); }, 20s)) << syslogd.stderr_text();
  }
  void TearDown() override {
    // The base kills mlink first, so the daemon outlives the program that logs to it.
    MlinkFixture::TearDown();
    syslogd.signal(SIGTERM);
    syslogd.wait(5s);
  }

  // The daemon writes in its own time, so the file is read again for up to 20 seconds.
  bool file_holds(const std::string& unit_path, const std::string& text) {
    return wait_until([&] { return read_file(root / unit_path).find(text) != std::string::npos; }, 20s);
  }

  zept::test::Process syslogd;
};

TEST_F(MlinkLogFiles, TrafficLinesAreFiledPerKind) {
  if (!path_exists("/usr/sbin/rsyslogd")) GTEST_SKIP() << "rsyslogd is not installed";
  start_and_wait_ready();
  // With the limit at 5, the five digits of 12345 pass and the seven of 1234567 are refused, which
  // gives one job a sent and a fail line.
  send_datagram(zept::dialing_limit_command(5));
  send_reference(write_job("fileLog-0-2", 0, "logged text", {"12345", "1234567"}));
  ASSERT_TRUE(wait_message_text("P_JB", 30s));
  modem->inject("\r\n+CMT: \"+4917012345\",\"\",\"08/01/02,10:20:30+04\",145,4,0,0,\"+4917000000\",145,2\r\nHi\r\n");
  ASSERT_TRUE(wait_message_text("SMSG^|^+4917012345^|^08/01/02^|^10:20:30^|^Hi^|^0^|^"));

  EXPECT_TRUE(file_holds("/var/log/modem0_sent.log", " modem: sentlog: [SENT TO] : 12345 : [MSG] : logged text\n"))
      << read_file(root / "/var/log/modem0_sent.log");
  EXPECT_TRUE(file_holds("/var/log/modem0_fail.log",
                         " modem: faillog: [FAILED TO] : 1234567 : [MSG] : International messaging is "
                         "disabled, message cannot be sent.\n"));
  EXPECT_TRUE(file_holds("/var/log/modem0_recv.log", " modem: recvlog: [RECV FROM] : +4917012345 : [MSG] : Hi\n"));
  EXPECT_TRUE(file_holds("/var/log/modem0_live.log", " modem: livelog: [SEND] : AT+CMGS=12345\n"));
  EXPECT_TRUE(file_holds("/var/log/modem0_live.log", " modem: livelog: [RECV] : "));
  // each file holds its own kind only
  EXPECT_EQ(read_file(root / "/var/log/modem0_sent.log").find("faillog"), std::string::npos);
  // The checks for absence come after the waits above, when both files already have their lines.
  EXPECT_EQ(read_file(root / "/var/log/modem0_recv.log").find("livelog"), std::string::npos);
}

}  // namespace
