// cfgd's push client, send interface and load balancer handlers in a unit
// root made by mkroot, through the unit's grammar.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cfgd_access_root.h"
#include "cli_common_api.h"
#include "datagram.h"
#include "interface_api_handlers.h"
#include "lb_conf_file.h"
#include "port_conflict.h"
#include "unit_processes.h"
#include "wire/endpoints.h"

namespace zept::cfgd::test {
namespace {

// Any return other than 1 from the lookup becomes "<missing>", so a test can tell an absent key
// from one stored with an empty value, which comes back as "".
std::string key_of(const char* file, const std::string& key) {
  std::string value;
  return cli_get_key_value(file, key, value) == 1 ? value : "<missing>";
}

// Polls, since a tool may be logged after the reply has come. The added newline ties the match to
// the end of a line, so "boa_restart 80 80" is not found in "boa_restart 80 8080".
bool tool_called(const std::string& call) {
  return zept::test::wait_until([&] {
    return unit_exists(kToolLog) && read_unit(kToolLog).find(call + "\n") != std::string::npos;
  });
}

// Stands in for pushpost's socket and collects the notices.
class PushSettings : public AccessRoot {
 protected:
  // The socket is bound before a test sends its first command, so each notice has a receiver. A
  // failed ASSERT here makes gtest skip the test body.
  void SetUp() override {
    AccessRoot::SetUp();
    socket_ = bind_unix_datagram(endpoints::kPushpostSocket, true);
    ASSERT_TRUE(socket_.valid());
  }
  // Drains the socket until a receive gives zero or less. Each call therefore returns only what
  // came since the last one, in order of arrival, and a test can tie notices to the command just
  // sent.
  std::vector<std::string> notices() {
    std::vector<std::string> texts;
    Datagram datagram;
    while (receive_datagram(socket_.get(), 512, datagram) > 0) texts.push_back(datagram.bytes);
    return texts;
  }
  // Builds the exact bytes of one datagram: notice("port", "8080") is "set-sms 1 port 8080^|^" and
  // one zero byte. The zero byte needs the counted string constructor, because appending the
  // literal "\0" would add nothing.
  static std::string notice(const std::string& key, const std::string& value) {
    return "set-sms 1 " + key + " " + value + "^|^" + std::string(1, '\0');
  }

