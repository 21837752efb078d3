// One post through the handler: the session check, the commands and their
// errors, the Send SMS request file, the CSV steps and the answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "form_handler.h"
#include "process_unit_root.h"
#include "wire/request_file.h"
#include "wire/session_record.h"

namespace zept::formgate {
namespace {

using zept::test::host;
using zept::test::read_unit;
using zept::test::unit_exists;
using zept::test::write_unit;

// One call of the send callback that post() hands to handle_post. The wait flag is kept because
// the pages that restart the unit are expected to send without waiting for a reply.
struct Sent {
  std::string command;
  int userid;
  bool no_wait;
};

// Every test starts with the two sessions from SetUp, so a body with userid=77 from the default
// address passes the session check. `sent` collects over all the posts of one test: clear it
// before counting the commands of a later post, or look at sent.back().
class Post : public zept::test::UnitRootTest {
 protected:
  Post() : UnitRootTest({"/var/run", "/var/tmp", "/var/config"}) {}
  void SetUp() override {
    UnitRootTest::SetUp();
    // The second session lets a test post the administrator's id from a client that has a session
    // of its own, which is a different case from a client without one.
    write_unit(kSessionFile, encode_session_record({"10.0.0.5", "admin", 77, 0}) +
                                 encode_session_record({"10.0.0.6", "eve", 3001, 0}));
  }

  // Posts `body` from `address`; the answer's documents are returned.
  std::vector<std::string> post(const std::string& body, const std::string& address = "10.0.0.5") {
    // The handler may write its answer in several pieces, so they are joined before anything is
    // searched for.
    std::string answer;
    PostedForm form{decode_form(body), false};
    handle_post(
        form, address,
        [&](const std::string& command, int userid, bool no_wait) {
          sent.push_back({command, userid, no_wait});
          // A reply is found by the exact command text. Commands without an entry succeed, so a
          // test lists only the replies that matter to it.
          auto reply = replies.find(command);
          return reply == replies.end() ? std::string("SUCCESS") : reply->second;
        },
        [&](std::string_view text) { answer += text; });
    const std::string header = "Content-Type: text/html\n\n";
    EXPECT_EQ(answer.substr(0, header.size()), header);
    std::vector<std::string> documents;
    // An answer can hold several documents, an early page and then the final one. Each runs from
    // its "<html>" up to the next. For the last one find() gives npos, which as a length takes the
    // rest of the answer and as the new position ends the loop.
    for (size_t at = answer.find("<html>"); at != std::string::npos;) {
      size_t next = answer.find("<html>", at + 1);
      documents.push_back(answer.substr(at, next == std::string::npos ? next : next - at));
      at = next;
    }
    return documents;
  }

  // Cuts out the address between the quotes of the script's redirect. A document without one gives
  // "(none)", so a failed comparison shows that no redirect was there.
  static std::string location(const std::string& document) {
    const std::string start = "window.location = '";
    size_t at = document.find(start);
    if (at == std::string::npos) return "(none)";
    at += start.size();
    return document.substr(at, document.find('\'', at) - at);
  }

  // Gives paths as the unit sees them, not host paths, so that they compare directly with the path
  // inside a send-sms command and can go to read_unit. The directory order is not fixed, so check
  // the size before using an index.
  std::vector<std::string> request_files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(host("/var/tmp")))
      names.push_back("/var/tmp/" + entry.path().filename().string());
    return names;
  }

  std::vector<Sent> sent;
  std::map<std::string, std::string> replies;
};

TEST_F(Post, SendFormWritesTheRequestAndSendsIt) {
  auto documents = post("fileName=smsSend.html&userid=77&encType=0&smsText=Hi&smsNumbers=12345&PriorityType=3");
  auto files = request_files();
  ASSERT_EQ(files.size(), 1u);
  // The last number in the file name is the posted PriorityType. A form without that field gets 2,
  // as the next test shows.
  EXPECT_TRUE(files[0].ends_with("-0-0-3")) << files[0];
  // The user name comes from the session record, since the form carries only the id. After the
  // encoding stands the text's length, 2 for "Hi", and each recipient list carries its own length,
  // 5 for "12345". An empty list keeps its place with length 0.
  EXPECT_EQ(read_unit(files[0]), "admin)|(0)|(2)|(Hi)|(NUMBER:5:12345)|(NAME:0:)|(GROUP:0:)|(");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].command, "send-sms " + files[0]);
  EXPECT_EQ(sent[0].userid, 77);
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(location(documents[0]), "/smsSend.html?77");
  EXPECT_EQ(documents[0].find("alert"), std::string::npos);
}

