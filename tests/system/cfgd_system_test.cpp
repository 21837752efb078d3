// cfgd as the pages and daemons meet it: one datagram in, one 1024-byte
// answer out, on 127.0.0.1:32000 of a sandboxed unit root.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "datagram.h"
#include "test_support.h"
#include "wire/cfgd_command.h"
#include "wire/endpoints.h"

using namespace zept;
namespace fs = std::filesystem;

namespace {

// Every file under a unit directory, by name, with its content.
std::map<std::string, std::string> snapshot(const std::string& host_dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(host_dir)) {
    // A symlink to a file also counts as a regular file, so links are ruled out separately and
    // each content is recorded once, under its real name.
    if (entry.is_regular_file() && !entry.is_symlink()) {
      // Keys are relative to host_dir, so snapshots of two different unit roots can be compared
      // name by name.
      files[fs::relative(entry.path(), host_dir).string()] = test::read_file(entry.path().string());
    }
  }
  return files;
}

// Runs one cfgd in a unit root of its own and talks to it through one UDP socket. start() must
// come before any question, since it creates the socket. `root` is declared before `cfgd_` and so
// destroyed after it: the process is gone before its directory is removed.
class CfgdUnit {
 public:
  explicit CfgdUnit(double time_scale = 0.01) : time_scale_(time_scale) {}

  void start() {
    cfgd_ = test::Process({root / "/bin/cfgd"}, root.env(time_scale_), root / "/var/log/cfgd");
    client_ = unbound_udp();
    // A datagram sent before cfgd has bound its port is lost, so the question is repeated, with
    // 0.2 s for each answer. Any answer counts as ready, even ERROR. A failed assertion here
    // leaves start() only, not the calling test.
    ASSERT_TRUE(test::wait_until([&] { return ask_once("get upgrade_stat", 0.2).has_value(); },
                                 std::chrono::seconds(20)))
        << cfgd_.stderr_text();
  }
  // Waits for the process to end, so that files read afterwards are no longer being written.
  void stop() {
    cfgd_.signal(SIGTERM);
    cfgd_.wait();
  }

  // Sends the bytes exactly as given, without adding a NUL, which lets tests send malformed
  // requests. On a time-out the result is nullopt and last_answer_size_ keeps its earlier value.
  std::optional<std::string> ask_once(const std::string& datagram, double wait_seconds) {
    send_udp_loopback(client_.get(), endpoints::kCfgdPort, datagram);
    Datagram answer;
    if (wait_readable(client_.get(), wait_seconds) != 1) return std::nullopt;
    // The limit is well above the 1024 bytes of a proper answer, so a longer one shows in
    // last_answer_size_ instead of being cut to the right size.
    receive_datagram(client_.get(), 4096, answer);
    last_answer_size_ = answer.bytes.size();
    return decode_cfgd_answer(answer.bytes);
  }
  // The reply to a command sent as the clients send it (with its NUL).
  std::string ask(const std::string& command) {
    auto reply = ask_once(with_nul(command), 60);
    EXPECT_TRUE(reply) << command;
    // The substitute text matches no expected reply, so the test can go on after the recorded
    // failure.
    return reply.value_or("<no answer>");
  }
  bool running() { return cfgd_.running(); }
  std::string stderr_text() const { return cfgd_.stderr_text(); }
  size_t last_answer_size() const { return last_answer_size_; }

  test::UnitRoot root;

 private:
  double time_scale_;
  test::Process cfgd_;
  UniqueFd client_;
  size_t last_answer_size_ = 0;
};

