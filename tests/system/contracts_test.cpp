// The contracts every program relies on: the unit root, the root maker and
// the sandbox.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "test_support.h"

using namespace zept;
namespace fs = std::filesystem;

namespace {

// Every path the traced command created, wrote, removed, renamed or bound.
std::vector<std::string> written_paths(const std::string& trace) {
  // Captures the path and the flag list. The flag class stops at the next comma, so
  // openat(AT_FDCWD, "/a/b", O_WRONLY|O_CREAT, 0644) gives /a/b and O_WRONLY|O_CREAT without the
  // mode.
  static const std::regex open_call(R"re(open(?:at)?\((?:AT_FDCWD|\d+), "([^"]+)", ([A-Z_|]+))re");
  static const std::regex path_call(
      R"re((?:mkdir|mkdirat|unlink|unlinkat|rmdir|creat|truncate|symlink|symlinkat|link|linkat|chmod|chown|utimensat)\((?:AT_FDCWD, )?"([^"]+)")re");
  static const std::regex rename_call(R"re(rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]+)", (?:AT_FDCWD, )?"([^"]+)")re");
  static const std::regex bind_call(R"re(bind\(\d+, \{sa_family=AF_UNIX, sun_path="([^"]+)")re");
  std::vector<std::string> paths;
  std::istringstream lines(trace);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    // A search, not a full match, because strace -f puts a process id in front of the call when it
    // writes to a file.
    if (std::regex_search(line, m, open_call)) {
      // One of the four flags is enough to count as a write; O_RDONLY|O_CLOEXEC has none of them,
      // so plain reads are dropped.
      std::string flags = m[2];
      if (flags.find("O_WRONLY") != std::string::npos || flags.find("O_RDWR") != std::string::npos ||
          flags.find("O_CREAT") != std::string::npos || flags.find("O_TRUNC") != std::string::npos)
        paths.push_back(m[1]);
    } else if (std::regex_search(line, m, rename_call)) {
      // A rename changes two places, so a move out of the root shows up by its second path even
      // when the first is inside.
      paths.push_back(m[1]);
      paths.push_back(m[2]);
    } else if (std::regex_search(line, m, path_call) || std::regex_search(line, m, bind_call)) {
      paths.push_back(m[1]);
    }
  }
  return paths;
}

// A listing of a tree: each entry's relative path, type, link target and content.
std::string describe_tree(const std::string& root) {
  // The iterator's order is unspecified; the set sorts the lines, so two listings of equal trees
  // are equal strings.
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(entry.path(), root).string();
    std::string line = relative;
    // The link test has to come first: is_directory() follows links, so a link to a directory
    // would be listed as a directory and its target lost.
    if (entry.is_symlink())
      line += " -> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      line += "/";
    else
      line += " = " + test::read_file(entry.path().string());
    entries.insert(line);
  }
  std::string out;
  for (const std::string& line : entries) out += line + "\n";
  return out;
}

}  // namespace

// Runs the probe under strace, then checks both sides: the files it should leave in the root, and
// each written path found in the trace.
TEST(UnitRootContract, AProgramWithARootTouchesOnlyItsRoot) {
  test::UnitRoot root;
  test::TempDir trace_dir;
  std::string trace = trace_dir / "trace";
  auto env = root.env();
  env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot run under ptrace
  auto result = test::run({"strace", "-f", "-qq", "-s", "4096", "-o", trace,
                           test::test_bin_dir() + "/contract_probe", "unit-work"},
                          env);
  // strace exits with the status of the command it traced, so this checks the probe itself.
  ASSERT_EQ(result.status, 0) << result.err;

  // It did its work inside the root...
  EXPECT_EQ(test::read_file(root / "/var/config/probe"), "status=disable\n");
  EXPECT_EQ(test::read_file(root / "/var/config/probe_options"), "port 81\n");
  EXPECT_TRUE(test::path_exists(root / "/var/Jobs/probe.db"));
  EXPECT_TRUE(test::path_exists(root / "/var/run/PROBESOCK"));
  EXPECT_TRUE(test::path_exists(root / "/var/tmp/probe-touched"));

  // ...and nothing outside it.
  std::vector<std::string> paths = written_paths(test::read_file(trace));
  // With no paths the loop below would pass without having checked anything.
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    // The added slash keeps out siblings: with the root /t/unit, the path /t/unit2/x is not
    // inside. A relative path fails as well.
    bool inside = path.starts_with(root.path() + "/") || path == "/dev/null" ||
                  path.starts_with("/proc/") || path.starts_with("/dev/pts/") || path == "/dev/tty";
    EXPECT_TRUE(inside) << "wrote outside the unit root: " << path;
  }
}

TEST(UnitRootContract, MkrootTwiceGivesTheSameTree) {
  test::TempDir dir;
  std::string root = dir / "unit";
  std::map<std::string, std::string> env{{"ZEPT_BIN_DIR", test::bin_dir()}};
  auto first = test::run({test::source_dir() + "/scripts/mkroot", root}, env);
  ASSERT_EQ(first.status, 0) << first.err;
  // Taken before the second run, as the reference for it. It covers names, types, link targets and
  // contents, but not modes or times.
  std::string tree = describe_tree(root);
  auto second = test::run({test::source_dir() + "/scripts/mkroot", root}, env);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(describe_tree(root), tree);

  for (const char* dir_name : {"bin", "sbin", "dev", "tmp", "var/config", "var/run", "var/tmp",
                               "var/log", "var/Jobs", "var/AddressBook", "var/Inbox", "var/Outbox"})
    EXPECT_TRUE(fs::is_directory(root + "/" + dir_name)) << dir_name;
  EXPECT_FALSE(fs::exists(root + "/proc"));
  EXPECT_NE(test::read_file(root + "/var/config/mdm0_initstrings").find("status=enable\n"),
            std::string::npos);

  // A changed setting survives a second run; a removed default comes back.
  test::write_file(root + "/var/config/mdm0_initstrings", "status=disable\n");
  // The link is removed and the setting changed before the same third run, so one run shows both
  // that edits are kept and that gaps are filled.
  fs::remove(root + "/bin/date");
  ASSERT_EQ(test::run({test::source_dir() + "/scripts/mkroot", root}, env).status, 0);
  EXPECT_EQ(test::read_file(root + "/var/config/mdm0_initstrings"), "status=disable\n");
  // is_symlink() looks at the link itself and does not need its target to exist.
  EXPECT_TRUE(fs::is_symlink(root + "/bin/date"));
}

TEST(UnitRootContract, StandInsRecordTheirCallInTheRoot) {
  test::UnitRoot root;
  auto result = test::run({root / "/bin/date", "-s", "2026-12-20 10:00:00"}, root.env());
  ASSERT_EQ(result.status, 0) << result.err;
  // Without ZEPT_ROOT the stand-in finds its root from where it lies.
  result = test::run({root / "/sbin/reboot"}, {{"ZEPT_ROOT", ""}});
  ASSERT_EQ(result.status, 0) << result.err;
  // An exact match, so a further recorded call would fail too. The paths are those inside the
  // root, in call order, and a call without arguments still has the space after its name.
  EXPECT_EQ(test::read_file(root / "/var/log/standins.log"),
            "/bin/date -s 2026-12-20 10:00:00\n/sbin/reboot \n");
}

// In one shared network namespace the second bind of a UDP port would normally fail, so two
// "bound" lines show that each sandbox has its own.
TEST(SandboxContract, TwoSandboxesBindTheSamePortAtOnce) {
  std::string sandbox = test::source_dir() + "/scripts/sandbox";
  std::string probe = test::test_bin_dir() + "/contract_probe";
  test::Process first({sandbox, probe, "bind-udp", "20205", "3"});
  test::Process second({sandbox, probe, "bind-udp", "20205", "3"});
  ASSERT_TRUE(test::wait_until([&] {
    return first.stdout_text().find("bound") != std::string::npos &&
           second.stdout_text().find("bound") != std::string::npos;
  })) << first.stdout_text() << second.stdout_text() << second.stderr_text();
  // Both hold the port at the same time.
  EXPECT_TRUE(first.running());
  // Without the two running checks, a first probe that had already ended and freed the port would
  // look the same as two holding it together.
  EXPECT_TRUE(second.running());
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.wait(), 0);
}