TEST_F(Post, SendFormConvertsUnicodeEntry) {
  // Decoded, the text is "A&#1234;": the browser's entity for a character must come through the
  // form's own '&' separators as %26.
  post("fileName=smsSend.html&userid=77&encType=4&smsText=A%26%231234%3B&smsNumbers=1&smsNames=0%5E%7C%5Ealice"
       "&smsGroups=friends");
  auto files = request_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].ends_with("-0-0-2"));
  auto request = parse_text_request(read_unit(files[0]));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->encoding, 4);
  // 'A' is 0041, and the entity's decimal 1234 is 04d2 in hexadecimal (4 * 256 + 210), so the
  // stored text is four digits for each character.
  EXPECT_EQ(request->text, "004104d2");
  EXPECT_EQ(request->names, "0^|^alice");
  EXPECT_EQ(request->groups, "friends");
}

// Each case adds one bad field to an otherwise complete form. The encoding and the priority go
// into the request, so their whole value has to be a known number: "0)|(1" holds the request's own
// field separator and must not be read as 0.
TEST_F(Post, RefusedSendFormsWriteNothing) {
  struct Case {
    std::string fields;
    std::string alert;
  } cases[] = {
      {"encType=9&smsText=Hi", "Unknown encoding"},
      {"encType=0)|(1&smsText=Hi", "Unknown encoding"},
      {"encType=2&smsText=4x", "Invalid character code in the message"},
      {"PriorityType=7&smsText=Hi", "Invalid priority"},
      {"PriorityType=2;rm&smsText=Hi", "Invalid priority"},
      {"encType=0&smsText=" + std::string(6000, 'x'), "Message too long"},
  };
  for (const Case& c : cases) {
    sent.clear();
    auto documents = post("fileName=smsSend.html&userid=77&smsNumbers=1&" + c.fields);
    EXPECT_TRUE(request_files().empty()) << c.fields;
    EXPECT_TRUE(sent.empty()) << c.fields;
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_NE(documents[0].find("alert('" + c.alert + "')"), std::string::npos) << documents[0];
  }
}

TEST_F(Post, CommandsInOrderWithTheirErrorsJoined) {
  replies["set a 1"] = "ERROR:Bad value";
  replies["set b 2"] = "SUCCESS";
  replies["set c 3"] = "ERROR:Too long";
  // Fields whose name begins with "command" are sent in the order of the body, whatever follows in
  // the name: command1, commandX, command2. The field "other" is not sent, and a '+' in a value
  // becomes a space.
  auto documents = post("userid=77&command1=set+a+1&fileName=settings.html&commandX=set+b+2&other=1&command2=set+c+3");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].command, "set a 1");
  EXPECT_EQ(sent[2].command, "set c 3");
  EXPECT_FALSE(sent[0].no_wait);
  ASSERT_EQ(documents.size(), 1u);
  // The "ERROR:" prefix is dropped and the successful command adds nothing. The joint is a
  // backslash and an n, two characters that the script in the page turns into a line break.
  EXPECT_NE(documents[0].find("alert('Bad value\\nToo long')"), std::string::npos) << documents[0];
  EXPECT_EQ(location(documents[0]), "/settings.html?77");
}

