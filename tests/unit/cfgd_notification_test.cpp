// cfgd's notification e-mail, logging and timer handlers in a unit root made
// by mkroot, through the unit's grammar.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cfgd_access_root.h"
#include "cli_common_api.h"
#include "notification_handlers.h"
#include "unit_processes.h"

namespace zept::cfgd::test {
namespace {

using Notification = AccessRoot;

// Tells a key that is present but empty ("") from one that cannot be read ("<missing>"). The tests
// need the difference: clearing a setting is expected to leave its key in the file with an empty
// value.
std::string key_of(const char* file, const std::string& key) {
  std::string value;
  return cli_get_key_value(file, key, value) == 1 ? value : "<missing>";
}

// Calls of a tool started in the background, waited for.
bool tool_called(const std::string& call) {
  // The log is read afresh on each poll, and its existence is checked first because it may not be
  // there before a tool has written to it. The added newline ties the match to the end of a logged
  // line, so waiting for "/sbin/syslogd -n" is not satisfied by a call with more arguments after
  // "-n".
  return zept::test::wait_until([&] {
    return unit_exists(kToolLog) && read_unit(kToolLog).find(call + "\n") != std::string::npos;
  });
}

TEST_F(Notification, AtMostThreeRecipients) {
  // The steps build on each other. The first three fill the list, so the fourth address is
  // refused; deleting noc makes room and the same command then succeeds. Deleting an address that
  // is not listed still answers SUCCESS.
  struct Step {
    const char* command;
    const char* reply;
  } steps[] = {
      {"set email to ops@example.com", "SUCCESS"},
      {"set email to noc@example.com", "SUCCESS"},
      {"set email to admin@mail.example.com", "SUCCESS"},
      {"set email to fourth@example.com", "ERROR: More than 3 email addresses is not allowed"},
      // Already there: nothing to add, so not refused either.
      {"set email to noc@example.com", "SUCCESS"},
      {"del email to noc@example.com", "SUCCESS"},
      {"set email to fourth@example.com", "SUCCESS"},
      {"del email to never@example.com", "SUCCESS"},
      {"set email to not-an-address", "ERROR"},
      {"set email to a;reboot@example.com", "ERROR"},
  };
  for (const Step& step : steps) EXPECT_EQ(send(step.command), step.reply) << step.command;
  // Addresses stand one per line in the order they were added, and the late fourth one goes to the
  // end rather than into the place noc left.
  EXPECT_EQ(read_unit(kRecipientsFile), "ops@example.com\nadmin@mail.example.com\nfourth@example.com\n");
  // Buildrun holds what is needed to rebuild the state, not a history: deleting noc takes its
  // "set" line away, and neither the "del" commands nor the refused ones leave a line.
  EXPECT_EQ(read_unit(kBuildrunFile),
            "set email to ops@example.com\nset email to admin@mail.example.com\nset email to fourth@example.com\n");

  // Without the recipients file a deletion is an error, while an addition creates the file. This
  // differs from deleting an unknown address from a file that exists, which answered SUCCESS
  // above.
  std::filesystem::remove(host(kRecipientsFile));
  EXPECT_EQ(send("del email to ops@example.com"), "ERROR");
  EXPECT_EQ(send("set email to ops@example.com"), "SUCCESS");
  EXPECT_EQ(read_unit(kRecipientsFile), "ops@example.com\n");
}

TEST_F(Notification, SenderAndMailServer) {
  EXPECT_EQ(send("get email from"), "");
  EXPECT_EQ(send("set email from unit7@example.com"), "SUCCESS");
  EXPECT_EQ(read_unit(kFromAddressFile), "unit7@example.com\n");
  EXPECT_EQ(send("get email from"), "unit7@example.com");

  EXPECT_EQ(send("set email smtp mail.example.com 587"), "SUCCESS");
  EXPECT_EQ(send("get email smtp host"), "mail.example.com");
  EXPECT_EQ(send("get email smtp port"), "587");
  // 65536 is one past the largest port number, 65535, so it checks the upper edge of the range.
  EXPECT_EQ(send("set email smtp mail.example.com 65536"), "ERROR");
  EXPECT_EQ(send("set email smtp mail;reboot 25"), "ERROR");
  // Both refused commands carried another port, so 587 here shows that neither of them wrote part
  // of its values.
  EXPECT_EQ(send("get email smtp port"), "587");

  // An empty reply means the switch is off and "checked" means it is on; before the first "set" it
  // reads as off.
  EXPECT_EQ(send("get email smtp-auth status"), "");
  EXPECT_EQ(send("set email smtp-auth enable mailer s3cret!"), "SUCCESS");
  EXPECT_EQ(send("get email smtp-auth status"), "checked");
  EXPECT_EQ(send("get email smtp-auth username"), "mailer");
  // The password query answers with nothing even though a password is stored, so the check for the
  // real value has to read the file itself.
  EXPECT_EQ(send("get email smtp-auth password"), "");
  // The mail tool logs in with it: kept as given, for the owner only, and
  // never copied to the running configuration.
  EXPECT_EQ(key_of(kMailServerFile, "password"), "s3cret!");
  struct stat info {};
  ASSERT_EQ(stat(host(kMailServerFile).c_str(), &info), 0);
  // The mask 077 picks the permission bits of group and others. Mode 0600 gives 0, while 0640
  // would give 040 and fail.
  EXPECT_EQ(info.st_mode & 077, 0u);
  // The search leaves out the final "!" so that a copy with that character quoted or dropped would
  // still be found.
  EXPECT_EQ(read_unit(kBuildrunFile).find("s3cret"), std::string::npos);

  // The word NULL stands for an empty value. It keeps the command at its full number of words, and
  // the keys stay in the file as "" instead of going missing.
  EXPECT_EQ(send("set email smtp-auth disable NULL NULL"), "SUCCESS");
  EXPECT_EQ(key_of(kMailServerFile, "password"), "");
  EXPECT_EQ(key_of(kMailServerFile, "username"), "");
  // This has the right number of words, so the refusal comes from "maybe", which is neither enable
  // nor disable.
  EXPECT_EQ(send("set email smtp-auth maybe u p"), "ERROR");
}

TEST_F(Notification, EventsAndTheLogDaemonRestart) {
  EXPECT_EQ(send("set email notify Invalid_Web_Login"), "SUCCESS");
  EXPECT_EQ(key_of(kNotifyFile, "Invalid_Web_Login"), "1");
  // Deleting an event writes 0 to its key and does not remove the key, which is why the next check
  // expects "0" and not "<missing>".
  EXPECT_EQ(send("del email notify Invalid_Web_Login"), "SUCCESS");
  EXPECT_EQ(key_of(kNotifyFile, "Invalid_Web_Login"), "0");
  // Event switches leave no line in buildrun, and an event other than Log_File_Full runs no tool.
  EXPECT_EQ(read_unit(kBuildrunFile), "");
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});

