// cfgd's whole-unit actions: saving (with msgcore writing its address book
// first), rebooting, the two factory resets, the versions, and the network
// tools with the words they may be given.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "cfgd_sms_test_root.h"
#include "maintenance_handlers.h"
#include "sms_modem_handlers.h"

namespace zept::cfgd::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

const std::string kApiConf = "/var/config/api.conf";
const std::string kModem1 = "/var/config/mdm0_initstrings";
const std::string kBuildrun = "/var/config/buildrun";
const std::string kSaveFlag = "/var/run/save_flag_file";

class CfgdMaintenance : public CfgdHandlerTest {
 protected:
  // The reboot starts in the background; waits until it was called.
  Calls calls_after_reboot() {
    // The emptiness check must come first, since back() on an empty list is undefined. The reboot
    // has to be the last call, so whatever a command runs before it is already in the returned
    // list. On a timeout the calls seen so far are printed.
    EXPECT_TRUE(zept::test::wait_until([] {
      Calls calls = tool_calls();
      return !calls.empty() && calls.back() == "/sbin/tools.sh reboot";
    })) << testing::PrintToString(tool_calls());
    return tool_calls();
  }
};

// A stand-in for msgcore: a process of that name which, on SIGUSR1, notes
// the flag file's content and removes it (or, when deaf, only notes it).
class FakeMsgcore {
 public:
  // The unit the process belongs to is given only by ZEPT_ROOT in its environment, and the log
  // path is passed as $1. The ready file is written after the trap is set, and the constructor
  // waits for it, so a signal sent after construction is caught and does not end the process.
  FakeMsgcore(const std::string& unit_root, bool removes_flag) {
    const std::string script = dir_ / "msgcore";
    zept::test::write_file(script,
                           "#!/bin/sh\n"
                           "flag=\"$ZEPT_ROOT/var/run/save_flag_file\"\n"
                           "trap 'echo \"signalled $(cat \"$flag\" 2>/dev/null)\" >>\"$1\"" +
                               std::string(removes_flag ? "; rm -f \"$flag\"" : "") +
                               "' USR1\n"
                               "echo ready >\"$1.ready\"\n"
                               "while :; do sleep 0.02; done\n");
    fs::permissions(script, fs::perms::owner_all);
    process_ = zept::test::Process({script, log_}, {{"ZEPT_ROOT", unit_root}});
    EXPECT_TRUE(zept::test::wait_until([&] { return zept::test::path_exists(log_ + ".ready"); }));
  }
  pid_t pid() const { return process_.pid(); }
  std::string log() const { return zept::test::path_exists(log_) ? zept::test::read_file(log_) : ""; }

 private:
  // The order of the members matters: log_ is built from dir_, and process_, declared last, is
  // destroyed first, before the directory that its script and log live in.
  zept::test::TempDir dir_;
  std::string log_ = dir_ / "signals";
  zept::test::Process process_;
};

TEST_F(CfgdMaintenance, SaveWaitsForMsgcoreToWriteItsAddressBook) {
  FakeMsgcore ours(zept::test::process_root(), true);
  FakeMsgcore other_units("/var/tmp/another-unit", true);
  EXPECT_EQ(command("set system save now"), "SUCCESS");
  // The trap prints what the flag file held when the signal came, so the flag must contain the
  // process id of the msgcore being signalled and must be written before the signal is sent.
  EXPECT_EQ(ours.log(), "signalled " + std::to_string(ours.pid()) + "\n");
  EXPECT_FALSE(unit_exists(kSaveFlag));
  // The trailing blank is part of the logged line of a tool that was called without arguments.
  EXPECT_EQ(tool_calls(), Calls{"/sbin/save "});
  // Another unit's msgcore on the same host is never signalled.
  EXPECT_FALSE(zept::test::wait_until([&] { return !other_units.log().empty(); }, 300ms));
}

TEST_F(CfgdMaintenance, SaveGoesOnWhenMsgcoreNeverAnswers) {
  // Created before the command, so that the message logged during the save has a listener.
  zept::test::LogSink log(host("/dev/log"));
  FakeMsgcore deaf(zept::test::process_root(), false);
  EXPECT_EQ(command("set system save now"), "SUCCESS");
  EXPECT_NE(deaf.log().find("signalled"), std::string::npos);
  // The deaf process never removes the flag, so the save itself has to clear it before it goes on.
  EXPECT_FALSE(unit_exists(kSaveFlag));
  EXPECT_EQ(tool_calls(), Calls{"/sbin/save "});
  EXPECT_TRUE(log.wait_for("did not write its address book"));
}

