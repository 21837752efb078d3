// Recording changes in /var/config/buildrun.
#include <gtest/gtest.h>

#include <string>

#include "buildrun.h"
#include "process_unit_root.h"

namespace zept::cfgd {
namespace {

using zept::test::read_unit;
using zept::test::unit_exists;
using zept::test::write_unit;

class Buildrun : public zept::test::UnitRootTest {
 protected:
  Buildrun() : UnitRootTest({"/var/config"}) {}
  static bool record(const std::string& command, int level) {
    return record_command(split_command_words(command), level);
  }
};

// A missing file switches recording off: the call still succeeds and does not create it.
TEST_F(Buildrun, NothingIsRecordedWithoutTheFile) {
  EXPECT_TRUE(record("set sntp status enable", 3));
  EXPECT_FALSE(unit_exists(kBuildrunFile));
}

TEST_F(Buildrun, RecordsChangesByKey) {
  struct Step {
    const char* command;
    // Number of leading words that form the key. At 3, set sntp status disable replaces the enable
    // line where it stands; at 1 nothing is recorded; at 9, more than the command has, the whole
    // command is the key.
    int level;
    // Whole file after this step, built on the steps before it. An edit is stored as a set, and a
    // del removes the line with its key.
    const char* buildrun_after;
  } steps[] = {
      {"set sntp status enable", 3, "set sntp status enable\n"},
      {"set http port 8080", 3, "set sntp status enable\nset http port 8080\n"},
      {"set sntp status disable", 3, "set sntp status disable\nset http port 8080\n"},
      {"get sntp status", 3, "set sntp status disable\nset http port 8080\n"},
      {"set   http   port   81", 1, "set sntp status disable\nset http port 8080\n"},
      {"edit x 1 2", 2, "set sntp status disable\nset http port 8080\nset x 1 2\n"},
      {"edit x 3 4", 2, "set sntp status disable\nset http port 8080\nset x 3 4\n"},
      {"del x 1", 2, "set sntp status disable\nset http port 8080\n"},
      {"del never there", 3, "set sntp status disable\nset http port 8080\n"},
      {"set short", 9, "set sntp status disable\nset http port 8080\nset short\n"},
  };
  write_unit(kBuildrunFile, "");
  for (const Step& step : steps) {
    EXPECT_TRUE(record(step.command, step.level)) << step.command;
    EXPECT_EQ(read_unit(kBuildrunFile), step.buildrun_after) << step.command;
  }
  EXPECT_FALSE(unit_exists(kBuildrunReplacement));
}

TEST_F(Buildrun, RemovalTakesEveryLineOfTheKey) {
  write_unit(kBuildrunFile, "set x 1\nset y 2\nset x 9 9\n");
  // At level 2 the key is set x, so the 5 is not compared and both x lines go, whatever values
  // they hold.
  EXPECT_TRUE(record("del x 5", 2));
  EXPECT_EQ(read_unit(kBuildrunFile), "set y 2\n");
}

TEST_F(Buildrun, KeyMatchesWholeWordsOnly) {
  // Compared as a plain prefix, "set port 1" would also take the line of
  // port 10, and a replay would lose port 10's setting.
  write_unit(kBuildrunFile, "set port 10 on\nset portal x\n");
  EXPECT_TRUE(record("set port 1 off", 3));
  EXPECT_EQ(read_unit(kBuildrunFile), "set port 10 on\nset portal x\nset port 1 off\n");
  // At level 3 the port number is part of the key, so port 1 keeps its line.
  EXPECT_TRUE(record("del port 10", 3));
  EXPECT_EQ(read_unit(kBuildrunFile), "set portal x\nset port 1 off\n");
}

TEST_F(Buildrun, LineHelpers) {
  write_unit(kBuildrunFile, "set a 1\n");
  EXPECT_TRUE(buildrun_has_line("set a 1"));
  EXPECT_FALSE(buildrun_has_line("set a"));
  EXPECT_TRUE(append_buildrun_line("set b 2"));
  // The new text takes the old line's place; when the old line is not there in full, the file
  // stays unchanged and the result is false.
  EXPECT_TRUE(replace_buildrun_line("set a 1", "set a 3"));
  EXPECT_FALSE(replace_buildrun_line("set zz", "set a 4"));
  EXPECT_EQ(read_unit(kBuildrunFile), "set a 3\nset b 2\n");
}

}  // namespace
}  // namespace zept::cfgd