TEST(CfgdService, BadRequestsAreAnsweredErrorAndChangeNothing) {
  CfgdUnit unit;
  unit.start();
  // Taken after start(), so files that cfgd writes while starting are not mistaken for changes
  // made by the requests.
  auto before = snapshot(unit.root / "/var/config");
  std::string forty_words = "set sntp status";
  // Three words and 37 more make the 40.
  for (int i = 0; i < 37; ++i) forty_words += " enable";
  std::vector<std::string> requests = {
      std::string(),                                    // empty datagram
      "set sntp status enable",                         // no NUL, but 4 words: a real command
      with_nul("show sntp status"),                     // unknown verb
      with_nul("set"),                                  // one word
      with_nul(forty_words),                            // 40 words
      with_nul("set sntp status " + std::string(1010, 'e')),  // 1026 characters
      "set sntp status " + std::string(1200, 'e'),      // over 1024 bytes, no NUL
      with_nul(std::string(5000, ' ')),
      std::string(1024, 'x'),
  };
  // Paired with `requests` by index; only index 1, the command without a NUL, succeeds.
  std::vector<std::string> expected = {"ERROR", "SUCCESS", "ERROR", "ERROR", "ERROR",
                                       "ERROR", "ERROR",   "ERROR", "ERROR"};
  for (size_t i = 0; i < requests.size(); ++i) {
    auto reply = unit.ask_once(requests[i], 30);
    ASSERT_TRUE(reply) << "request " << i;
    EXPECT_EQ(*reply, expected[i]) << "request " << i;
    // Refusals must fill the whole fixed-size answer too, not just successes.
    EXPECT_EQ(unit.last_answer_size(), kCfgdAnswerSize);
  }
  EXPECT_TRUE(unit.running());
  // Only the one real command changed a file: undone, the settings are as
  // before. Its buildrun line is written after the answer, so wait for it.
  unit.ask("set sntp status disable");
  // The file must hold the disable line alone: the later command replaces the recorded enable
  // line. Waiting for buildrun_tmp to go also keeps that temporary file out of the snapshot below.
  ASSERT_TRUE(test::wait_until([&] {
    return test::read_file(unit.root / "/var/config/buildrun") == "set sntp status disable\n" &&
           !fs::exists(unit.root / "/var/config/buildrun_tmp");
  }));
  for (auto& [name, content] : snapshot(unit.root / "/var/config")) {
    if (name == "buildrun") continue;
    // before[name] is empty for a name that was not there, so a new file with content fails here.
    EXPECT_EQ(content, before[name]) << name;
  }
}

TEST(CfgdService, GrammarFaultsLeaveEveryCommandAnsweredError) {
  struct Case {
    const char* name;
    // An absent value and an empty string are different cases: the first leaves no file, the
    // second an empty one.
    std::optional<std::string> grammar;  // none: no file
    const char* diagnostic;              // on standard error, "" for none
  } cases[] = {
      {"missing", std::nullopt, "cannot open"},
      {"empty", std::string(""), ""},
      {"over-long word", std::string("(get/set) upgrade_stat_and_then_some <v>,x,0\n"), "line 1"},
      {"more lines than handlers", std::string(), "more grammar lines"},
  };
  // Fills the fourth case, so it depends on the order of the table. The count has to stay above
  // the number of handlers in cfgd.
  for (int i = 0; i < 90; ++i) cases[3].grammar->append("get upgrade_stat" + std::to_string(i) + " <v>,x,0\n");
  for (const Case& c : cases) {
    CfgdUnit unit;
    // The new root already has a grammar, which must go before cfgd starts. Only the root of
    // `unit` is used; its start() is never called.
    fs::remove(unit.root / "/etc/cmsemantics.conf");
    if (c.grammar) test::write_file(unit.root / "/etc/cmsemantics.conf", *c.grammar);
    test::Process cfgd({unit.root / "/bin/cfgd"}, unit.root.env(0.01), unit.root / "/var/log/cfgd");
    UniqueFd client = unbound_udp();
    std::optional<std::string> reply;
    ASSERT_TRUE(test::wait_until([&] {
      send_udp_loopback(client.get(), endpoints::kCfgdPort, with_nul("get upgrade_stat"));
      if (wait_readable(client.get(), 0.2) != 1) return false;
      Datagram answer;
      receive_datagram(client.get(), 4096, answer);
      reply = decode_cfgd_answer(answer.bytes);
      return true;
    }, std::chrono::seconds(20))) << c.name;
    EXPECT_EQ(reply, "ERROR") << c.name;
    // An empty diagnostic is found at position 0 of any text, so that case asks nothing of
    // standard error.
    EXPECT_NE(cfgd.stderr_text().find(c.diagnostic), std::string::npos) << c.name << ": " << cfgd.stderr_text();
    // The port is the same for every case, so this cfgd has to end before the next one starts.
    cfgd.signal(SIGTERM);
    cfgd.wait();
  }
}