TEST_F(CfgdMaintenance, SaveWithoutMsgcoreDoesNotWait) {
  EXPECT_EQ(command("set system save now"), "SUCCESS");
  // No flag may stay behind when there is no process that could answer it.
  EXPECT_FALSE(unit_exists(kSaveFlag));
  EXPECT_EQ(tool_calls(), Calls{"/sbin/save "});
}

// The limit is inclusive: a logo of exactly 30720 bytes survives the save, and one byte more gets
// it deleted. The save succeeds in both cases.
TEST_F(CfgdMaintenance, SaveDropsALogoOver30720Bytes) {
  for (size_t size : {size_t{30720}, size_t{30721}}) {
    write_unit("/var/config/top.jpg", std::string(size, 'j'));
    EXPECT_EQ(command("set system save now"), "SUCCESS");
    EXPECT_EQ(unit_exists("/var/config/top.jpg"), size == 30720) << size;
  }
}

TEST_F(CfgdMaintenance, RebootAndSaveReboot) {
  write_unit("/var/xscale/Images/arrow.png", "png");
  EXPECT_EQ(command("set system reboot now"), "SUCCESS");
  EXPECT_EQ(calls_after_reboot(), Calls{"/sbin/tools.sh reboot"});
  // The reboot command also clears the uploaded picture, as save-reboot does below.
  EXPECT_FALSE(unit_exists("/var/xscale/Images/arrow.png"));

  // The log is removed so the second comparison sees only the calls of save-reboot, and the
  // picture is written again because the first reboot deleted it.
  fs::remove(host("/var/log/standins.log"));
  write_unit("/var/xscale/Images/arrow.png", "png");
  EXPECT_EQ(command("set system save-reboot now"), "SUCCESS");
  EXPECT_EQ(calls_after_reboot(), (Calls{"/sbin/save ", "/sbin/tools.sh reboot"}));
  EXPECT_FALSE(unit_exists("/var/xscale/Images/arrow.png"));
}

TEST_F(CfgdMaintenance, FactoryDefaultsKeepTheCharacterSetDefault) {
  const std::string ext_lines = "set sms-settings ext-ascii status enable\nset sms-settings ext-ascii asdefault enable\n";
  const std::string unicode_lines = "set sms-settings unicode status enable\nset sms-settings unicode asdefault enable\n";
  // The asdefault marks in api.conf decide the outcome. With extended ASCII marked, its status
  // becomes enable, initstringy gets the GSM string, and two lines are appended to buildrun. With
  // no mark, both statuses stay disable and nothing is appended.
  struct Case {
    const char* name;
    const char* defaults;  // the two asdefault lines of api.conf
    bool buildrun_missing;
    std::string added_lines;
    const char* ext_status;
    const char* unicode_status;
    const char* initstringy;
  } cases[] = {
      {"extended ASCII", "extascii-asdefault=enable\nunicode-asdefault=disable\n", false, ext_lines, "enable",
       "disable", "AT+CSCS=\"GSM\""},
      {"Unicode", "extascii-asdefault=disable\nunicode-asdefault=enable\n", false, unicode_lines, "disable",
       "enable", "AT+CSCS=\"HEX\""},
      {"both marked: extended ASCII wins", "extascii-asdefault=enable\nunicode-asdefault=enable\n", false,
       ext_lines, "enable", "disable", "AT+CSCS=\"GSM\""},
      {"none", "extascii-asdefault=disable\nunicode-asdefault=disable\n", false, "", "disable", "disable", ""},
      {"no buildrun left", "extascii-asdefault=enable\n", true, ext_lines, "enable", "disable",
       "AT+CSCS=\"GSM\""},
  };
  // The second line says the opposite of what a reset may add. It is kept, and the new lines come
  // after it.
  const std::string earlier = "set http port 8080\nset sms-settings ext-ascii status disable\n";
  for (const Case& c : cases) {
    fs::remove(host("/var/log/standins.log"));
    // Both statuses start as disable in each case, so an "enable" found afterwards was set by the
    // reset and is not left from the case before.
    write_unit(kApiConf, std::string("extendedAscii-status=disable\nunicode-status=disable\n") + c.defaults);
    write_unit(kModem1, "initstringx=\ninitstringy=\nfast_pacing=disable\n");
    if (c.buildrun_missing)
      fs::remove(host(kBuildrun));
    else
      write_unit(kBuildrun, earlier);
    write_unit("/var/xscale/Images/arrow.png", "png");

    EXPECT_EQ(command("set system factory-defaults now"), "SUCCESS") << c.name;
    // This reset runs save_config, while factory-all below runs save.
    EXPECT_EQ(calls_after_reboot(), (Calls{"/sbin/defaults_untar ", "/sbin/save_config ", "/sbin/tools.sh reboot"}))
        << c.name;
    EXPECT_FALSE(unit_exists("/var/xscale/Images/arrow.png")) << c.name;
    // With no buildrun file the expected content is just the added lines, so the reset has to
    // create it.
    EXPECT_EQ(read_unit(kBuildrun), (c.buildrun_missing ? "" : earlier) + c.added_lines) << c.name;
    EXPECT_EQ(key(kApiConf, "extendedAscii-status"), c.ext_status) << c.name;
    EXPECT_EQ(key(kApiConf, "unicode-status"), c.unicode_status) << c.name;
    EXPECT_EQ(key(kModem1, "initstringy"), c.initstringy) << c.name;
    // A key that has nothing to do with the character set must come through unchanged.
    EXPECT_EQ(key(kModem1, "fast_pacing"), "disable") << c.name;
  }
}