  // Belongs to the fixture, and gtest makes a new fixture object for each test, so no test reads
  // notices left over from another.
  UniqueFd socket_;
};

TEST_F(PushSettings, ServerSettingsAreWrittenAndNotified) {
  // One row is a command, the notices it must cause in that order, and one key to read back. The
  // word in the notice can differ from the stored key: send-enc is announced as send_enc but
  // stored as send-enc. An empty list means that the setting is stored without telling pushpost.
  struct Step {
    const char* command;
    std::vector<std::string> notices;
    const char* file;
    const char* key;
    const char* stored;
  } steps[] = {
      {"set push status enable", {notice("status", "enable")}, kPushStateFile, "status", "enable"},
      {"set push hostname push.example.com", {notice("hostname", "push.example.com")}, kPushServerFile,
       "hostname", "push.example.com"},
      {"set push port 8080", {notice("port", "8080")}, kPushServerFile, "port", "8080"},
      {"set push info default-page recv/post.php", {notice("default_page", "recv/post.php")}, kPushServerFile,
       "default-page", "recv/post.php"},
      // pushpost's word for an empty page, whichever empty word came.
      {"set push info default-page ]NULL[", {notice("default_page", "]NULL[")}, kPushServerFile,
       "default-page", ""},
      {"set push info default-page NULL", {notice("default_page", "]NULL[")}, kPushServerFile, "default-page",
       ""},
      {"set push info send-enc 1", {notice("send_enc", "1")}, kPushServerFile, "send-enc", "1"},
      {"set push info send_msgindex 1", {}, kPushServerFile, "send_msgindex", "1"},
      {"set push info max_msgs 20", {}, kPushServerFile, "max_msgs", "20"},
      {"set push info protocol 0", {notice("protocol", "0")}, kPushStateFile, "protocol", "0"},
      {"set push info authentication enable poster pa55word",
       {notice("authentication", "1"), notice("username", "poster"), notice("password", "pa55word")},
       kPushServerFile, "password", "pa55word"},
      {"set push info authentication disable NULL NULL", {notice("authentication", "0")}, kPushServerFile,
       "authentication", "0"},
  };
  // The rows share one unit root and run in order, so the buildrun file checked after the loop is
  // the sum of all of them.
  for (const Step& step : steps) {
    EXPECT_EQ(send(step.command), "SUCCESS") << step.command;
    EXPECT_EQ(notices(), step.notices) << step.command;
    EXPECT_EQ(key_of(step.file, step.key), step.stored) << step.command;
  }
  // Kept as given for the post, but never in the running configuration.
  EXPECT_EQ(key_of(kPushServerFile, "password"), "pa55word");
  EXPECT_EQ(read_unit(kBuildrunFile).find("pa55word"), std::string::npos);
  // A later command for the same setting replaces its line: default-page was set three times and
  // only the last form, NULL, remains. That word is recorded although the stored value is empty.
  // The two authentication commands leave no line at all.
  EXPECT_EQ(read_unit(kBuildrunFile),
            "set push status enable\nset push hostname push.example.com\nset push port 8080\n"
            "set push info default-page NULL\nset push info send-enc 1\nset push info send_msgindex 1\n"
            "set push info max_msgs 20\nset push info protocol 0\n");
}

TEST_F(PushSettings, Queries) {
  // These first four queries run before anything is set, so they pin the answers of a fresh unit.
  EXPECT_EQ(send("get push status"), "");
  EXPECT_EQ(send("get push info max_msgs"), "1");
  EXPECT_EQ(send("get push info protocol"), "HTTP");
  EXPECT_EQ(send("get push info timeout"), "60");
  ASSERT_EQ(send("set push info authentication enable poster pa55word"), "SUCCESS");
  ASSERT_EQ(send("set push status enable"), "SUCCESS");
  ASSERT_EQ(send("set push info protocol 0"), "SUCCESS");
  EXPECT_EQ(send("get push status"), "checked");
  // Protocol is set as a number and read back as a word: the stored 0 reads as TCP, while the
  // fresh unit answered HTTP.
  EXPECT_EQ(send("get push info protocol"), "TCP");
  EXPECT_EQ(send("get push info authentication"), "checked");
  EXPECT_EQ(send("get push info authentication username"), "poster");
  // The user name can be read back but the password is answered with an empty text, although it
  // was stored by the command above.
  EXPECT_EQ(send("get push info authentication password"), "");
  // With the settings file gone, max_msgs still answers 1, which then cannot come from the file,
  // and the host name is empty.
  std::filesystem::remove(host(kPushServerFile));
  EXPECT_EQ(send("get push info max_msgs"), "1");
  EXPECT_EQ(send("get push hostname"), "");
}

TEST_F(PushSettings, BadValuesChangeNothing) {
  std::string long_name(100, 'u');
  // Each command breaks one rule. Ports 0 and 65536 lie just outside 1 to 65535, "a^|^b" contains
  // the mark that closes a notice, and the enable form of authentication needs both a name and a
  // password. The 100-character user name is too long.
  for (const std::string& command : std::vector<std::string>{
           "set push status on", "set push hostname push;reboot", "set push port 0", "set push port 65536",
        "set push info send-enc yes", "set push info max_msgs -1", "set push info protocol 2",
        "set push info default-page a^|^b", "set push info authentication enable poster",
        "set push info authentication enable " + long_name + " pw", "set push info authentication on u p",
        // The interval is msgcore's to set.
        "set push info timeout 30", "set push info send-enc 1 2", "edit push status enable",
        "get push info send-enc x", "set push"}) {
    EXPECT_EQ(send(command), "ERROR") << command;
  }
  // Read once after the loop, so a notice from any of the refused commands would show here.
  EXPECT_EQ(notices(), std::vector<std::string>{});
  EXPECT_EQ(read_unit(kBuildrunFile), "");
  // Compared with the default file in the source tree, so the test follows a change of the
  // defaults and also notices a rewrite that alters a single byte.
  EXPECT_EQ(read_unit(kPushServerFile), zept::test::read_file(zept::test::source_dir() +
                                                  "/platform/defaults/var/config/http_server_conf_1"));
}

using SendInterfaces = AccessRoot;

// A get is not read-only here: a key that is missing from api.conf is written with its default
// before the answer is given.
TEST_F(SendInterfaces, MissingKeysGetTheirDefaults) {
  write_unit(kApiConfFile, "spanned-sms=3\n");
  EXPECT_EQ(send("get api tcp-port port"), "2040");
  EXPECT_EQ(send("get api api-port port"), "81");
  EXPECT_EQ(send("get api tcp-port status"), "");
  // The new keys stand after the existing line in the order they were asked for. The status is
  // stored as "disable" but answered as an empty text. There is no api-status line yet, because it
  // has not been queried.
  EXPECT_EQ(read_unit(kApiConfFile), "spanned-sms=3\ntcp-port=2040\napi-port=81\ntcp-status=disable\n");
  EXPECT_EQ(send("get api api-port status"), "");
  EXPECT_EQ(key_of(kApiConfFile, "api-status"), "disable");
}

// A refused port leaves a mark file, and the status command that follows is answered SUCCESS
// without being carried out. Only the one after that takes effect.
TEST_F(SendInterfaces, RefusedPortKeepsTheInterfaceAsItWas) {
  // The test relies on these two defaults: port 23 must belong to telnet for the refusal, and the
  // interface must be enabled for the ignored "disable" to be visible.
  ASSERT_EQ(key_of(kAdminAccessPortsFile, "telnet-port"), "23");
  ASSERT_EQ(key_of(kApiConfFile, "api-status"), "enable");
  // The page sends the port, then the status.
  EXPECT_EQ(send("set api api-port port 23"), "ERROR:Port already in use for admin access (Telnet/Dialout)");
  EXPECT_TRUE(unit_exists(kAdminAccessErrorMark));
  EXPECT_EQ(key_of(kApiConfFile, "api-port"), "81");
  EXPECT_EQ(send("set api api-port status disable"), "SUCCESS");
  // Still enabled despite the SUCCESS above, and no tool was started.
  EXPECT_EQ(key_of(kApiConfFile, "api-status"), "enable");
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});
  // The next status command works again, and restarts the web server once.
  EXPECT_EQ(send("set api api-port status disable"), "SUCCESS");
  EXPECT_EQ(key_of(kApiConfFile, "api-status"), "disable");
  EXPECT_EQ(key_of(kApiConfFile, "boa-status"), "reboot");
  EXPECT_TRUE(tool_called("/sbin/boa_restart 80 80"));
  EXPECT_EQ(send("set api api-port status enable"), "SUCCESS");
  // An exact comparison of the whole log: enabling again adds no second restart to the one that
  // followed the disable.
  EXPECT_EQ(tool_calls(), std::vector<std::string>{"/sbin/boa_restart 80 80"});
  // Only what was done is recorded.
  EXPECT_EQ(read_unit(kBuildrunFile), "set api api-port status enable\n");
}

