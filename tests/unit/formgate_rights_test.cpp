// What each web user may post: the administrator everything, any other
// user only the commands and pages open to SMS users; and a post through the
// handler that an SMS user may not make sends nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cgi_common_api.h"
#include "form_handler.h"
#include "post_rights.h"
#include "process_unit_root.h"
#include "wire/session_record.h"

namespace zept::formgate {
namespace {

// The name is compared exactly. Another case, a space at either end or a longer name gives the
// lower level, and so does an empty name, so a doubtful name never gains rights.
TEST(PostRights, OnlyTheNameAdminAdministers) {
  EXPECT_EQ(level_of_user("admin"), WebLevel::administrator);
  for (const char* user : {"sue", "oscar", "xadmin", "admin2", "Admin", "ADMIN", " admin", "admin ", ""}) {
    EXPECT_EQ(level_of_user(user), WebLevel::sms_user) << "[" << user << "]";
  }
}

// For the administrator the text is not judged at all: an empty command and one with a line break
// pass as well.
TEST(PostRights, AdministratorMaySendEverything) {
  for (const char* command : {"set user bob pw Sender", "del user sue", "set system factory-defaults",
                              "add-sms phone_book a^|^1^|^^|^", "send-sms /var/tmp/x-0-0-2", "CSVEXPORT",
                              "set sms clean outbox sue", "", "anything\nat all"}) {
    EXPECT_TRUE(may_send_command("admin", command)) << command;
  }
  for (const char* page : {"smsPhone.html?[null]&1&5", "ieExport.html", "adminFactoryLoading.html",
                           "ip_redirection.html", "smsSend.html"}) {
    EXPECT_TRUE(may_post_to_page("admin", page)) << page;
  }
}

// The same for a Sender (sue) and a user of another level (oscar): the
// pages treat every user but the administrator alike.
TEST(PostRights, SmsUsersSendOnlyWhatTheirPagesSend) {
  // "<user>" stands for the name of the user under test, and "<USER>" for SUE. Words are compared
  // exactly and in case; more spaces between them change nothing, but a tab does not count as a
  // space. The inbox takes one digit from 1 to 8, so "01" and "1;" are refused although both begin
  // like a number.
  struct Case {
    const char* command;
    bool allowed;
  } cases[] = {
      {"set sms clean outbox <user>", true},
      {"set  sms clean   outbox <user> ", true},  // the same words to cfgd
      {"set sms clean inbox 1", true},
      {"set sms clean inbox 8", true},
      {"get sms inbox", true},
      {"get sms-count sent", true},
      // another user's outbox, or all of them through the administrator's name
      {"set sms clean outbox bob", false},
      {"set sms clean outbox admin", false},
      {"set sms clean outbox <user>x", false},
      {"set sms clean outbox <user> bob", false},
      {"set sms clean outbox", false},
      {"set sms clean outbox <USER>", false},
      {"SET sms clean outbox <user>", false},
      {"set sms clean outboxx <user>", false},
      {"set\tsms clean outbox <user>", false},
      {"set sms clean outbox <user>\nset system factory-defaults", false},
      {"set sms clean inbox 0", false},
      {"set sms clean inbox 9", false},
      {"set sms clean inbox 01", false},
      {"set sms clean inbox 1;", false},
      {"get sms", false},
      {"get sms inboxes", false},
      // everything else the administrator's pages send
      {"set user mallory pw Sender", false},
      {"del user <user>", false},
      {"set system factory-defaults", false},
      {"set admin password admin new", false},
      {"get email smtp-auth password", false},
      {"send-sms /var/tmp/smsreqAAAAAA-0-0-2", false},
      {"send-smsx /var/tmp/x", false},
      {"add-sms phone_book a^|^1^|^^|^", false},
      {"del-sms phone_book a^|^1^|^", false},
      {"CSVEXPORT", false},
      {"sms-jobs-cancel 3", false},
      {"", false},
      {"   ", false},
  };
  for (const char* user : {"sue", "oscar"}) {
    for (const Case& c : cases) {
      std::string command = c.command;
      // The loop ends because neither name contains the placeholder. A command may hold it
      // anywhere, also joined to other letters as in "<user>x".
      for (size_t at; (at = command.find("<user>")) != std::string::npos;) command.replace(at, 6, user);
      // For sue this is her own name in the wrong case, for oscar a different user; both must be
      // refused.
      for (size_t at; (at = command.find("<USER>")) != std::string::npos;) command.replace(at, 6, "SUE");
      EXPECT_EQ(may_send_command(user, command), c.allowed) << user << ": [" << command << "]";
    }
  }
  // No session name, no rights.
  EXPECT_FALSE(may_send_command("", "get sms inbox"));
}

TEST(PostRights, SmsUsersPostOnlyToTheirPages) {
  // The name up to the '?' is compared as a whole and in its case. An '&' does not begin the
  // arguments, so "smsSend.html&1" is an unknown page. The arguments are looked at too, because
  // the name of a step's page there refuses an otherwise open page.
  struct Case {
    const char* page;
    bool allowed;
  } cases[] = {
      {"smsSend.html", true},
      {"smsSend.html?sent", true},
      {"smsSent.html?1", true},
      {"smsInbox.html?1&2", true},
      {"home.html", true},
      {"index.html", true},
      {"", false},
      {"smsPhone.html?[null]&1&5", false},
      {"smsUsers.html?1", false},
      {"SMSSEND.html", false},
      {"smsSend.htmlx", false},
      {"xsmsSend.html", false},
      {"smsSend.html&1", false},
      {"ieExport.html", false},
      {"ieImportfmt.html", false},
      {"ieImport_temp.html", false},
      // a step's page hidden in the arguments of an open page
      {"smsSend.html?ieExport.html", false},
      {"smsSent.html?1&ieImport_temp.html", false},
      {"smsSend.html?admin_accessLoading.html", false},
      {"ip_redirection.html", false},
      {"adminFactoryLoading.html", false},
      {"save_restartLoading.html", false},
  };
  for (const char* user : {"sue", "oscar"}) {
    for (const Case& c : cases) EXPECT_EQ(may_post_to_page(user, c.page), c.allowed) << user << ": " << c.page;
  }
}

TEST(PostRights, RefusedPartNamesNoValues) {
  std::vector<FormEntry> entries = {{"userid", "5"}, {"command1", "set sms clean outbox sue"},
                                    {"command2", "set admin password old Secret-New"}};
  // The administrator's post has no refused part, even with the command that is refused to the SMS
  // user below.
  EXPECT_EQ(refused_part("admin", "adminPassword.html", entries), std::nullopt);
  std::optional<std::string> part = refused_part("sue", "smsSent.html?1", entries);
  ASSERT_TRUE(part);
  // The first command is allowed, so the second is the one named. Only its first two words appear,
  // which keeps the passwords after them out of the text.
  EXPECT_EQ(*part, "the command [set admin]");
  // Without the second command the same post is allowed, so the refusal above came from that
  // command alone.
  EXPECT_EQ(refused_part("sue", "smsSent.html?1", {entries[0], entries[1]}), std::nullopt);
  // A refused page is given with its arguments, unlike a command, which is shortened.
  EXPECT_EQ(refused_part("sue", "smsUsers.html?1", {entries[0]}), "the page smsUsers.html?1");
}

// Through the handler: the session's user decides, the refusal sends
// nothing, leaves no request and shows the alert.
class RefusedPost : public zept::test::UnitRootTest {
 protected:
  RefusedPost() : UnitRootTest({"/var/run", "/var/tmp", "/var/config"}) {}
  void SetUp() override {
    UnitRootTest::SetUp();
    // Both sessions have the same client address, so only the user id in the form tells them
    // apart: 5001 is the SMS user and 5002 the administrator.
    zept::test::write_unit(kSessionFile, encode_session_record({"10.0.0.5", "sue", 5001, 0}) +
                                             encode_session_record({"10.0.0.5", "admin", 5002, 0}));
  }

