// A job handed to a transceiver that dies before it took the job: msgcore,
// the real mlink and the simulated modem in a unit root, with mlink (and
// msgcore) killed at the worst moments. Every message the unit accepted must
// reach the modem; a crash may cost one duplicate, never a message.
#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "wire/endpoints.h"
#include "wire/request_file.h"

using namespace std::chrono_literals;
using zept::test::read_file;
using zept::test::wait_until;

namespace {

constexpr double kScale = 0.05;

std::vector<pid_t> running_mlinks() {
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (!proc) return pids;
  while (dirent* entry = readdir(proc)) {
    std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string pid, command, state;
    stat >> pid >> command >> state;
    if (name == "mlink" && state != "Z") pids.push_back(std::atoi(entry->d_name));
  }
  closedir(proc);
  return pids;
}

// SIGKILL to every transceiver; how many there were.
size_t kill_mlinks() {
  std::vector<pid_t> pids = running_mlinks();
  for (pid_t pid : pids) kill(pid, SIGKILL);
  return pids.size();
}

// The lines of `text` that `keep` accepts.
template <typename Keep>
std::string lines_where(const std::string& text, Keep keep) {
  std::string out;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start + 1);
    start = end == std::string::npos ? text.size() : end + 1;
    if (keep(line)) out += line;
  }
  return out;
}

std::string tail(const std::string& text) { return text.size() > 3000 ? text.substr(text.size() - 3000) : text; }

class SendingThroughCrashes : public ::testing::Test {
 protected:
  void SetUp() override {
    simulator_ = zept::test::start_modemsim(root_, kScale);
    ASSERT_TRUE(zept::test::path_exists(root_ / "/var/run/modemsim.ctl"));
    start_msgcore();
  }
  void TearDown() override {
    msgcore_.signal(SIGTERM);
    msgcore_.wait(5s);
    kill_mlinks();
    simulator_.signal(SIGTERM);
    simulator_.wait(5s);
  }

  void start_msgcore() {
    msgcore_ = zept::test::Process({root_ / "/bin/msgcore"}, root_.env(kScale), root_ / "/var/log/msgcore");
    ASSERT_TRUE(wait_until([&] { return zept::test::path_exists(root_ / zept::endpoints::kMsgcoreSocket); }, 20s))
        << msgcore_.stderr_text();
  }
  // The transceiver has set up the modem and asked for its first job.
  void wait_for_ready_transceiver() {
    size_t seen = read_file(root_ / "/var/log/modemsim.log").size();
    ASSERT_TRUE(wait_until([&] { return read_file(root_ / "/var/log/modemsim.log").find("AT+CSQ", seen) != std::string::npos; }, 30s))
        << zept::test::modemsim_log_tail(root_);
    std::this_thread::sleep_for(200ms);
  }

  // "send-sms" for a request file of one recipient, as the send form writes it.
  void send(const std::string& text, const std::string& number) {
    zept::SendRequest request;
    request.user = "admin";
    request.text = text;
    request.numbers = number;
    const std::string path = "/var/tmp/crash" + std::to_string(++requests_) + "-0-0-2";
    zept::test::write_file(root_ / path, zept::encode_text_request(request));
    ASSERT_TRUE(zept::test::gui_command("send-sms " + path, 20)) << text;
  }

