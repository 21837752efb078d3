// A third-party daemon, smstools' smsd, against the simulated modem: it sends
// a message from its outgoing spool and files an incoming one.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "modemsim_harness.h"

using namespace zept;
using modemsim_test::RunningModem;

namespace {

// Gives full paths in no particular order and throws if the directory does not exist. Callers rely
// only on the count or on a single entry.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().string());
  return names;
}

TEST(ModemsimSmsd, SendsFromTheSpoolAndFilesWhatComesIn) {
  RunningModem modem({"--wind-mask", "0"});
  test::TempDir dir;
  // The configuration below names these directories, so they are made before smsd starts.
  for (const char* sub : {"outgoing", "checked", "incoming", "failed", "sent"})
    std::filesystem::create_directory(dir / sub);
  // Settings above [GSM1] hold for the daemon, those below it for the one modem. The delaytime of
  // one second keeps the pauses between looks at the spool short.
  test::write_file(dir / "smsd.conf",
                   "devices = GSM1\n"
                   "outgoing = " + (dir / "outgoing") + "\n"
                   "checked = " + (dir / "checked") + "\n"
                   "incoming = " + (dir / "incoming") + "\n"
                   "failed = " + (dir / "failed") + "\n"
                   "sent = " + (dir / "sent") + "\n"
                   "logfile = " + (dir / "smsd.log") + "\n"
                   "loglevel = 7\n"
                   "infofile = " + (dir / "smsd.working") + "\n"
                   "pidfile = " + (dir / "smsd.pid") + "\n"
                   "delaytime = 1\n"
                   "\n[GSM1]\n"
                   "device = " + modem.tty() + "\n"
                   "incoming = yes\n"
                   "baudrate = 115200\n"
                   "rtscts = no\n"
                   "pin = ignore\n");
  // Headers, a blank line, then the text. It is complete before smsd starts, so a half-written
  // file cannot be picked up.
  test::write_file(dir / "outgoing/first", "To: 4912345678\n\nHello from the spool\n");

  // With -t smsd stays in the foreground, so the signal at the end reaches the daemon itself.
  // Declared last, it is also destroyed before the directory and the modem.
  test::Process smsd({"smsd", "-c", dir / "smsd.conf", "-t"});
  auto reply = modem.control("wait-submitted 1 timeout=40");
  ASSERT_EQ(reply, "OK 1\n") << test::read_file(dir / "smsd.log");
  auto sent = modem.submitted();
  ASSERT_EQ(sent.size(), 1u);
  // The spool file gives the number without a plus; smsd submits it as an international one.
  EXPECT_EQ(sent[0].number, "+4912345678");
  EXPECT_EQ(sent[0].text, "Hello from the spool");
  // The file is moved only after the modem has accepted the message, so it can arrive here later
  // than the reply above.
  EXPECT_TRUE(test::wait_until([&] { return files_in(dir / "sent").size() == 1; }, std::chrono::seconds(20)));

  // No route is given, and the reply shows that the message went to slot 1 of the SIM, from where
  // smsd has to fetch it.
  ASSERT_EQ(modem.control("inject +4998765 -- Into the inbox"), "OK stored SM 1\n");
  // smsd writes the file after creating it: wait for the whole of it.
  std::string incoming;
  ASSERT_TRUE(test::wait_until(
      [&] {
        auto files = files_in(dir / "incoming");
        // Read afresh on each try; anything but exactly one file counts as not there yet.
        incoming = files.size() == 1 ? test::read_file(files[0]) : "";
        // The text stands last in the file, so once it is found the headers checked below are
        // complete too.
        return incoming.find("Into the inbox") != std::string::npos;
      },
      std::chrono::seconds(40)))
      << test::read_file(dir / "smsd.log");
  EXPECT_NE(incoming.find("From: 4998765\n"), std::string::npos) << incoming;
  EXPECT_NE(incoming.find("\n\nInto the inbox"), std::string::npos) << incoming;
  // smsd deletes what it filed.
  EXPECT_TRUE(test::wait_until([&] { return modem.control("stored") == "OK 0\n"; }, std::chrono::seconds(20)));

  // Ends the daemon while the modem still runs, so it does not lose its line in the middle of its
  // work.
  smsd.signal(SIGTERM);
  smsd.wait(std::chrono::seconds(10));
}

}  // namespace