  // Returns the answer unsplit, header included. Each command gets "SUCCESS", so an alert in the
  // answer can't come from a failed command.
  std::string post(const std::string& body) {
    std::string answer;
    handle_post(
        PostedForm{decode_form(body), false}, "10.0.0.5",
        [&](const std::string& command, int, bool) {
          sent.push_back(command);
          return std::string("SUCCESS");
        },
        [&](std::string_view text) { answer += text; });
    return answer;
  }

  // Counts what lies in the unit's temporary directory. A request written before the rights were
  // checked would show up here.
  size_t files_in_tmp() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(zept::test::host("/var/tmp")))
      ++count;
    return count;
  }

  std::vector<std::string> sent;
};

TEST_F(RefusedPost, SmsUserPostsThatAreRefusedWholeSendNothing) {
  // When the page itself is refused, the user is sent to smsSend.html. When only a command is
  // refused, he returns to his page, but with fixed arguments: "smsSent.html?5001" comes back with
  // 1, and the inbox's "5001&2&1" with 1&1. The posts that mix an allowed command with a refused
  // one show that the whole post is checked before the first command goes out.
  struct Case {
    const char* body;
    const char* back;  // where the answer sends him
  } cases[] = {
      {"userid=5001&fileName=smsUsers.html?1&command1=set+user+mallory+pw+Sender", "/smsSend.html?5001"},
      // a name in the form is not the session's user
      {"userid=5001&userName=admin&fileName=smsSent.html?5001&command1=set+sms+clean+outbox+admin",
       "/smsSent.html?5001&1"},
      {"userid=5001&fileName=smsSent.html?5001&command1=set+sms+clean+outbox+sue&command2=del+user+bob",
       "/smsSent.html?5001&1"},
      {"userid=5001&fileName=smsInbox.html?5001%262%261&command1=set+sms+clean+inbox+1%3Bx", "/smsInbox.html?5001&1&1"},
      {"userid=5001&fileName=ieExport.html&csvExport=1", "/smsSend.html?5001"},
      {"userid=5001&fileName=smsSend.html?ieExport.html&csvExport=1&encType=0&smsText=Hi&smsNumbers=1",
       "/smsSend.html?5001"},
      {"userid=5001&fileName=ieImport_temp.html", "/smsSend.html?5001"},
      {"userid=5001&command1=get+sms+inbox", "/smsSend.html?5001"},
      {"userid=5001&fileName=smsSend.html&command1=send-sms+/var/tmp/x-0-0-2&encType=0&smsText=Hi&smsNumbers=1",
       "/smsSend.html?5001"},
  };
  // There is no max_filled_row file, so an ieImport_temp.html post that was let through would drop
  // this content. Finding it unchanged after the loop shows that the step did not run.
  zept::test::write_unit("/var/run/AddressBook.csv", "a,b\n");
  for (const Case& c : cases) {
    // Cleared for each case so that a failure names the body that caused it.
    sent.clear();
    std::string answer = post(c.body);
    EXPECT_TRUE(sent.empty()) << c.body;
    EXPECT_NE(answer.find("alert('Not allowed for this user')"), std::string::npos) << answer;
    // One answer, not an early one first.
    EXPECT_EQ(answer.find("<html>"), answer.rfind("<html>")) << answer;
    EXPECT_NE(answer.find(std::string("window.location = '") + c.back + "'"), std::string::npos) << answer;
  }
  EXPECT_EQ(files_in_tmp(), 0u);
  EXPECT_FALSE(zept::test::unit_exists("/var/run/csv_export"));
  EXPECT_EQ(zept::test::read_unit("/var/run/AddressBook.csv"), "a,b\n");
}