TEST_F(Post, EarlyAndRestartPagesAnswerBeforeTheCommands) {
  auto documents = post("userid=77&fileName=smsSent.html?77&command1=get-sms+x");
  ASSERT_EQ(documents.size(), 2u);
  // The early document has the argument 1, while the final one repeats the argument that was
  // posted with the page, here another 77.
  EXPECT_EQ(location(documents[0]), "/smsSent.html?77&1");
  EXPECT_EQ(location(documents[1]), "/smsSent.html?77&77");
  EXPECT_EQ(sent.size(), 1u);

  sent.clear();
  documents = post("userid=77&fileName=adminFactoryLoading.html&command1=set+system+factory-defaults");
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(location(documents[0]), "/adminFactoryLoading.html?77");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].no_wait);

  documents = post("userid=77&fileName=ip_redirection.html&ipAddress=10.1.1.1&httpPort=81&command1=set+x");
  ASSERT_EQ(documents.size(), 1u);
  // The target is absolute, built from the ipAddress and httpPort fields, because the page has to
  // be loaded from the new place.
  EXPECT_EQ(location(documents[0]), "http://10.1.1.1:81/ip_redirection.html?77");
  EXPECT_TRUE(sent.back().no_wait);
}

TEST_F(Post, PageArgumentsFollowTheUserId) {
  // %26 keeps the '&' inside the fileName value; a bare one would end the field. The user id is
  // then put in front of the page's own arguments.
  auto documents = post("userid=77&fileName=smsPhone.html?[null]%261%265");
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(location(documents[0]), "/smsPhone.html?77&[null]&1&5");
}

// Both commands fail, but only the reply about an existing name becomes an alert. The other page
// loads as if nothing had failed, with its arguments kept.
TEST_F(Post, GroupPagesShowOnlyADuplicateName) {
  replies["add-sms group x"] = "ERROR:Group Already exists with the name x";
  replies["add-sms group y"] = "ERROR:Something else";
  auto documents = post("userid=77&fileName=smsGroups.html?0%261&command=add-sms+group+x");
  EXPECT_NE(documents[0].find("alert('Group Already exists with the name x')"), std::string::npos);
  EXPECT_EQ(location(documents[0]), "/smsGroups.html?77&0&1");
  documents = post("userid=77&fileName=smsGroups.html?0%261&command=add-sms+group+y");
  EXPECT_EQ(documents[0].find("alert"), std::string::npos);
  EXPECT_EQ(location(documents[0]), "/smsGroups.html?77&0&1");
}

// The id and the client's address must belong to the same session. The id has to be a number as a
// whole, so "77abc" is not taken as 77. Whatever else the form holds, the answer is the plain
// login page.
TEST_F(Post, NoSessionOfThisClientDoesNothing) {
  const std::string body = "userid=77&fileName=smsSend.html&smsText=Hi&smsNumbers=1&command=set+a+1";
  struct Case {
    std::string body;
    std::string address;
  } cases[] = {
      {body, "10.0.0.6"},  // the administrator's id from another client
      {body, ""},
      {"userid=4444&fileName=home.html&command=set+a+1", "10.0.0.5"},
      {"fileName=smsSend.html&smsText=Hi&smsNumbers=1", "10.0.0.5"},  // no user id at all
      {"userid=77abc&fileName=home.html&command=set+a+1", "10.0.0.5"},
  };
  for (const Case& c : cases) {
    auto documents = post(c.body, c.address);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(location(documents[0]), "/login.html") << c.body;
  }
  // Checked once after the loop: neither commands nor files are cleared between the cases, so one
  // left by any of them shows here.
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(request_files().empty());
}

TEST_F(Post, TooLargeFormRunsNothing) {
  std::string answer;
  // The second member marks a form that was cut for its size. post() sets it to false, so this
  // test calls the handler itself.
  PostedForm form{decode_form("userid=77&fileName=home.html&command=set+a+1"), true};
  handle_post(
      form, "10.0.0.5",
      [&](const std::string& command, int, bool) {
        sent.push_back({command, 0, false});
        return std::string("SUCCESS");
      },
      [&](std::string_view text) { answer += text; });
  EXPECT_TRUE(sent.empty());
  EXPECT_NE(answer.find("alert('The form is too large')"), std::string::npos);
  // The user id and the page that did arrive still decide where the answer leads.
  EXPECT_EQ(location(answer), "/home.html?77");
}