// The two port columns hold the state after each row, and the rows build on each other: once 02041
// is accepted, the later rows expect 2041 for tcp-port. The last column says whether the command
// leaves the error mark. Asking for the port the interface already has succeeds, yet leaves the
// mark and no buildrun line.
TEST_F(SendInterfaces, PortConflicts) {
  struct Case {
    const char* command;
    const char* reply;
    const char* tcp_port_after;
    const char* api_port_after;
    bool marker;
  } cases[] = {
      {"set api tcp-port port 80", "ERROR:Port already in use for admin access (HTTP/Telnet/Dialout)", "2040",
       "81", true},
      {"set api tcp-port port 2001", "ERROR:Port already in use for admin access (HTTP/Telnet/Dialout)",
       "2040", "81", true},
      {"set api tcp-port port 81", "ERROR:Port already in use by Send API", "2040", "81", true},
      {"set api api-port port 2040", "ERROR:Port already in use by Send API", "2040", "81", true},
      {"set api tcp-port port 2040", "SUCCESS", "2040", "81", true},  // its own already
      {"set api tcp-port port 02041", "SUCCESS", "2041", "81", false},
      // The HTTP interface may share the web server's port.
      {"set api api-port port 80", "SUCCESS", "2041", "80", false},
      {"set api api-port port 0", "ERROR:Invalid port number", "2041", "80", true},
      {"set api api-port port 8o", "ERROR:Invalid port number", "2041", "80", true},
  };
  for (const Case& c : cases) {
    // The mark is cleared before each command, so finding it afterwards means that this command
    // made it.
    std::filesystem::remove(host(kAdminAccessErrorMark));
    EXPECT_EQ(send(c.command), c.reply) << c.command;
    EXPECT_EQ(key_of(kApiConfFile, "tcp-port"), c.tcp_port_after) << c.command;
    EXPECT_EQ(key_of(kApiConfFile, "api-port"), c.api_port_after) << c.command;
    EXPECT_EQ(unit_exists(kAdminAccessErrorMark), c.marker) << c.command;
  }
  // The record keeps the port as it was typed, 02041, while api.conf holds the number 2041.
  EXPECT_EQ(read_unit(kBuildrunFile), "set api tcp-port port 02041\nset api api-port port 80\n");

  // Each missing file has its own error text. The first file is put back with one line before the
  // second is removed, so only one is absent at a time.
  std::filesystem::remove(host(kAdminAccessPortsFile));
  EXPECT_EQ(send("set api tcp-port port 3000"), "ERROR:/var/config/admin_access_ports - File not present");
  write_unit(kAdminAccessPortsFile, "telnet-port=23\n");
  std::filesystem::remove(host(kApiConfFile));
  EXPECT_EQ(send("set api tcp-port port 3000"), "ERROR:/var/config/api.conf - File not present");
}

