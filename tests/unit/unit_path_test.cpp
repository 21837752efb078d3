/*
 * Checks how unit paths are mapped below the root named by ZEPT_ROOT, and which paths count as
 * request files or plain absolute paths. The first test calls the mapping in this process, so it
 * relies on no root being set in its own environment; the rooted cases start a child with its own
 * ZEPT_ROOT.
 */
#include "unit_path.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace zept;

TEST(UnitPath, WithoutARootPathsStayAsWritten) {
  EXPECT_EQ(unit_path("/var/run/UNIXSOCKET"), "/var/run/UNIXSOCKET");
  EXPECT_EQ(unit_path("/proc/self/stat"), "/proc/self/stat");
  EXPECT_EQ(unit_path_of_host("/var/tmp/x"), "/var/tmp/x");
}

// The root is read once per process, so the probe shows it from a child.
TEST(UnitPath, RootIsPutInFrontOfUnitPathsButNotOfProc) {
  struct Case {
    const char* root;
    const char* path;
    const char* host;
  };
  // A trailing slash of the root is not doubled, and a root of "/" acts like an empty one. The
  // exemption of /proc holds for the whole component, so "/processes" still goes below the root.
  const Case cases[] = {
      {"/r", "/var/run/UNIXSOCKET", "/r/var/run/UNIXSOCKET"},
      {"/r/", "/dev/ttyS0", "/r/dev/ttyS0"},
      {"/r", "/proc/self/stat", "/proc/self/stat"},
      {"/r", "/proc", "/proc"},
      {"/r", "/processes", "/r/processes"},
      {"/r", "relative", "relative"},
      {"", "/var/log", "/var/log"},
      {"/", "/var/log", "/var/log"},
  };
  for (const Case& c : cases) {
    auto result = test::run({test::test_bin_dir() + "/contract_probe", "unit-path", c.path},
                            {{"ZEPT_ROOT", c.root}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, std::string(c.host) + "\n") << c.root << " " << c.path;
  }
}

TEST(UnitPath, RequestFilesMustLieDirectlyInTheTemporaryDirectories) {
  // "/var/tmpx/file" fails because the directory has to match up to its slash, "/var/tmp/" because
  // no file name follows it.
  const std::pair<const char*, bool> cases[] = {
      {"/var/tmp/fileAb12Cd-0-2", true},
      {"/tmp/request-1-0-3", true},
      {"/var/tmp/../config/api.conf", false},
      {"/var/tmp/sub/file", false},
      {"/var/tmp/", false},
      {"/var/tmp", false},
      {"var/tmp/file", false},
      {"/etc/passwd", false},
      {"/var/tmpx/file", false},
      {"/var//tmp/file", false},
      {"/tmp/..", false},
      {"", false},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(is_request_file_path(path), expected) << path;
  EXPECT_TRUE(unit_path_inside("/var/run/slavemsgidinfo_file",
                               {"/tmp/", "/var/run/slavemsgidinfo_file"}));
  EXPECT_FALSE(unit_path_inside("/var/run/other", {"/tmp/", "/var/run/slavemsgidinfo_file"}));
}

TEST(UnitPath, PlainAbsolutePaths) {
  EXPECT_TRUE(is_plain_absolute_path("/var/run/RESPONSE_FILE"));
  // Dots inside a name are allowed; a path is refused when a whole component is "..".
  EXPECT_TRUE(is_plain_absolute_path("/var/config/trig..ger"));
  EXPECT_FALSE(is_plain_absolute_path("/var/config/../../etc/shadow"));
  EXPECT_FALSE(is_plain_absolute_path("/.."));
  EXPECT_FALSE(is_plain_absolute_path("relative"));
  EXPECT_FALSE(is_plain_absolute_path(""));
}