TEST(SandboxContract, ProcessesLeftRunningEndWithTheSandbox) {
  std::string sandbox = test::source_dir() + "/scripts/sandbox";
  test::TempDir dir;
  std::string pid_file = dir / "pid";
  // The command leaves a background sleeper and ends.
  auto result = test::run({sandbox, "/bin/sh", "-c", "sleep 30 & echo $! > " + pid_file});
  ASSERT_EQ(result.status, 0) << result.err;
  // The inner sandbox's processes are visible from here; none survives it.
  EXPECT_TRUE(test::wait_until([] {
    // The anchors keep the shell and grep out of the count, as their own argument lists contain
    // the text but do not start with it. grep exits with 1 when it counts 0, hence "|| true"; the
    // 0 is still printed.
    auto check = test::run({"/bin/sh", "-c", "ps -eo args | grep -c '^sleep 30$' || true"});
    return check.out == "0\n";
  }));
}

TEST(DemoContract, DemoStartsAUnitAndSaysWhereToLook) {
  test::TempDir dir;
  std::string root = dir / "demo";
  auto result = test::run({test::source_dir() + "/scripts/demo", "--for", "1", root},
                          {{"ZEPT_BIN_DIR", test::bin_dir()}}, std::chrono::seconds(60));
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("zept demo unit in " + root), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("logs:"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(root + "/var/config"));
  // The script has returned by now, so its pid file must be gone while the unit's directories
  // stay.
  EXPECT_FALSE(fs::exists(root + "/var/run/demo.pid"));
}