TEST_F(SendInterfaces, RestartTakesOnlyAPortFromTheFile) {
  // The port value carries a shell command that would create the canary file if it ever reached a
  // shell.
  write_unit(kAdminAccessPortsFile, "http-port=80;touch " + host(kCanary) + "\n");
  EXPECT_EQ(send("set api tcp-port status disable"), "SUCCESS");
  EXPECT_EQ(key_of(kApiConfFile, "tcp-status"), "disable");
  // The status is changed but boa-status is not written, so a port that is not a plain number
  // leads to no restart request.
  EXPECT_EQ(key_of(kApiConfFile, "boa-status"), "<missing>");
  write_unit(kAdminAccessPortsFile, "telnet-port=23\n");
  EXPECT_EQ(send("set api tcp-port status enable"), "SUCCESS");
  // Without an http-port line the restart is called with 80, so a missing key falls back to a
  // default where a malformed one does not.
  EXPECT_TRUE(tool_called("/sbin/boa_restart 80 80"));
  EXPECT_FALSE(unit_exists(kCanary));
  EXPECT_EQ(send("set api tcp-port status on"), "ERROR");
  EXPECT_EQ(send("set api tcp-port status"), "ERROR");
  EXPECT_EQ(send("get api tcp-port status x"), "ERROR");
}

