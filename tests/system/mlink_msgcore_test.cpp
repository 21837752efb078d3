// End to end: msgcore starts mlink on the simulated modem, hands it jobs and
// takes the next one from its queue on each "P_JB".

#include <filesystem>

#include "datagram.h"
#include "wire/mlink_pid_record.h"
#include "wire/outbox_pending.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using zept::test::path_exists;
using zept::test::read_file;
using zept::test::wait_until;
using zept::test::write_file;

namespace {

constexpr double kScale = 0.02;

std::string tail(const std::string& text, size_t size = 3000) {
  return text.size() > size ? text.substr(text.size() - size) : text;
}

// msgcore's own lines of a shared standard error (mlink's lines name a tty).
std::string own_lines(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    bool own = line.find("tty[") == std::string::npos && line.find("debug:") != std::string::npos;
    bool job = line.find("adding file") != std::string::npos || line.find("Open filename") != std::string::npos;
    if (own || job) out += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return tail(out);
}

class MlinkWithMsgcore : public ::testing::Test {
 protected:
  void SetUp() override {
    simulator = zept::test::start_modemsim(root, kScale);
    ASSERT_TRUE(path_exists(root / "/var/run/modemsim.ctl"));
    msgcore = zept::test::Process({root / "/bin/msgcore"}, root.env(kScale), root / "/var/log/msgcore");
  }
  void TearDown() override {
    msgcore.signal(SIGTERM);
    msgcore.wait(5s);
    simulator.signal(SIGTERM);
    simulator.wait(5s);
  }

  std::optional<std::string> gui(const std::string& command) { return zept::test::gui_command(command); }

  std::string request(const std::string& name, const std::string& text,
                      const std::vector<std::string>& numbers) {
    std::string list;
    for (const std::string& n : numbers) list += (list.empty() ? "" : "^|^") + n;
    std::string body = "admin)|(0)|(" + std::to_string(text.size()) + ")|(" + text + ")|(NUMBER:" +
                       std::to_string(list.size()) + ":" + list + ")|(NAME:0:)|(GROUP:0:)|(";
    write_file(root / ("/var/tmp/" + name), body);
    return "/var/tmp/" + name;
  }

  size_t submitted_count() {
    std::string reply = zept::test::modemsim_control(root / "/var/run/modemsim.ctl", "submitted");
    size_t ok = reply.rfind("OK ");
    return ok == std::string::npos ? 0 : std::stoul(reply.substr(ok + 3));
  }

  zept::test::UnitRoot root;
  zept::test::Process simulator;
  zept::test::Process msgcore;
};

TEST_F(MlinkWithMsgcore, JobsReachTheModemOneAfterAnother) {
  // msgcore starts the transceiver, which writes its pid record
  ASSERT_TRUE(wait_until([&] {
    zept::MlinkPidRecord record;
    return zept::read_mlink_pid_record(root / zept::kMlinkPidFile, 0, record) && record.pid != 0;
  }, 30s)) << msgcore.stderr_text().substr(0, 2000);
  // the transceiver's first request for work comes once the modem is ready
  ASSERT_TRUE(wait_until([&] { return read_file(root / "/var/log/modemsim.log").find("AT+CSQ") != std::string::npos; }, 30s));

  ASSERT_TRUE(gui("send-sms " + request("first-0-0-2", "first job", {"4917000001", "4917000002"})));
  ASSERT_TRUE(gui("send-sms " + request("second-0-0-2", "second job", {"4917000003"})));
  ASSERT_TRUE(wait_until([&] { return submitted_count() >= 3; }, 40s))
      << submitted_count() << "\n" << own_lines(msgcore.stderr_text());
  // every job file was deleted (the outbox records wait there for txvault,
  // which this unit does not run) and nothing is left unfinished
  auto left_in_var_tmp = [&] {
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(root / "/var/tmp"))
      if (!zept::is_pending_outbox_record("/var/tmp/" + entry.path().filename().string()))
        left += entry.path().filename().string() + " ";
    return left;
  };
  EXPECT_TRUE(wait_until([&] { return left_in_var_tmp().empty(); }, 10s)) << left_in_var_tmp();
  EXPECT_TRUE(wait_until([&] { return read_file(root / "/var/run/unfinished_jobs").empty(); }, 10s));
  EXPECT_TRUE(wait_until([&] { return read_file(root / "/var/run/ftell_pos_of_jobs_file") == "0\n"; }, 10s));
}

}  // namespace