  // The log daemon reads the log-full setting at its start: a running one is
  // killed and a new one started once the setting is written.
  std::string daemon = host("/sbin/syslogd");
  // Removing the path first makes the script a new file of its own. If the path were a link,
  // writing through it would change the link's target instead.
  std::filesystem::remove(daemon);
  // The script logs its arguments once and then loops without end. A script that ended at once
  // would leave no running process for the second command to kill and replace.
  zept::test::write_file(daemon,
                         "#!/bin/sh\nprintf '/sbin/syslogd %s\\n' \"$*\" >>\"$ZEPT_ROOT/var/log/standins.log\"\n"
                         "while :; do sleep 1; done\n");
  // The script has to be executable to be started by its path.
  chmod(daemon.c_str(), 0755);
  EXPECT_EQ(send("set email notify Log_File_Full"), "SUCCESS");
  EXPECT_EQ(key_of(kNotifyFile, "Log_File_Full"), "1");
  // The logged call proves the start and its "-n" argument; the process check after it proves that
  // the daemon stays up and that there is just one.
  ASSERT_TRUE(tool_called("/sbin/syslogd -n"));
  ASSERT_TRUE(zept::test::wait_until([] { return unit_processes_named("syslogd").size() == 1; }));
  pid_t first = unit_processes_named("syslogd").front();

  EXPECT_EQ(send("del email notify Log_File_Full"), "SUCCESS");
  EXPECT_EQ(key_of(kNotifyFile, "Log_File_Full"), "0");
  // During the restart there may be no daemon, or still the old one. Counting alone would be
  // satisfied by the old process, so the wait also asks for a pid other than the first.
  ASSERT_TRUE(zept::test::wait_until([&] {
    std::vector<pid_t> running = unit_processes_named("syslogd");
    return running.size() == 1 && running.front() != first;
  }));
  // The looping script does not end by itself, so the test kills what is left of it.
  for (pid_t pid : unit_processes_named("syslogd")) kill(pid, SIGKILL);

  // In a file of key=value lines a name with "=" would be read back as another key: "Log=File" as
  // key "Log".
  EXPECT_EQ(send("set email notify Log=File"), "ERROR");
  EXPECT_EQ(send("edit email notify Log_File_Full"), "ERROR");
}