TEST_F(CfgdMaintenance, FactoryAllForgetsMessagesAndAddressBook) {
  for (const char* file : {"/var/Inbox/Inbox.db", "/var/Inbox/Undelivered.db", "/var/Outbox/Outbox.db",
                           "/var/AddressBook/contacts", "/var/AddressBook/.keep"}) {
    write_unit(file, "x");
  }
  // A directory and a dot file are added to show the limits of the deletion: the shell's * does
  // not match names that begin with a dot, and rm without -r leaves directories.
  fs::create_directories(host("/var/AddressBook/groups"));
  EXPECT_EQ(command("set system factory-all now"), "SUCCESS");
  EXPECT_EQ(calls_after_reboot(), (Calls{"/sbin/defaults_untar ", "/sbin/save ", "/sbin/tools.sh reboot"}));
  for (const char* gone : {"/var/Inbox/Inbox.db", "/var/Inbox/Undelivered.db", "/var/Outbox/Outbox.db",
                           "/var/AddressBook/contacts"}) {
    EXPECT_FALSE(unit_exists(gone)) << gone;
  }
  // As "rm -f dir/*" leaves them.
  EXPECT_TRUE(unit_exists("/var/AddressBook/.keep"));
  EXPECT_TRUE(unit_exists("/var/AddressBook/groups"));
}

// Other verbs are answered SUCCESS too, so the reply alone does not show whether an action ran.
// The tool log and the picture do.
TEST_F(CfgdMaintenance, ActionsRunOnlyForSet) {
  write_unit("/var/xscale/Images/arrow.png", "png");
  for (const char* action : {"save-reboot", "save", "reboot", "factory-defaults", "factory-all"}) {
    for (const char* verb : {"get", "edit", "del"}) {
      std::string text = std::string(verb) + " system " + action + " now";
      EXPECT_EQ(command(text), "SUCCESS") << text;
    }
  }
  // A reboot starts in the background, so an immediate look at the log could miss it. The wait is
  // expected to run out.
  EXPECT_FALSE(zept::test::wait_until([] { return !tool_calls().empty(); }, 300ms));
  EXPECT_TRUE(unit_exists("/var/xscale/Images/arrow.png"));
}