// Changes of every kind, recorded in buildrun, then that buildrun sent line
// by line to a fresh unit: the settings files come out the same.
TEST(CfgdService, ReplayingBuildrunRebuildsTheSettings) {
  // The order matters: later entries override or undo earlier ones (sntp status, spanned-sms, the
  // first wins server), so buildrun has to hold the net result and not a plain history.
  const std::vector<std::string> changes = {
      "set sntp status enable",
      "set sntp general pool.ntp.org 60 IST +05:30 enable +0",
      "set modem initstrings 1 ATZ NULL ATE0 AT AT",
      "set spanned-sms 4",
      "set signal_strength_cmd 1 AT+CSQ",
      "set sms-settings ext-ascii status enable",
      "set dateformat format %d/%m/%Y",
      "set mung_incoming_plus 1",
      "set allowed-network 10.0.0.0 255.0.0.0",
      "set host hostname unit7",
      "set dns wins 10.0.0.1",
      "set dns wins 10.0.0.2",
      "set telnet port 2323 1",
      "set http timeout 15",
      "set email to ops@example.com",
      "set email smtp mail.example.com 25",
      "set syslog ipsec disable",
      "set push hostname receiver.example.com",
      "set push port 8080",
      "set push info max_msgs 50",
      "set api api-port port 8081",
      "set api tcp-port status enable",
      "set lb-conf-set slave1 enable user NULL 10.0.0.2 2040",
      "set flow-control dialout0 rts-cts",
      "set sntp status disable",
      "del dns wins 10.0.0.1",
      "set spanned-sms 5",
  };
  CfgdUnit first;
  first.start();
  for (const std::string& command : changes) {
    std::string reply = first.ask(command);
    EXPECT_TRUE(reply == "SUCCESS" || reply == "success") << command << " -> " << reply;
  }
  // The buildrun line is written after the answer, so the file is read only once cfgd has ended.
  // This also frees the port for the second unit.
  first.stop();
  std::string buildrun = test::read_file(first.root / "/var/config/buildrun");
  EXPECT_NE(buildrun.find("set sntp status disable\n"), std::string::npos) << buildrun;
  // No other change contains this address, so neither the set line nor the del line may remain.
  EXPECT_EQ(buildrun.find("10.0.0.1"), std::string::npos) << buildrun;
  EXPECT_EQ(buildrun.find("set spanned-sms 4"), std::string::npos) << buildrun;

  CfgdUnit second;
  second.start();
  // The client at the unit's own pace: its answer wait is not what is tested.
  test::RunResult replay = test::run({test::bin_dir() + "/cfgd-cmd", "--file", first.root / "/var/config/buildrun"},
                                     second.root.env(1));
  EXPECT_EQ(replay.status, 0) << replay.out << replay.err;
  second.stop();
  auto expected = snapshot(first.root / "/var/config");
  auto rebuilt = snapshot(second.root / "/var/config");
  for (const auto& [name, content] : expected) {
    if (name == "password") continue;  // each unit's factory password has its own salt
    // A file the replay did not create reads as empty here. buildrun itself is compared too, so
    // replaying it must produce the same record.
    EXPECT_EQ(rebuilt[name], content) << name;
  }
}

