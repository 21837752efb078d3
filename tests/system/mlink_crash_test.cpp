// The transceiver killed or cut off from msgcore at the worst moments,
// against the simulated modem: nothing the modem holds may be stranded.
#include <signal.h>

#include <regex>

#include "mlink_modemsim_fixture.h"

using namespace mlinktest;
using zept::test::read_file;
using zept::test::wait_until;

namespace {

class MlinkCrash : public MlinkWithModemsim {
 protected:
  std::string traffic() { return read_file(traffic_log_path()); }

  static size_t count_text(const std::string& in, const std::string& text) {
    size_t n = 0;
    for (size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + text.size())) ++n;
    return n;
  }

  void unbind_msgcore() {
    msgcore.reset();
    ::unlink((root / endpoints::kMsgcoreSocket).c_str());
  }
  void bind_msgcore() {
    msgcore = zept::bind_unix_datagram(root / endpoints::kMsgcoreSocket, true);
    ASSERT_TRUE(msgcore.valid());
  }
};

TEST_F(MlinkCrash, AModemLeftInTextEntryIsBroughtBackByTheNextTransceiver) {
  // A slower clock for the first transceiver: the prompt stands for a unit
  // second before the body follows, long enough to kill it in between.
  start(0.1);
  // the start-up ends with the first signal poll
  ASSERT_TRUE(wait_until([&] { return traffic().find("<- AT+CSQ") != std::string::npos; }, 40s))
      << mlink.stderr_text().substr(0, 3000);
  ASSERT_TRUE(wait_message_text(std::string(zept::kNextJobRequest)));
  send_reference(write_job("fileWedge-0-2", 0, "wedged", {"4917011111"}));
  ASSERT_TRUE(wait_until([&] {
    std::string log = traffic();
    size_t command = log.find("<- AT+CMGS=4917011111");
    return command != std::string::npos && log.find("-> > \n", command) != std::string::npos;
  }, 20s, 1ms)) << zept::test::modemsim_log_tail(root);
  mlink.signal(SIGKILL);
  mlink.wait(5s);
  ASSERT_EQ(count_text(traffic(), "<Ctrl-Z>"), 0u) << "the body went out before the kill";

  // The modem takes every line as message text now; the next transceiver
  // must bring it back and send the job it finds unfinished.
  start();
  ASSERT_TRUE(wait_message_text(std::string(zept::kNextJobRequest), 30s)) << zept::test::modemsim_log_tail(root);
  ASSERT_TRUE(wait_simulator_submitted(1, 20s)) << zept::test::modemsim_log_tail(root);
  EXPECT_NE(submitted_lines()[0].find("number=4917011111"), std::string::npos) << submitted_lines()[0];
  EXPECT_NE(submitted_lines()[0].find("text=wedged"), std::string::npos) << submitted_lines()[0];
  send_reference(write_job("fileAfterWedge-0-2", 0, "after", {"4917022222"}));
  EXPECT_TRUE(wait_simulator_submitted(2, 20s));
}

// A message read from the SIM while msgcore cannot take it stays there, read;
// it is forwarded once msgcore is back, by the same transceiver or the next.
TEST_F(MlinkCrash, AStoredMessageMsgcoreDidNotTakeIsForwardedOnceItIsBack) {
  const std::string record = "SMSG^|^+4917033333^|^10/02/03^|^04:05:06^|^Stranded^|^0^|^";
  for (bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "the transceiver restarted meanwhile" : "the same transceiver");
    start_and_wait_ready();
    unbind_msgcore();
    std::string reply = control("inject +4917033333 route=cmti time=10/02/03,04:05:06+00 -- Stranded");
    std::smatch index;
    ASSERT_TRUE(std::regex_search(reply, index, std::regex("OK stored SM ([0-9]+)"))) << reply;
    // every attempt to forward it found msgcore gone
    ASSERT_TRUE(wait_until([&] { return count_text(mlink.stderr_text(), "System Error when parsing CMGR") >= 4; }, 20s))
        << zept::test::modemsim_log_tail(root);
    EXPECT_NE(control("stored SM").find("index=" + index.str(1) + " status=REC_READ"), std::string::npos)
        << control("stored SM");
    if (restarted) {
      mlink.signal(SIGKILL);
      mlink.wait(5s);
    }
    bind_msgcore();
    if (restarted) start();
    ASSERT_TRUE(wait_message_text(record, 30s)) << zept::test::modemsim_log_tail(root);
    EXPECT_TRUE(wait_until([&] { return control("stored SM").find("OK 0") != std::string::npos; }, 10s))
        << control("stored SM");
    EXPECT_EQ(count_messages(record), 1u);
    mlink.signal(SIGKILL);
    mlink.wait(5s);
    received.clear();
    taken = 0;
  }
}

}  // namespace