  // Text -> how often the modem was given it.
  std::map<std::string, int> submitted() {
    std::map<std::string, int> texts;
    std::string reply = zept::test::modemsim_control(root_ / "/var/run/modemsim.ctl", "submitted");
    for (size_t start = 0; start < reply.size();) {
      size_t end = reply.find('\n', start);
      std::string line = reply.substr(start, end - start);
      start = end == std::string::npos ? reply.size() : end + 1;
      size_t text = line.find(" text=");
      if (line.starts_with("message ") && text != std::string::npos) ++texts[line.substr(text + 6)];
    }
    return texts;
  }
  bool reached_modem(const std::vector<std::string>& texts) {
    std::map<std::string, int> got = submitted();
    for (const std::string& text : texts)
      if (got[text] == 0) return false;
    return true;
  }
  std::string report(const std::vector<std::string>& texts) {
    std::map<std::string, int> got = submitted();
    std::string out = "missing:";
    for (const std::string& text : texts)
      if (got[text] == 0) out += " [" + text + "]";
    std::string logged;
    for (const std::string& line : log_.lines())
      if (line.find("job") != std::string::npos) logged += line + "\n";
    // msgcore's own lines and the transceivers' lines about jobs.
    std::string jobs = lines_where(msgcore_.stderr_text(), [](const std::string& line) {
      return line.starts_with("debug:") || line.find("adding file") != std::string::npos ||
             line.find("already held") != std::string::npos || line.find("unfinished") != std::string::npos;
    });
    std::string modem = lines_where(read_file(root_ / "/var/log/modemsim.log"),
                                    [](const std::string& line) { return line.find("control:") == std::string::npos; });
    return out + "\nlog:\n" + tail(logged) + "\nmsgcore:\n" + tail(jobs) + "\nmodem:\n" + tail(modem);
  }

  zept::test::UnitRoot root_;
  zept::test::LogSink log_{root_ / "/dev/log"};
  zept::test::Process simulator_;
  zept::test::Process msgcore_;
  int requests_ = 0;
};

TEST_F(SendingThroughCrashes, AJobHandedToADyingTransceiverIsHandedToTheNextOne) {
  // The job goes out while msgcore starts a new transceiver, and that one
  // dies before it read its command port.
  std::vector<std::string> texts;
  wait_for_ready_transceiver();
  for (int round = 1; round <= 3; ++round) {
    // A transceiver that sent the last round's message is ready.
    ASSERT_EQ(kill_mlinks(), 1u);
    texts.push_back("round " + std::to_string(round));
    send(texts.back(), "+4917000001");
    std::this_thread::sleep_for(250ms);
    kill_mlinks();
    ASSERT_TRUE(wait_until([&] { return reached_modem(texts); }, 30s)) << report(texts);
  }
}

TEST_F(SendingThroughCrashes, AJobHandedBeforeMsgcoreDiedIsHandedAgainAfterItsRestart) {
  // msgcore hands the job to a transceiver that is not listening yet, then
  // dies; the next msgcore kills every transceiver when it starts.
  wait_for_ready_transceiver();
  ASSERT_EQ(kill_mlinks(), 1u);
  send("before the restart", "+4917000002");
  msgcore_.signal(SIGKILL);
  msgcore_.wait(5s);
  start_msgcore();
  ASSERT_TRUE(wait_until([&] { return reached_modem({"before the restart"}); }, 30s))
      << report({"before the restart"});
}

TEST_F(SendingThroughCrashes, EveryMessageOfABurstReachesTheModemThroughRandomKills) {
  wait_for_ready_transceiver();
  constexpr int kMessages = 30;
  std::vector<std::string> texts;
  std::atomic<bool> sending{true};
  int kills = 0;
  std::thread chaos([&] {
    std::mt19937 random(20205);
    std::uniform_int_distribution<int> pause_ms(300, 1200);
    while (sending) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
      if (sending && kill_mlinks() > 0) ++kills;
    }
  });
  for (int n = 0; n < kMessages; ++n) {
    texts.push_back("burst " + std::to_string(n));
    send(texts.back(), "+49170001" + std::to_string(10 + n));
    std::this_thread::sleep_for(100ms);
  }
  sending = false;
  chaos.join();
  ASSERT_GE(kills, 2);
  ASSERT_TRUE(wait_until([&] { return reached_modem(texts); }, 45s)) << kills << " kills\n" << report(texts);
  int copies = 0;
  for (const auto& [text, count] : submitted()) copies += count;
  // At most one duplicate per crash.
  EXPECT_LE(copies, kMessages + kills) << kills << " kills";
}

}  // namespace