TEST_F(RefusedPost, WhatTheSmsUserPagesPostStillWorks) {
  std::string answer = post("userid=5001&fileName=smsSent.html?1&command1=set+sms+clean+outbox+sue");
  // Clearing the outbox under the user's own name is allowed; the same command with another name
  // is among the refused posts above.
  EXPECT_EQ(sent, std::vector<std::string>{"set sms clean outbox sue"});
  EXPECT_EQ(answer.find("alert("), std::string::npos) << answer;

  sent.clear();
  post("userid=5001&fileName=smsInbox.html?1%261&command1=set+sms+clean+inbox+1");
  EXPECT_EQ(sent, std::vector<std::string>{"set sms clean inbox 1"});

  sent.clear();
  // An SMS user may not post a send-sms command himself, as the rights table shows. Here the
  // handler builds it from the form's fields, so it must pass although the same text as a posted
  // command would not.
  answer = post("userid=5001&fileName=smsSend.html?sent&PriorityType=2&encType=0&smsText=Hi&smsNumbers=123");
  ASSERT_EQ(sent.size(), 1u);
  // rfind() from position 0 can match only at the start, so this tests the beginning of the
  // command. The rest of the file name differs from run to run.
  EXPECT_EQ(sent[0].rfind("send-sms /var/tmp/", 0), 0u) << sent[0];
  EXPECT_EQ(answer.find("alert("), std::string::npos) << answer;

  // A command cfgd would get cut short is not sent at all.
  EXPECT_EQ(cli_set_parameter("set host hostname " + std::string(1100, 'h'), 5002), "ERROR:Command too long");

  // The administrator's clear of every outbox goes through.
  sent.clear();
  // Both commands are refused to the SMS user. From the same client address they pass here because
  // the id is that of the administrator's session.
  post("userid=5002&fileName=smsSent.html?1&command1=set+sms+clean+outbox+admin&command2=del+user+sue");
  EXPECT_EQ(sent.size(), 2u);
}

}  // namespace
}  // namespace zept::formgate