TEST_F(Notification, LogoAndRemoteSyslog) {
  // The logo is on in a fresh unit root, unlike remote syslog below, which starts unset.
  EXPECT_EQ(send("get admin logo"), "checked");
  EXPECT_EQ(send("set admin logo disable"), "SUCCESS");
  EXPECT_EQ(send("get admin logo"), "");
  EXPECT_EQ(send("set admin logo none"), "ERROR");

  // An unset switch answers a single space.
  EXPECT_EQ(send("get remote-syslog status"), " ");
  EXPECT_EQ(send("set remote-syslog status enable"), "SUCCESS");
  EXPECT_EQ(send("get remote-syslog status"), "checked");
  EXPECT_EQ(send("set remote-syslog hostip 192.168.1.50"), "SUCCESS");
  EXPECT_EQ(send("get remote-syslog hostip"), "192.168.1.50");
  // NULL does not clear the address here, although it clears the mail login and the reboot timer.
  // The query further down shows that the earlier address survives both refusals.
  EXPECT_EQ(send("set remote-syslog hostip NULL"), "ERROR");
  EXPECT_EQ(send("set remote-syslog hostip 1.2.3.4;reboot"), "ERROR");
  EXPECT_EQ(send("get remote-syslog hostip"), "192.168.1.50");
  EXPECT_EQ(read_unit(kBuildrunFile),
            "set admin logo disable\nset remote-syslog status enable\nset remote-syslog hostip 192.168.1.50\n");
}

TEST_F(Notification, LogSourcesSwitchTheirLines) {
  // One source may own several lines: pktfilters switches the four "kernel: mtrf" lines together.
  // "chatter" is there as a trap, since it begins with "chat" and must stay enabled when the chat
  // line is disabled.
  write_unit(kLogSourcesFile,
             "ipsec enable\npluto enable\nnetbios enable\nchat enable\nchatter enable\n"
             "kernel: mtrfToFWd disable\nkernel: mtrfThFWd disable\nkernel: mtrfAR disable\n"
             "kernel: mtrfUSR disable\npptp enable\n");
  // A single space is the reply for a source whose lines are there but disabled, the same as for
  // an unset remote syslog switch.
  EXPECT_EQ(send("get syslog pktfilters status"), " ");
  EXPECT_EQ(send("set syslog pktfilters enable"), "SUCCESS");
  EXPECT_EQ(send("get syslog pktfilters status"), "checked");
  EXPECT_EQ(send("set syslog ipsec disable"), "SUCCESS");
  EXPECT_EQ(send("set syslog pppdbk disable"), "SUCCESS");
  EXPECT_EQ(read_unit(kLogSourcesFile),
            "ipsec disable\npluto disable\nnetbios disable\nchat disable\nchatter enable\n"
            "kernel: mtrfToFWd enable\nkernel: mtrfThFWd enable\nkernel: mtrfAR enable\n"
            "kernel: mtrfUSR enable\npptp enable\n");
  EXPECT_EQ(send("get syslog ipsec status"), " ");
  // No line of the source: the query says so with "SUCCESS".
  EXPECT_EQ(send("get syslog ddns_wan1 status"), "SUCCESS");
  // An unknown source and an unknown state are both refused, and neither reaches buildrun, which
  // is compared next.
  EXPECT_EQ(send("set syslog wan3 enable"), "ERROR");
  EXPECT_EQ(send("set syslog pptp on"), "ERROR");
  EXPECT_EQ(read_unit(kBuildrunFile),
            "set syslog pktfilters enable\nset syslog ipsec disable\nset syslog pppdbk disable\n");

  // Switching sources edits the file and runs nothing; the separate "restart" command is what
  // calls the tool. Its call is compared without waiting, so it has to be logged before the reply
  // comes back.
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});
  EXPECT_EQ(send("set syslog restart enable"), "SUCCESS");
  EXPECT_EQ(tool_calls(), std::vector<std::string>{"/sbin/syslog_init restart"});

  // A missing file is an error for query and change alike, whereas a file merely lacking the
  // source's line answered the query with "SUCCESS".
  std::filesystem::remove(host(kLogSourcesFile));
  EXPECT_EQ(send("get syslog pptp status"), "ERROR");
  EXPECT_EQ(send("set syslog pptp enable"), "ERROR");
}

