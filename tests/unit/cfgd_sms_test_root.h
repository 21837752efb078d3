// A unit root for cfgd's SMS, modem and maintenance handlers, made once per
// test program by mkroot (the outside tools are its recording stand-ins),
// with the settings files back at their factory defaults for every test.
// Commands go through the unit's grammar and the handler table as cfgd runs
// them, buildrun recording included; what cfgd would send to a transceiver
// is kept instead of sent (the command ports are the host's).
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli_common_api.h"
#include "command_service.h"
#include "grammar_loader.h"
#include "handler_table.h"
#include "process_unit_root.h"
#include "test_support.h"
#include "transceiver_notice.h"

namespace zept::cfgd::test {

using zept::test::host;
using zept::test::read_unit;
using zept::test::unit_exists;
using zept::test::write_unit;

class CfgdHandlerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The handlers' pauses (1 and 5 seconds, the 60-second save wait) at a hundredth.
    setenv("ZEPT_TIME_SCALE", "0.01", 1);
    zept::test::RunResult made = zept::test::run(
        {zept::test::source_dir() + "/scripts/mkroot", zept::test::process_root()},
        {{"ZEPT_BIN_DIR", zept::test::bin_dir()}});
    ASSERT_EQ(made.status, 0) << made.err;
    grammar_ = new GrammarLoad(load_grammar_file(host("/etc/cmsemantics.conf"), kHandlerCount));
    ASSERT_EQ(grammar_->error, "");
  }

  void SetUp() override {
    namespace fs = std::filesystem;
    zept::test::fresh_unit_dirs({"/var/config", "/var/run", "/var/log", "/var/Inbox", "/var/Outbox",
                                 "/var/AddressBook", "/var/xscale/Images"});
    fs::copy(zept::test::source_dir() + "/platform/defaults/var/config", host("/var/config"),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    saved_sender_ = std::move(transceiver_sender());
    transceiver_sender() = [this](int modem, std::string_view datagram) {
      resets_.emplace_back(modem, std::string(datagram));
      return true;
    };
  }

  void TearDown() override { transceiver_sender() = std::move(saved_sender_); }

  // One command as cfgd serves it: matched, handled, recorded on "SUCCESS".
  std::string command(const std::string& text) {
    CommandOutcome outcome = run_command(grammar_->tree, handler_table(), text, context_);
    if (outcome_is_recorded(outcome)) record_command(outcome.words, outcome.match->save_level);
    return outcome.reply;
  }

  static std::string key(const std::string& unit_file, const std::string& name) {
    std::string value;
    return cli_get_key_value(unit_file, name, value) == 1 ? value : "<missing>";
  }

  // The calls of the outside tools, one line each ("<unit path> <arguments>").
  static std::vector<std::string> tool_calls() {
    std::vector<std::string> lines;
    std::ifstream in(host("/var/log/standins.log"));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  // The transceivers told to reset, by modem number.
  std::vector<int> reset_modems() const {
    std::vector<int> modems;
    for (const auto& [modem, datagram] : resets_) {
      EXPECT_EQ(std::string(datagram.c_str()), "cmd reset_modem");
      modems.push_back(modem);
    }
    return modems;
  }

  CfgdContext context_;
  std::vector<std::pair<int, std::string>> resets_;

 private:
  static inline GrammarLoad* grammar_ = nullptr;
  TransceiverSender saved_sender_;
};

}  // namespace zept::cfgd::test
