// The simulated modem on its line: a terminal that comes and goes, bad input,
// the traffic log, the control client and the end on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "modemsim_harness.h"

using namespace zept;
using modemsim_test::RunningModem;
using modemsim_test::Terminal;

namespace {

TEST(ModemsimLine, ServesATerminalThatClosesAndReopensTheLine) {
  RunningModem modem;
  struct stat info {};
  ASSERT_EQ(stat(modem.tty().c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the link leads to a character device, as a serial line";
  {
    Terminal terminal(modem.tty());
    // Echo is still on while this command is typed: its own CR comes back, followed by the CR LF
    // that opens the reply. The next command shows no echo.
    EXPECT_EQ(terminal.command("ATE0"), "ATE0\r\r\nOK\r\n");
    EXPECT_EQ(terminal.command("AT+CGMI"), "\r\nZEPT\r\n\r\nOK\r\n");
  }
  for (int round = 0; round < 3; ++round) {
    Terminal terminal(modem.tty());
    // ATE0 is not sent again, so the missing echo shows that the setting outlives the closing of
    // the line.
    EXPECT_EQ(terminal.command("AT"), "\r\nOK\r\n") << "after reopening, round " << round;
  }
  EXPECT_TRUE(modem.process().running());
}

TEST(ModemsimLine, AnswersGarbageWithErrorAndKeepsWorking) {
  RunningModem modem;
  Terminal terminal(modem.tty());
  terminal.command("ATE0");
  EXPECT_EQ(terminal.command("AT+NOSUCH"), "\r\nERROR\r\n");
  // The quote is never closed, which must end in an error and not in a wait for more input.
  EXPECT_EQ(terminal.command("AT+CMGF=\"1"), "\r\nERROR\r\n");
  std::string junk;
  // 37 and 256 have no common factor, so the 4096 bytes hold each value exactly 16 times, control
  // characters included. The first three are 11, 48 and 85.
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 37 + 11) % 256));
  // The escape and the line end close whatever the junk left open, so that the next command starts
  // on a fresh line.
  terminal.write(junk + "\x1b\r\n");
  // The marker is not expected to come: the call reads for 1.5 seconds and empties the buffer. A
  // leftover ERROR would otherwise be taken as the result of the next command.
  terminal.read_until("never", std::chrono::milliseconds(1500));
  EXPECT_EQ(terminal.command("AT"), "\r\nOK\r\n");
  EXPECT_TRUE(modem.process().running());
}

TEST(ModemsimLine, LogsTrafficAndObeysTheControlClient) {
  RunningModem modem;
  Terminal terminal(modem.tty());
  // CNMI=2,2 sends new messages straight to the terminal, CSDH=1 adds the detailed header fields,
  // and CSMS=1 makes the terminal acknowledge each delivery.
  for (const char* line : {"ATE0", "AT+CMGF=1", "AT+CSDH=1", "AT+CSMS=1", "AT+CNMI=2,2,0,0,0"})
    ASSERT_NE(terminal.command(line).find("OK"), std::string::npos) << line;

  int status = -1;
  EXPECT_EQ(modem.control("inject +4912345 time=08/01/02,10:20:30+04 -- Hello", &status), "OK delivered\n");
  EXPECT_EQ(status, 0);
  // The header's last field is the length of the text, 5 for "Hello"; 145 marks a number in
  // international form.
  EXPECT_EQ(terminal.read_until("Hello\r\n"),
            "\r\n+CMT: \"+4912345\",,\"08/01/02,10:20:30+04\",145,4,0,0,\"+15550000000\",145,5\r\nHello\r\n");
  // The acknowledgement that CSMS=1 asks for after a direct delivery.
  EXPECT_EQ(terminal.command("AT+CNMA"), "\r\nOK\r\n");

  // A wait for a message ends when the terminal has sent it.
  test::Process waiter({test::bin_dir() + "/modemctl", "--control", modem.control_path(), "wait-submitted", "1",
                        "timeout=30"});
  // The waiter is a process of its own because control() would block until a message is sent, and
  // this thread has to send it.
  terminal.write("AT+CMGS=+4998765\r\n");
  EXPECT_EQ(terminal.read_until("> "), "\r\n> ");
  // Ctrl-Z, 0x1a, ends the message text and submits it.
  terminal.write("Ahoy\x1a");
  // command() stops at the first final result, which here is still that of the message, so the
  // reply must begin with its +CMGS line.
  EXPECT_EQ(terminal.command("AT").find("\r\n+CMGS: 0\r\n\r\nOK\r\n"), 0u);
  EXPECT_EQ(waiter.wait(std::chrono::seconds(30)), 0);
  EXPECT_EQ(waiter.stdout_text(), "OK 1\n");
  auto sent = modem.submitted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, "+4998765");
  EXPECT_EQ(sent[0].text, "Ahoy");

  EXPECT_NE(modem.control("bogus", &status).find("ERROR"), std::string::npos);
  // Status 1 means the modem answered with a refusal; control() then returns the plain reply.
  EXPECT_EQ(status, 1);

  std::string log = test::read_file(modem.log_path());
  // The log strips line ends and spells out control characters, as in the Ctrl-Z entry.
  for (const char* expected : {" <- AT+CMGF=1\n", " -> OK\n", " -> +CMT: \"+4912345\"", " <- AT+CMGS=+4998765\n",
                               " -> > \n", " <- Ahoy <Ctrl-Z>\n", " -> +CMGS: 0\n", " ** control: inject"})
    EXPECT_NE(log.find(expected), std::string::npos) << "log lacks [" << expected << "]:\n" << log;
}

TEST(ModemsimLine, EndsOnSigtermAndTakesItsLinkAway) {
  // The object stays alive through the checks, so its root is not yet torn down and a vanished
  // link is modemsim's own work.
  auto modem = std::make_unique<RunningModem>();
  std::string tty = modem->tty();
  modem->process().signal(SIGTERM);
  // Exit status 0 shows that the signal was handled; the default action would have ended the
  // process by signal.
  EXPECT_EQ(modem->process().wait(std::chrono::seconds(5)), 0);
  EXPECT_FALSE(test::path_exists(tty));
  EXPECT_FALSE(test::path_exists(modem->control_path()));
}

}  // namespace