TEST_F(Notification, RebootTimerRestartsTheTimerProgram) {
  EXPECT_EQ(send("set reboot_timer 24"), "SUCCESS");
  EXPECT_EQ(send("get reboot_timer"), "24");
  // The trailing space belongs to the logged line: the tool's path, a space, then its arguments,
  // of which there are none here.
  EXPECT_TRUE(tool_called("/sbin/auto_reboot "));
  // NULL stores an empty value and starts no timer program, so the list of calls at the end still
  // holds the single start made for 24.
  EXPECT_EQ(send("set reboot_timer NULL"), "SUCCESS");
  EXPECT_EQ(key_of(kGeneralConfFile, "reboot_timer"), "");
  // 0 hours would reboot the unit over and over.
  for (const char* command : {"set reboot_timer 0", "set reboot_timer 2h", "set reboot_timer -1"}) {
    EXPECT_EQ(send(command), "ERROR") << command;
  }
  // A setting has one line in buildrun: the line for NULL has replaced the one for 24, and the
  // refused values left it alone.
  EXPECT_EQ(read_unit(kBuildrunFile), "set reboot_timer NULL\n");
  EXPECT_EQ(tool_calls(), std::vector<std::string>{"/sbin/auto_reboot "});
}

TEST_F(Notification, ImplicitSave) {
  EXPECT_EQ(send("set implicit_save_period 12"), "SUCCESS");
  EXPECT_EQ(key_of(kImplicitSaveFile, "hours"), "12");
  // Setting the period also writes the elapsed count, starting at 1.
  EXPECT_EQ(key_of(kImplicitSaveFile, "elapsed"), "1");
  EXPECT_EQ(send("get implicit_save_period"), "12");
  EXPECT_EQ(send("set implicit_save_period 0"), "ERROR");
  // The grammar's word is a prefix of the setting's name; the handler wants it whole.
  EXPECT_EQ(send("set implicit_save_perioX 5"), "ERROR");
  EXPECT_EQ(send("set implicit_save status enable"), "SUCCESS");
  EXPECT_EQ(send("get implicit_save status"), "enable");
  // Although one name begins with the other, the period and the status each keep a line of their
  // own.
  EXPECT_EQ(read_unit(kBuildrunFile), "set implicit_save_period 12\nset implicit_save status enable\n");
}

TEST_F(Notification, WrongFormsAreRefused) {
  // Each command breaks its form in one way: a word missing, a word too many, a verb the setting
  // does not take, or an unknown item.
  for (const char* command :
       {"set email from", "set email from a@example.com x", "edit email from a@example.com", "get email from x",
        "set email to", "get email to a@example.com", "set email smtp host 25 x", "get email smtp user",
        "get email smtp-auth", "set email smtp-auth enable u", "set email notify", "get email notify Log_File_Full",
        "set admin logo", "get admin logo x", "get remote-syslog", "get remote-syslog other",
        "set remote-syslog status", "set syslog ipsec", "get syslog ipsec", "get syslog restart status",
        "set reboot_timer", "set reboot_timer 5 6", "del reboot_timer 5", "get implicit_save_period x",
        "set implicit_save status", "del implicit_save status x"}) {
    // Only the first five characters are compared because a refusal may carry a text after
    // "ERROR", as the one for too many recipients does.
    EXPECT_EQ(send(command).substr(0, 5), "ERROR") << command;
  }
  EXPECT_EQ(read_unit(kBuildrunFile), "");
}

TEST_F(Notification, InjectedWordsRunNothing) {
  // The handlers are called directly with ready-made words. Sent as text, an injected word with
  // spaces would be split into several and refused for its word count, without testing the
  // handler's check of the word itself.
  for (const std::string& word : kInjections) {
    std::string bad = injected(word);
    EXPECT_EQ(call(admin_emailnotify_handler, CommandWords{"set", "email", "notify", bad}), "ERROR") << word;
    EXPECT_EQ(call(system_log_handler, CommandWords{"set", "syslog", bad, "enable"}), "ERROR") << word;
    EXPECT_EQ(call(system_log_handler, CommandWords{"set", "syslog", "restart", bad}), "ERROR") << word;
    EXPECT_EQ(call(auto_reboot_timer, CommandWords{"set", "reboot_timer", bad}), "ERROR") << word;
    EXPECT_EQ(call(remote_syslog_hostip, CommandWords{"set", "remote-syslog", "hostip", bad}), "ERROR") << word;
    EXPECT_EQ(call(admin_smtp_fnhandler, CommandWords{"set", "email", "smtp", bad, "25"}), "ERROR") << word;
    // The bad text sits in front of a valid domain, so the refusal has to come from checking the
    // part before the "@".
    EXPECT_EQ(call(admin_email_fnhandler, CommandWords{"set", "email", "to", bad + "@example.com"}), "ERROR")
        << word;
  }
  // The two checks complement each other: the log shows tools that were called, the canary file an
  // effect that need not pass through a logged tool.
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});
  EXPECT_FALSE(unit_exists(kCanary));
}

}  // namespace
}  // namespace zept::cfgd::test
