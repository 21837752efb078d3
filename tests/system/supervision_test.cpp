// The platform's supervision of the daemons: the demo starts a daemon again
// when it ends, with a growing back-off, and stops everything without restarts
// when it ends itself; the systemd units do the same on a host.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <thread>

#include "test_support.h"
#include "wire/endpoints.h"

using namespace zept;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// At this scale the demo's back-off is 0.05 s, doubling, and a run of 3 s is
// steady enough to start afresh.
constexpr const char* kTimeScale = "0.05";

// True while a process is bound to the UNIX datagram socket at this host path
// (a file left by a killed process refuses the connection).
bool socket_bound(const std::string& host_path) {
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, host_path.c_str(), sizeof address.sun_path - 1);
  bool bound = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

// scripts/demo running in a temporary directory, its output read as it comes.
class Demo {
 public:
  // `seconds` empty: until Ctrl-C.
  explicit Demo(const std::string& seconds = "60") {
    std::vector<std::string> argv{test::source_dir() + "/scripts/demo"};
    if (!seconds.empty()) argv.insert(argv.end(), {"--for", seconds});
    argv.push_back(root());
    process_ = test::Process(argv, {{"ZEPT_BIN_DIR", test::bin_dir()}, {"ZEPT_TIME_SCALE", kTimeScale}});
  }
  // Stopped as Ctrl-C stops it: a killed demo would leave its sandbox running.
  ~Demo() {
    process_.signal(SIGTERM);
    process_.wait(20s);
  }
  Demo(const Demo&) = delete;
  Demo& operator=(const Demo&) = delete;

  std::string root() const { return dir_ / "demo"; }
  std::string host_path(const std::string& unit_path) const { return root() + unit_path; }
  std::string output() const { return process_.stdout_text(); }
  test::Process& process() { return process_; }

  // Waits until the output matches `pattern`; its first group, or "".
  std::string wait_for(const std::string& pattern, std::chrono::milliseconds timeout = 10s) {
    std::regex expression(pattern);
    std::smatch match;
    std::string text;
    test::wait_until([&] {
      text = output();
      return std::regex_search(text, match, expression);
    }, timeout);
    return match.empty() ? "" : match.size() > 1 ? match[1].str() : match[0].str();
  }

  // Up and joinable: every program started and the namespaces to enter known.
  // Setup, the unit root, the sandbox, every daemon and the web server come
  // first: on a loaded machine that takes a while.
  bool up() {
    return !wait_for("demo: running", 60s).empty() &&
           test::wait_until([&] { return fs::exists(host_path("/var/run/demo.pid")); });
  }

  // A signal to a process of the demo, by its pid inside the demo.
  void signal_inside(const std::string& signal, const std::string& pid) {
    auto result = test::run({test::source_dir() + "/scripts/demo", "--enter", root(), "kill", signal, pid});
    ASSERT_EQ(result.status, 0) << result.err;
  }

 private:
  test::TempDir dir_;
  test::Process process_;
};

int restarts(const std::string& output) {
  std::regex line("starting it again");
  return static_cast<int>(std::distance(std::sregex_iterator(output.begin(), output.end(), line),
                                        std::sregex_iterator()));
}

bool no_program_of_the_unit_left() {
  for (const char* name : {"msgcore", "mlink", "rxvault", "txvault", "modemsim"})
    if (test::running_processes(name) != 0) return false;
  return true;
}

TEST(DemoSupervision, ADaemonKilledOutrightIsStartedAgainAfterAGrowingBackOff) {
  Demo demo;
  ASSERT_TRUE(demo.up()) << demo.output();
  std::string inbox = demo.host_path(endpoints::kInboxAddSocket);
  ASSERT_TRUE(test::wait_until([&] { return socket_bound(inbox); })) << demo.output();

  std::string pid = demo.wait_for(R"(started rxvault \(pid (\d+)\))");
  ASSERT_FALSE(pid.empty()) << demo.output();
  // The first restart waits the shortest back-off, the next one after a short
  // run twice as long.
  for (const char* backoff : {"0\\.05", "0\\.1"}) {
    SCOPED_TRACE(backoff);
    demo.signal_inside("-9", pid);
    std::string again = demo.wait_for("rxvault \\(pid " + pid +
                                      "\\) was killed by signal 9 \\(KILL\\); starting it again in " + backoff +
                                      " s\n[\\s\\S]*?rxvault started again \\(pid (\\d+)\\)");
    ASSERT_FALSE(again.empty()) << demo.output();
    EXPECT_NE(again, pid);
    // The killed one was reaped before its report, so the binding is the new one's.
    EXPECT_TRUE(test::wait_until([&] { return socket_bound(inbox); }, 5s)) << demo.output();
    pid = again;
  }

  // The other daemons ran on untouched.
  EXPECT_EQ(restarts(demo.output()), 2) << demo.output();
  EXPECT_EQ(demo.output().find("txvault started again"), std::string::npos);
  EXPECT_TRUE(socket_bound(demo.host_path(endpoints::kOutboxAddSocket)));
  EXPECT_TRUE(socket_bound(demo.host_path(endpoints::kMsgcoreSocket)));
}