// The label must stand at the start of a line and in this case. One character after it is skipped,
// then any blanks, and the value ends at the next blank or tab: "Version :3.0" loses its 3 and
// gives ".0", while "Version :  4.2" followed by a tab gives "4.2".
TEST_F(CfgdMaintenance, Versions) {
  struct Case {
    const char* version_file;  // nullptr: none
    const char* reply;
  } cases[] = {
      {"Product : SMS Gateway\nVersion : 2.1.0 (build 214)\n", "2.1.0"},
      {"Version :3.0\n", ".0"},  // the character after the label is skipped, whatever it is
      {"Version :  4.2\tbeta\n", "4.2"},
      {"Build Version : 9\nVersion : 5.5\n", "5.5"},
      {"version : 1.0\n", ""},
      {"Version :", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    fs::remove(host("/var/config/version"));
    if (c.version_file) write_unit("/var/config/version", c.version_file);
    EXPECT_EQ(command("get version"), c.reply) << (c.version_file ? c.version_file : "no file");
  }
  write_unit("/var/config/version", "Version : 2.1.0\n");
  // The file is readable here, so the empty reply comes from the verb.
  EXPECT_EQ(command("set version x"), "");

  write_unit("/etc/version", "firmware 2.1.0 debug\nsecond line\n");
  // The text of /etc/version is given only while debugversion.conf exists, and an empty file is
  // enough. The reply is the first line with its newline.
  EXPECT_EQ(command("get debugversion"), "");
  write_unit("/var/config/debugversion.conf", "");
  EXPECT_EQ(command("get debugversion"), "firmware 2.1.0 debug\n");
}

// The number of words must be exact and the numbers lie between 0 and 65535: 65535 is passed on
// and 65536 is refused. A host may not begin with a dash, since the tool would take it for an
// option.
TEST_F(CfgdMaintenance, PingAndTracerouteTakeCheckedWords) {
  struct Case {
    const char* command;
    const char* reply;
    const char* call;  // nullptr: nothing runs
  } cases[] = {
      {"set ping 192.168.1.1 4 56 2", "SUCCESS", "/sbin/tools.sh ping 192.168.1.1 4 56 2"},
      {"set ping gateway.example.com 1 0 65535", "SUCCESS", "/sbin/tools.sh ping gateway.example.com 1 0 65535"},
      {"set traceroute 10.0.0.1", "SUCCESS", "/sbin/tools.sh traceroute 10.0.0.1"},
      {"set ping 192.168.1.1 4 56", "ERROR", nullptr},
      {"set ping 192.168.1.1 4 56 2 9", "ERROR", nullptr},
      {"get ping 192.168.1.1 4 56 2", "ERROR", nullptr},
      {"set ping -f 4 56 2", "ERROR", nullptr},  // an option, not a host
      {"set ping 192.168.1.1 -4 56 2", "ERROR", nullptr},
      {"set ping 192.168.1.1 4 65536 2", "ERROR", nullptr},
      {"set ping 192.168.1.1 four 56 2", "ERROR", nullptr},
      {"set traceroute", "ERROR", nullptr},
      {"get traceroute 10.0.0.1", "ERROR", nullptr},
      {"set traceroute --help", "ERROR", nullptr},
  };
  for (const Case& c : cases) {
    fs::remove(host("/var/log/standins.log"));
    EXPECT_EQ(command(c.command), c.reply) << c.command;
    // Compares the whole log, so an accepted command must run its tool exactly once and with the
    // words unchanged.
    EXPECT_EQ(tool_calls(), c.call ? Calls{c.call} : Calls{}) << c.command;
  }
}

TEST_F(CfgdMaintenance, HostileWordsRunNothing) {
  const std::string canary = host("/canary");
  // A shell expands ${IFS} to white space, so the command needs no blank of its own and still
  // forms a single word. If any form were run by a shell, the canary file would appear.
  const std::string touch = "touch${IFS}" + canary;
  const std::vector<std::string> hostile = {
      ";" + touch, "|" + touch, "`" + touch + "`", "$(" + touch + ")", "&&" + touch,
      "x'||" + touch + "||'", "\"$(" + touch + ")\"", "a\nb",
  };
  // Each value position of the commands that hand words to a tool.
  const std::vector<std::vector<std::string>> forms = {
      {"set", "ping", "10.0.0.1", "4", "56", "2"},
      {"set", "traceroute", "10.0.0.1"},
  };
  for (const auto& form : forms) {
    // Starts at 2, past the verb and the command name, and puts each bad word in one position at a
    // time on a new copy of the form.
    for (size_t position = 2; position < form.size(); ++position) {
      for (const std::string& bad : hostile) {
        CommandWords words = form;
        words[position] = bad;
        // The handlers are called directly, so even the word with a line break inside reaches them
        // as one word.
        std::string reply = form[1] == "ping" ? ping_handler(words, context_) : traceroute_handler(words, context_);
        EXPECT_EQ(reply, "ERROR") << bad;
      }
    }
  }
  // The timer's value reaches no shell: it is only written.
  EXPECT_EQ(reregister_timeout_handler({"set", "reregister_timeout", "$(" + touch + ")"}, context_), "SUCCESS");
  EXPECT_FALSE(zept::test::wait_until([&] { return fs::exists(canary); }, 300ms));
  // The one tool that may run is auto_reregister, and the line shows no argument after its name,
  // so the value is not handed to it.
  for (const std::string& call : tool_calls()) EXPECT_EQ(call, "/sbin/auto_reregister ");
}

// The reply depends only on whether the file exists, not on its content or on the verb: 1 without
// it, 0 with it.
TEST_F(CfgdMaintenance, UpgradeStatus) {
  EXPECT_EQ(command("get upgrade_stat"), "1");
  write_unit("/var/run/init_address_book_upgrade", "");
  EXPECT_EQ(command("get upgrade_stat"), "0");
  EXPECT_EQ(command("set upgrade_stat x"), "0");
}

}  // namespace
}  // namespace zept::cfgd::test