TEST_F(Post, CsvImportFormat) {
  auto documents =
      post("userid=77&fileName=ieImportfmt.html&csvFilefrm1=3&csvFilefrm2=1&csvFilefrm3=2%0A9&csvFilefrm4=-1xxxxx");
  // Each value becomes one line. "2" and "9" were parted by a line break, and only the part before
  // it stays, since the rest would shift the lines after it. "-1xxxxx" is cut to five characters.
  EXPECT_EQ(read_unit("/var/run/csv_frmt.dat"), "3\n1\n2\n-1xxx\n");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].command, "CSVFILE");
  EXPECT_TRUE(unit_exists("/var/run/csv_format"));
  EXPECT_EQ(location(documents[0]), "/ieImporting.html?77");

  struct Case {
    const char* marker;
    const char* alert;
  } markers[] = {{"/var/tmp/csv_empty_err", "Invalid CSV - name or phone number field is empty"},
                 {"/var/tmp/csv_lsp_err", "Invalid CSV - name or phone number field is not valid"}};
  // A marker file reports an import error. The post that finds it shows the alert, leads back to
  // the import page and removes the marker, so that the next import does not meet the old error.
  for (const Case& c : markers) {
    write_unit(c.marker, "");
    documents = post("userid=77&fileName=ieImportfmt.html&csvFilefrm1=1");
    EXPECT_NE(documents[0].find(std::string("alert('") + c.alert + "')"), std::string::npos);
    EXPECT_EQ(location(documents[0]), "/ieImport.html?77");
    EXPECT_FALSE(unit_exists(c.marker));
  }
}

TEST_F(Post, CsvUploadAndExport) {
  write_unit("/var/run/AddressBook.csv", "a,b\n");
  auto documents = post("userid=77&fileName=ieImport_temp.html");
  EXPECT_NE(documents[0].find("alert('Invalid CSV')"), std::string::npos);
  EXPECT_EQ(location(documents[0]), "/ieImport.html?77");
  // With no max_filled_row file the upload counts as invalid and its contents are dropped. Once
  // that file exists, the same post leads on to the format page.
  EXPECT_EQ(read_unit("/var/run/AddressBook.csv"), "");
  write_unit("/var/run/max_filled_row", "3");
  documents = post("userid=77&fileName=ieImport_temp.html");
  EXPECT_EQ(location(documents[0]), "/ieImportfmt.html?77");

  post("userid=77&fileName=ieExport.html&csvExport=1");
  EXPECT_EQ(sent.back().command, "CSVEXPORT");
  EXPECT_TRUE(unit_exists("/var/run/csv_export"));
  EXPECT_TRUE(unit_exists("/var/run/csv_export_file_location_file"));
  // The two export files stay after a success, as checked above. A command that times out has to
  // take them away again.
  replies["CSVEXPORT"] = "TIMEOUT";
  post("userid=77&fileName=ieExport.html&csvExport=1");
  EXPECT_FALSE(unit_exists("/var/run/csv_export"));
  EXPECT_FALSE(unit_exists("/var/run/csv_export_file_location_file"));
}

TEST_F(Post, PortConflictSendsBackToTheSettings) {
  struct Case {
    const char* page;
    const char* back;
  } cases[] = {{"admin_accessLoading.html", "/adminAccess.html?77"},
               {"apiconf_Loading.html", "/smsPortConfig.html?77"}};
  for (const Case& c : cases) {
    write_unit("/var/tmp/admin_access_err", "");
    // The same page is posted twice. The first post finds the marker, goes back to the settings
    // and removes it; the second finds none and loads the page itself.
    auto documents = post(std::string("userid=77&fileName=") + c.page);
    EXPECT_EQ(location(documents[0]), c.back);
    EXPECT_FALSE(unit_exists("/var/tmp/admin_access_err"));
    documents = post(std::string("userid=77&fileName=") + c.page);
    EXPECT_EQ(location(documents[0]), std::string("/") + c.page + "?77");
  }
}

}  // namespace
}  // namespace zept::formgate