// A line is found by its whole first word and replaced where it stands. When there is none, master
// goes to the top and a slave to the end. A missing final newline is added first, so "master
// enable" and the new slave line do not run together.
TEST(LbConfFile, LinesByFirstWord) {
  struct Case {
    const char* text;
    const char* name;
    const char* line;
    const char* after;
  } cases[] = {
      {"master disable\n", "master", "master enable", "master enable\n"},
      {"slave1 enable u p 10.0.0.1 2040\n", "master", "master enable",
       "master enable\nslave1 enable u p 10.0.0.1 2040\n"},
      {"", "slave2", "slave2 enable u p 10.0.0.2 2040", "slave2 enable u p 10.0.0.2 2040\n"},
      {"master enable", "slave1", "slave1 disable u p 10.0.0.1 2040",
       "master enable\nslave1 disable u p 10.0.0.1 2040\n"},
      // slave1 is not slave10; a second line of the same slave goes.
      {"master enable\nslave10 x\nslave1 a\nslave2 b\nslave1 c\n", "slave1", "slave1 new",
       "master enable\nslave10 x\nslave1 new\nslave2 b\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_lb_line(c.text, c.name, c.line), c.after) << c.text;

  EXPECT_TRUE(lb_master_enabled("master enable\n"));
  // Both words must match in full: "enabled" is not "enable", and "masters" in the next check is
  // not "master".
  EXPECT_FALSE(lb_master_enabled("master enabled\n"));
  EXPECT_FALSE(lb_master_enabled("slave1 enable\nmasters enable\n"));
  EXPECT_EQ(lb_slave_password("master enable\nslave2 enable u secret 10.0.0.2 2040\n", "slave2"), "secret");
  // A full slave line has six words with the password in fourth place. This one has five, so the
  // fourth word would be the address, and no password is returned.
  EXPECT_EQ(lb_slave_password("slave2 enable u 10.0.0.2 2040\n", "slave2"), std::nullopt);
  EXPECT_EQ(lb_slave_password("slave2 enable u secret 10.0.0.2 2040\n", "slave1"), std::nullopt);
}

// A load balancer stand-in that notes its start and the signals it gets.
class LoadBalancer : public AccessRoot {
 protected:
  void SetUp() override {
    AccessRoot::SetUp();
    // The program's path is removed before writing, so the script becomes a new file instead of
    // being written through a link that may stand there.
    std::string program = host(kLbProgram);
    std::filesystem::remove(program);
    // The traps are set before "start" is logged, so a test that has seen "start" can signal the
    // process without USR1 ending it. The sleep runs in the background because a shell handles a
    // trap only after a foreground command ends, while wait returns as soon as a signal comes.
    zept::test::write_file(program,
                           "#!/bin/sh\n"
                           "log=\"$ZEPT_ROOT/var/log/spreader.log\"\n"
                           "trap 'echo reload >>\"$log\"' USR1\n"
                           "trap 'echo stop >>\"$log\"; exit 0' TERM\n"
                           "echo start >>\"$log\"\n"
                           "while :; do sleep 1 & wait $!; done\n");
    chmod(program.c_str(), 0755);
  }
  // The script loops until it is stopped, so a test that leaves the balancer enabled would leave
  // its process behind. SIGKILL cannot be caught by the traps.
  void TearDown() override {
    for (pid_t pid : unit_processes_named("spreader")) kill(pid, SIGKILL);
  }
  // Compares the whole log, so an unexpected extra event fails as well as a missing one. The file
  // is checked for first, since it exists only once the script has started.
  static bool events_are(const std::string& events) {
    return zept::test::wait_until([&] { return unit_exists(kEvents) && read_unit(kEvents) == events; });
  }
  // Must name the same file as the log variable in the script.
  static inline const char* kEvents = "/var/log/spreader.log";
};

TEST_F(LoadBalancer, MasterStartsReloadsAndStops) {
  EXPECT_EQ(send("get lb-conf-get master"), "");
  EXPECT_EQ(send("set lb-conf-set master enable"), "success");
  EXPECT_EQ(read_unit(kLbConfFile), "master enable\n");
  EXPECT_EQ(read_unit(kLbChangeFile), "master enable\n");
  EXPECT_EQ(send("get lb-conf-get master"), "checked");
  // As a page asks, with its own arguments after the command.
  EXPECT_EQ(send("get lb-conf-get master 2985 3"), "checked");
  ASSERT_TRUE(events_are("start\n"));
  EXPECT_EQ(unit_processes_named("spreader").size(), 1u);

  // Enabling while it already runs sends a reload to the running process and does not start a
  // second one.
  EXPECT_EQ(send("set lb-conf-set master enable"), "success");
  ASSERT_TRUE(events_are("start\nreload\n"));
  EXPECT_EQ(send("set lb-conf-set master disable"), "success");
  ASSERT_TRUE(events_are("start\nreload\nstop\n"));
  // Waited for separately, because the script logs "stop" before it exits.
  EXPECT_TRUE(zept::test::wait_until([] { return unit_processes_named("spreader").empty(); }));
  EXPECT_EQ(read_unit(kLbConfFile), "master disable\n");
  // One line for the three master commands: the last one replaces those before it.
  EXPECT_EQ(read_unit(kBuildrunFile), "set lb-conf-set master disable\n");
}

TEST_F(LoadBalancer, OneBuildrunLinePerSlaveWithoutItsPassword) {
  ASSERT_EQ(send("set lb-conf-set master enable"), "success");
  // Each change is followed by a wait for its event. Signals of the same kind do not queue, so two
  // quick changes could arrive as a single reload and the count would be short.
  ASSERT_TRUE(events_are("start\n"));
  EXPECT_EQ(send("set lb-conf-set slave1 enable alice pw1 10.0.0.11 2040"), "success");
  // The change file holds only the line of the latest command, with the real password, unlike the
  // buildrun file.
  EXPECT_EQ(read_unit(kLbChangeFile), "slave1 enable alice pw1 10.0.0.11 2040\n");
  ASSERT_TRUE(events_are("start\nreload\n"));
  EXPECT_EQ(send("set lb-conf-set slave2 enable bob pw2 10.0.0.12 2040"), "success");
  ASSERT_TRUE(events_are("start\nreload\nreload\n"));
  // Saved from the page without a new password: the stored one stays.
  EXPECT_EQ(send("set lb-conf-set slave2 disable bob NULL 10.0.0.22 2041"), "success");
  EXPECT_EQ(read_unit(kLbChangeFile), "slave2 disable bob pw2 10.0.0.22 2041\n");
  ASSERT_TRUE(events_are("start\nreload\nreload\nreload\n"));

  EXPECT_EQ(read_unit(kLbConfFile),
            "master enable\nslave1 enable alice pw1 10.0.0.11 2040\nslave2 disable bob pw2 10.0.0.22 2041\n");
  EXPECT_EQ(read_unit(kBuildrunFile),
            "set lb-conf-set master enable\nset lb-conf-set slave1 enable alice NULL 10.0.0.11 2040\n"
            "set lb-conf-set slave2 disable bob NULL 10.0.0.22 2041\n");
  struct stat info {};
  ASSERT_EQ(stat(host(kLbChangeFile).c_str(), &info), 0);
  // Masks the group and other bits: the file contains a password, so only its owner may have
  // access.
  EXPECT_EQ(info.st_mode & 077, 0u);

  // A new slave saved without a password keeps the word itself.
  EXPECT_EQ(send("set lb-conf-set slave3 enable carol NULL 10.0.0.13 2040"), "success");
  ASSERT_TRUE(events_are("start\nreload\nreload\nreload\nreload\n"));
  EXPECT_NE(read_unit(kLbConfFile).find("slave3 enable carol NULL 10.0.0.13 2040\n"), std::string::npos);
}

TEST_F(LoadBalancer, RefusalsChangeNothing) {
  std::string long_name(64, 'u');
  // Each command has one fault: a slave number outside the known ones, an address part of 256,
  // port 0, a missing or extra word, a 64-character user name, or a verb that does not fit.
  for (const std::string& command : std::vector<std::string>{
           "set lb-conf-set master on", "set lb-conf-set master", "set lb-conf-set master enable now",
        "set lb-conf-set slave5 enable u p 10.0.0.5 2040", "set lb-conf-set slave enable u p 10.0.0.5 2040",
        "set lb-conf-set slave1 enable u p 10.0.0.256 2040", "set lb-conf-set slave1 enable u p 10.0.0.1 0",
        "set lb-conf-set slave1 on u p 10.0.0.1 2040", "set lb-conf-set slave1 enable u p 10.0.0.1",
        "set lb-conf-set slave1 enable " + long_name + " p 10.0.0.1 2040",
        "set lb-conf-set slave1 enable u p 10.0.0.1;reboot 2040", "edit lb-conf-set master enable",
        "get lb-conf-get slave1"}) {
    EXPECT_EQ(send(command), "ERROR") << command;
  }
  // The unit's initial content, so none of the refused commands rewrote it.
  EXPECT_EQ(read_unit(kLbConfFile), "master disable\n");
  EXPECT_FALSE(unit_exists(kLbChangeFile));
  EXPECT_EQ(read_unit(kBuildrunFile), "");
  EXPECT_FALSE(unit_exists(kEvents));

  std::filesystem::remove(host(kLbConfFile));
  // The lower-case "error" is the answer to a valid command whose configuration file is missing,
  // while a refused command gets "ERROR".
  EXPECT_EQ(send("get lb-conf-get master"), "error");
  EXPECT_EQ(send("set lb-conf-set master enable"), "error");
  EXPECT_EQ(send("set lb-conf-set slave1 enable u p 10.0.0.1 2040"), "error");
  // Without the configuration file, "master enable" does not start the balancer either.
  EXPECT_FALSE(unit_exists(kEvents));
}

TEST_F(LoadBalancer, InjectedWordsRunNothing) {
  for (const std::string& word : kInjections) {
    std::string bad = injected(word);
    // (The user name and password go to lb_conf only, never to a shell.)
    for (size_t position : {2, 3, 6, 7}) {
      // Built anew for each position, so only one word is bad at a time. The handler is called
      // directly with a word list, so a bad word arrives whole instead of being split on its
      // blanks.
      CommandWords words{"set", "lb-conf-set", "slave1", "enable", "u", "p", "10.0.0.1", "2040"};
      words[position] = bad;
      EXPECT_EQ(call(lb_set_handler, words), "ERROR") << word << " at " << position;
    }
    EXPECT_EQ(call(lb_set_handler, CommandWords{"set", "lb-conf-set", "master", bad}), "ERROR") << word;
    EXPECT_EQ(call(api_config_tcp, CommandWords{"set", "api", "tcp-port", "status", bad}), "ERROR") << word;
  }
  EXPECT_FALSE(unit_exists(kCanary));
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zept::cfgd::test