// Hostile words in every value position of every grammar line: nothing they
// hold runs, and no outside command is called with them.
TEST(CfgdService, HostileWordsRunNothing) {
  // The small time scale keeps the many commands below quick.
  CfgdUnit unit(0.001);
  unit.start();
  const std::string canary = unit.root / "/canary";
  // Commands are split at blanks, so the word must not contain one; ${IFS} turns into a blank only
  // if a shell expands it.
  const std::string touch = "touch${IFS}" + canary;
  // Covers command separators, both forms of substitution, and words that try to close single or
  // double quotes around them.
  const std::vector<std::string> hostile = {
      ";" + touch, "|" + touch, "`" + touch + "`", "$(" + touch + ")", "&&" + touch,
      "'$(" + touch + ")'", "\"$(" + touch + ")\"", "x'||" + touch + "||'",
  };
  std::ifstream grammar(unit.root / "/etc/cmsemantics.conf");
  std::string line;
  size_t lines = 0;
  size_t commands = 0;
  while (std::getline(grammar, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.find(',') == std::string::npos) break;
    ++lines;
    std::istringstream words_in(line.substr(0, line.find(',')));
    std::vector<std::string> fixed;
    size_t values = 0;
    std::string word;
    while (words_in >> word) {
      // From the first placeholder on, every word counts as a value, even one without angle
      // brackets.
      if (word[0] == '<' || values > 0) {
        ++values;
        continue;
      }
      // Takes the first alternative: in "(get/set)" the slash is at 4, so substr(1, 3) gives
      // "get". A bracketed word loses its brackets.
      if (word[0] == '(') word = word.substr(1, word.find('/') - 1);
      if (word[0] == '[') word = word.substr(1, word.find(']') - 1);
      fixed.push_back(word);
    }
    // The last word of a line without placeholders is a value too.
    if (values == 0 && !fixed.empty()) {
      fixed.pop_back();
      values = 1;
    }
    for (const char* verb : {"set", "del"}) {
      for (const std::string& bad : hostile) {
        // One position more than the grammar has, to try a surplus word as well. For "(get/set)
        // name <v>" the commands are "set name BAD 1" and "set name 1 BAD", then the same with
        // del.
        for (size_t position = 0; position < values + 1; ++position) {
          std::string command = verb;
          // Starts at 1 because fixed[0] is the grammar's own verb, which `verb` replaces.
          for (size_t i = 1; i < fixed.size(); ++i) command += " " + fixed[i];
          for (size_t i = 0; i < values + 1; ++i) command += " " + (i == position ? bad : std::string("1"));
          unit.ask(command);
          ++commands;
          // Checked after each command, so a failure names the one that caused it.
          ASSERT_FALSE(fs::exists(canary)) << command;
        }
      }
    }
  }
  // Shows that the loop read the whole grammar and did not stop early; the number changes with the
  // grammar's lines.
  EXPECT_EQ(lines, 84u);
  EXPECT_TRUE(unit.running()) << unit.stderr_text();
  // The log may not exist when no outside command was called; that counts as empty.
  std::string called = fs::exists(unit.root / "/var/log/standins.log")
                           ? test::read_file(unit.root / "/var/log/standins.log")
                           : std::string();
  for (const char* sign : {"touch", "`", "$(", "&&", ";", "|"}) {
    EXPECT_EQ(called.find(sign), std::string::npos) << sign << " reached an outside command:\n" << called;
  }
  RecordProperty("commands", static_cast<int>(commands));
}

TEST(CfgdService, PasswordsAreStoredOnlyAsHashes) {
  CfgdUnit unit;
  // Bound before cfgd starts, so that lines logged during its start are collected too.
  test::LogSink log(unit.root / "/dev/log");
  unit.start();
  EXPECT_EQ(unit.ask("set admin password admin Sekr1tAdmin"), "SUCCESS");  // the factory password
  EXPECT_EQ(unit.ask("set user carol Sekr1tUser Sender"), "SUCCESS");
  // All three secrets share the stem "Sekr1t", so one search finds any of them.
  EXPECT_EQ(unit.ask("set email smtp-auth enable mailer Sekr1tMail"), "SUCCESS");
  EXPECT_EQ(unit.ask("set admin password Wrong Other"), "ERROR:Invalid Old Password");
  EXPECT_EQ(unit.ask("set admin password NULL Other"), "ERROR:Invalid Old Password");
  EXPECT_EQ(unit.ask("get email smtp-auth password"), "");
  unit.stop();
  // Searches the whole unit root, logs and buildrun included, not just the settings.
  for (const auto& [name, content] : snapshot(unit.root.path())) {
    if (name == "var/config/admin_email.conf") continue;  // sent to the mail server as given
    EXPECT_EQ(content.find("Sekr1t"), std::string::npos) << name;
  }
  for (const std::string& logged : log.lines()) EXPECT_EQ(logged.find("Sekr1t"), std::string::npos) << logged;
}

}  // namespace