TEST(DemoSupervision, ADaemonThatExitsIsStartedAgainAndASteadyRunResetsTheBackOff) {
  Demo demo;
  ASSERT_TRUE(demo.up()) << demo.output();
  std::string socket = demo.host_path(endpoints::kMsgcoreSocket);
  std::string pid = demo.wait_for(R"(started msgcore \(pid (\d+)\))");
  ASSERT_FALSE(pid.empty()) << demo.output();

  // msgcore ends with status 1 on SIGTERM. Twice at once doubles the back-off;
  // after a steady run it is the shortest again.
  struct Case {
    std::chrono::milliseconds run_before;
    const char* backoff;
  };
  for (const Case& c : {Case{0ms, "0\\.05"}, Case{0ms, "0\\.1"}, Case{3500ms, "0\\.05"}}) {
    SCOPED_TRACE(c.backoff);
    ASSERT_TRUE(test::wait_until([&] { return socket_bound(socket); })) << demo.output();
    std::this_thread::sleep_for(c.run_before);
    demo.signal_inside("-TERM", pid);
    std::string again = demo.wait_for("msgcore \\(pid " + pid + "\\) exited with status 1; starting it again in " +
                                      c.backoff + " s\n[\\s\\S]*?msgcore started again \\(pid (\\d+)\\)");
    ASSERT_FALSE(again.empty()) << demo.output();
    EXPECT_NE(again, pid);
    pid = again;
  }
  EXPECT_TRUE(test::wait_until([&] { return socket_bound(socket); })) << demo.output();
  EXPECT_EQ(restarts(demo.output()), 3) << demo.output();
}

TEST(DemoSupervision, TheEndOfTheRunStopsEveryProgramWithoutARestart) {
  Demo demo("2");
  ASSERT_TRUE(demo.up()) << demo.output();
  EXPECT_EQ(demo.process().wait(20s), 0) << demo.output();
  EXPECT_EQ(restarts(demo.output()), 0) << demo.output();
  EXPECT_TRUE(test::wait_until(no_program_of_the_unit_left));
  EXPECT_FALSE(fs::exists(demo.host_path("/var/run/demo.pid")));
}

TEST(DemoSupervision, CtrlCStopsEveryProgramWithoutARestart) {
  Demo demo("");
  ASSERT_TRUE(demo.up()) << demo.output();
  ASSERT_TRUE(test::wait_until([&] { return socket_bound(demo.host_path(endpoints::kInboxAddSocket)); }));
  demo.process().signal(SIGINT);
  EXPECT_EQ(demo.process().wait(20s), 0) << demo.output();
  EXPECT_NE(demo.output().find("demo: stopping"), std::string::npos) << demo.output();
  EXPECT_EQ(restarts(demo.output()), 0) << demo.output();
  EXPECT_TRUE(test::wait_until(no_program_of_the_unit_left));
  EXPECT_FALSE(fs::exists(demo.host_path("/var/run/demo.pid")));
}

// The units verified as systemd loads them, against a scratch root that holds
// the programs they name and the system's own units.
TEST(SystemdUnits, EveryDaemonHasAUnitThatVerifiesClean) {
  if (test::run({"sh", "-c", "command -v systemd-analyze"}).status != 0)
    GTEST_SKIP() << "systemd-analyze is not installed";
  std::string units = test::source_dir() + "/platform/etc/systemd";
  test::TempDir root;
  fs::create_directories(root / "etc/systemd/system");
  fs::create_directories(root / "opt/zept/bin");
  fs::create_directories(root / "usr/lib/systemd");
  for (const char* system_units : {"/usr/lib/systemd/system", "/lib/systemd/system"}) {
    if (fs::is_directory(system_units)) {
      fs::copy(system_units, root / "usr/lib/systemd/system",
               fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      break;
    }
  }
  std::vector<std::string> argv{"systemd-analyze", "verify", "--root=" + root.path()};
  for (const char* daemon : {"msgcore", "rxvault", "txvault", "cfgd"}) {
    std::string unit = std::string("zept-") + daemon + ".service";
    fs::copy_file(units + "/" + unit, root / "etc/systemd/system/" + unit);
    fs::copy_file("/bin/true", root / "opt/zept/bin/" + daemon);
    argv.push_back(unit);
    EXPECT_NE(test::read_file(units + "/" + unit).find("\nRestart=always\n"), std::string::npos) << unit;
  }
  auto result = test::run(argv);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out + result.err, "");
}

}  // namespace
