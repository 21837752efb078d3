// The unit root of the time synchronisation and administration access
// handler tests: made by mkroot (factory defaults, stand-ins, the hashed
// factory password), the outside tools' calls read back from the stand-ins'
// log, and killall replaced by a recorder so that no test ever signals a
// process of the host.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "buildrun.h"
#include "command_service.h"
#include "grammar_loader.h"
#include "handler_table.h"
#include "process_unit_root.h"
#include "test_support.h"

namespace zept::cfgd::test {

using zept::test::host;
using zept::test::read_unit;
using zept::test::unit_exists;
using zept::test::write_unit;

inline constexpr const char* kToolLog = "/var/log/standins.log";
inline constexpr const char* kCanary = "/tmp/canary";

// Words that would run a command of their own if they reached a shell.
inline const std::vector<std::string> kInjections = {
    "1;touch${IFS}CANARY", "1|touch${IFS}CANARY", "1`touch${IFS}CANARY`", "1$(touch${IFS}CANARY)",
    "1&&touch${IFS}CANARY", "1\ntouch${IFS}CANARY", "1'touch${IFS}CANARY'", "enable;touch${IFS}CANARY",
};

inline std::string injected(const std::string& word) {
  std::string text = word;
  std::string canary = host(kCanary);
  for (size_t at; (at = text.find("CANARY")) != std::string::npos;) text.replace(at, 6, canary);
  return text;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class AccessRoot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Before anything reads the scale: the handlers' pauses run short.
    setenv("ZEPT_TIME_SCALE", "0.01", 1);
    GrammarLoad load = load_grammar_file(zept::test::source_dir() + "/platform/etc/cmsemantics.conf",
                                         kHandlerCount);
    ASSERT_EQ(load.error, "");
    grammar = new GrammarTree(std::move(load.tree));
    std::string fake_bin = zept::test::process_root() + "/test-bin";
    std::filesystem::create_directories(fake_bin);
    zept::test::write_file(fake_bin + "/killall",
                           "#!/bin/sh\nprintf 'killall %s\\n' \"$*\" >>\"$ZEPT_ROOT/var/log/standins.log\"\n");
    chmod((fake_bin + "/killall").c_str(), 0755);
    setenv("PATH", (fake_bin + ":" + getenv("PATH")).c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete grammar;
    grammar = nullptr;
  }

  void SetUp() override {
    zept::test::fresh_unit_dirs({"/var/config", "/var/run", "/var/log", "/var/tmp", "/tmp"});
    zept::test::RunResult made = zept::test::run(
        {zept::test::source_dir() + "/scripts/mkroot", zept::test::process_root()},
        {{"ZEPT_BIN_DIR", zept::test::bin_dir()}});
    ASSERT_EQ(made.status, 0) << made.err;
  }

  std::string call(CommandHandler handler, const std::string& command) {
    return handler(split_command_words(command), context);
  }
  std::string call(CommandHandler handler, const CommandWords& words) { return handler(words, context); }

  // As cfgd serves a command: matched against the unit's grammar, the change
  // recorded by its save level.
  std::string send(const std::string& command) {
    CommandOutcome outcome = run_command(*grammar, handler_table(), command, context);
    if (outcome.match && outcome_is_recorded(outcome)) {
      record_command(outcome.words, outcome.match->save_level);
    }
    return outcome.reply;
  }

  // The calls of outside tools (and of killall) since the last look.
  static std::vector<std::string> tool_calls() {
    if (!unit_exists(kToolLog)) return {};
    std::vector<std::string> calls = lines_of(read_unit(kToolLog));
    std::filesystem::remove(host(kToolLog));
    return calls;
  }

  static inline GrammarTree* grammar = nullptr;
  CfgdContext context;
};

}  // namespace zept::cfgd::test
