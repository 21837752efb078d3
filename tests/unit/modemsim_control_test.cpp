// The control protocol of the simulated modem.
#include <gtest/gtest.h>

#include "control.h"

using namespace modemsim;

namespace {

// Feeds control command lines to a simulated modem and compares the replies, whole or by their
// decisive part. run() passes a line to run_control_command and keeps the reply's text. The
// fixture's modem has zero delays, but within a test its messages, faults and SIM state pile up,
// so the order of the lines matters. Escaping is tested apart, without a modem.
class ModemsimControl : public ::testing::Test {
 protected:
  // advance(0) makes the modem write its start-up indications and take_output() throws them away,
  // so a later take_output() shows just what the test caused.
  ModemsimControl() : modem(instant(), 0) { modem.advance(0), modem.take_output(); }
  static ModemConfig instant() {
    ModemConfig c;
    c.timing = c.timing.instant();
    return c;
  }
  std::string run(const std::string& line) { return run_control_command(modem, line).text; }
  Modem modem;
};

TEST_F(ModemsimControl, InjectsWithOptionsAndText) {
  EXPECT_EQ(run("inject +4912345 route=store enc=ucs2 time=08/01/02,10:20:30-04 -- a=b \\u20AC\\n"),
            "OK stored SM 1\n");
  std::string stored = run("stored SM");
  EXPECT_EQ(stored, "stored mem=SM index=1 status=REC_UNREAD sender=+4912345 dcs=8 text=a=b €\\n\nOK 1\n");
  EXPECT_EQ(run("inject +4912345 mem=ME Plain words x=y"), "OK stored ME 1\n");
  EXPECT_EQ(run("inject ElevenChars store"), "OK stored SM 2\n") << "an alphanumeric sender";
  EXPECT_NE(run("stored ME").find("text=Plain words x=y"), std::string::npos);
  EXPECT_EQ(run("clear-stored"), "OK\n");
  EXPECT_EQ(run("stored"), "OK 0\n");
}

TEST_F(ModemsimControl, RefusesWhatItCannotDo) {
  for (const char* line : {"", "launch", "inject", "inject +49 route=fax -- x", "inject +49 enc=morse x",
                           "inject +49 time=yesterday x", "sim shake", "signal", "signal 120", "fault explode",
                           "fault cms", "fault slow x", "fault error count=0", "wait-submitted",
                           "wait-submitted 1 soon", "stored XX", "inject +123456789012345678901 x",
                           "inject TwelveLetter x", "inject A\"B x"}) {
    EXPECT_EQ(run(line).rfind("ERROR", 0), 0u) << line;
  }
  modem.remove_sim();
  EXPECT_EQ(run("inject +49 text").rfind("ERROR", 0), 0u) << "no SIM, no network";
}

TEST_F(ModemsimControl, ListsSubmittedMessages) {
  modem.receive("ATE0\rAT+CMGF=1\rAT+CMGS=\"+4912345\"\r", 0);
  modem.advance(0);
  // The body goes in after advance() has brought the prompt. Its CR is kept as text, because
  // Ctrl-Z is what ends the body.
  modem.receive("two\rlines\x1a", 0);
  modem.advance(0);
  std::string listing = run("submitted");
  EXPECT_NE(listing.find("message seq=1 mr=0 time="), std::string::npos) << listing;
  EXPECT_NE(listing.find(" number=+4912345 type=145 encoding=gsm7 dcs=0 mode=text udh= data=74776F0D6C696E6573 "
                         "text=two\\rlines\nOK 1\n"),
            std::string::npos)
      << listing;
  // The command does not block: its reply carries the count and the time limit for the caller to
  // wait on, which run() would drop.
  ControlReply wait = run_control_command(modem, "wait-submitted 2 timeout=5");
  EXPECT_TRUE(wait.wait);
  EXPECT_EQ(wait.wait_count, 2u);
  EXPECT_EQ(wait.wait_seconds, 5);
  EXPECT_EQ(run("clear-submitted"), "OK\n");
  EXPECT_EQ(run("submitted"), "OK 0\n");
}

TEST_F(ModemsimControl, ScriptsFaultsAndSimEvents) {
  EXPECT_EQ(run("fault cms 42 count=3 cmd=+cmgs"), "OK cms 42 count=3 cmd=+CMGS\n");
  EXPECT_EQ(run("fault split"), "OK split pause=1500 count=1\n");
  EXPECT_EQ(run("faults"), "fault cms 42 count=3 cmd=+CMGS\nfault split pause=1500 count=1\nOK 2\n");
  EXPECT_EQ(run("fault clear"), "OK\n");
  EXPECT_EQ(run("faults"), "OK 0\n");
  EXPECT_EQ(run("sim remove"), "OK\n");
  EXPECT_NE(run("status").find("sim=absent"), std::string::npos);
  EXPECT_EQ(run("sim wind 7"), "OK\n");
  modem.advance(0);
  // One take_output() collects both events in order: +WIND: 0 from the removal, then the scripted
  // 7.
  EXPECT_EQ(modem.take_output(), "\r\n+WIND: 0\r\n\r\n+WIND: 7\r\n");
  EXPECT_EQ(run("signal 25 0"), "OK\n");
  EXPECT_NE(run("status").find("signal=25,0"), std::string::npos);
}

TEST(ModemsimControlText, EscapesBothWays) {
  EXPECT_EQ(escape_text("a\\b\r\n\t"), "a\\\\b\\r\\n\\t");
  EXPECT_EQ(unescape_text("a\\\\b\\r\\n\\t\\u00e9\\u12"), "a\\b\r\n\t\xC3\xA9\\u12");
  EXPECT_EQ(unescape_text("end\\"), "end\\");
}

}  // namespace
