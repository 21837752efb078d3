// formgate as a CGI process in a unit root: logging in, a Send SMS post that
// reaches msgcore, cfgd's errors in the answer, posts from a client without
// the session, refused logins with their notice, hostile bodies, and the
// command client's framing and time limit against a stand-in GUI port.
#include <gtest/gtest.h>

#include <dirent.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "datagram.h"
#include "msgcore_fixture.h"
#include "test_support.h"
#include "wire/endpoints.h"
#include "wire/gui_frame.h"
#include "wire/session_record.h"

using namespace zept;
namespace fs = std::filesystem;

namespace {

// The time scale for cfgd, and for formgate in the one test that waits for a missing reply. Other
// posts run formgate at scale 1.
constexpr double kScale = 0.05;

// Runs formgate once with `body` on standard input, at the unit's own pace
// unless a test is about its reply waits.
test::RunResult post(const test::UnitRoot& root, const std::string& body, const std::string& remote_address,
                     const std::string& content_length = "", double time_scale = 1) {
  // The body travels in a file because an argument could carry neither the NUL bytes nor the
  // megabyte that some tests send.
  test::TempDir dir;
  test::write_file(dir / "body", body);
  std::map<std::string, std::string> env = root.env(time_scale);
  env["REQUEST_METHOD"] = "POST";
  env["REMOTE_ADDR"] = remote_address;
  // An empty content_length stands for the body's true size, so a caller can state a wrong length
  // but not an empty one.
  env["CONTENT_LENGTH"] = content_length.empty() ? std::to_string(body.size()) : content_length;
  // The shell gets the program as $0 and the body file as $1, which spares quoting the paths. exec
  // replaces the shell, so the status returned is formgate's own.
  return test::run({"/bin/sh", "-c", "exec \"$0\" <\"$1\"", root / "/bin/formgate", dir / "body"}, env,
                   std::chrono::seconds(30));
}

std::string location(const std::string& answer) {
  const std::string start = "window.location = '";
  // Takes the last redirect in the answer and returns what lies between its quotes:
  // window.location = '/login.html' gives /login.html. Without a redirect the result is "(none)",
  // which equals no expected address and reads well in a failure.
  size_t at = answer.rfind(start);
  if (at == std::string::npos) return "(none)";
  at += start.size();
  return answer.substr(at, answer.find('\'', at) - at);
}

// The request files formgate left in /var/tmp.
std::vector<std::string> requests_in(const test::UnitRoot& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root / "/var/tmp")) {
    std::string name = entry.path().filename().string();
    // rfind() with position 0 can match only at the start, so this is a prefix test.
    if (name.rfind("smsreq", 0) == 0) names.push_back(name);
  }
  return names;
}

// Adds a running cfgd to the msgcore fixture. The order in SetUp matters: the queue length first,
// then the base set-up, then the files in the root, and only then the processes.
class FormgateUnit : public test::MsgcoreWithStandIn {
 protected:
  void SetUp() override {
    // One run logs more lines than a datagram socket queues by default; the
    // sandbox's own network namespace keeps this setting to this test.
    test::write_file("/proc/sys/net/unix/max_dgram_qlen", "1000\n");
    MsgcoreWithStandIn::SetUp();
    fs::create_directories(root_ / "/var/xscale");
    // The login test looks for this url line again, with login.html replaced by the home page and
    // the new session id.
    test::write_file(root_ / "/var/xscale/index.html", "<script>\nurl=\"login.html\"\nlocation = url;\n</script>\n");
    test::write_file(root_ / "/var/config/mdm0_initstrings", "signal_strength_cmd=AT+CSQ\nstatus=enable\n");
    cfgd_ = test::Process({root_ / "/bin/cfgd"}, root_.env(kScale), root_ / "/var/log/cfgd");
    start();
    // A datagram sent before cfgd has bound its port is lost, so the question is sent again on
    // each turn until something comes back. The answer's content does not matter. The NUL is added
    // by hand because building a std::string from a literal drops the terminator.
    UniqueFd probe = unbound_udp();
    ASSERT_TRUE(test::wait_until(
        [&] {
          send_udp_loopback(probe.get(), endpoints::kCfgdPort, std::string("get upgrade_stat") + '\0');
          return wait_readable(probe.get(), 0.2) == 1;
        },
        std::chrono::seconds(20)));
  }

  // Logs the administrator in from `address`; the new session id.
  int log_in_admin(const std::string& address) {
    test::RunResult result = post(root_, "fileName=index.html&userid=0&userName=admin&password=admin", address);
    EXPECT_EQ(result.status, 0);
    // The redirect still carries the 0 that the form sent as userid, so the new id has to be read
    // from the file.
    EXPECT_EQ(location(result.out), "/index.html?0") << result.out;
    std::string id = test::read_file(root_ / "/var/run/user_id");
    EXPECT_EQ(id.rfind("id=", 0), 0u) << id;
    // Skips "id=" and converts the digits: "id=3000" gives 3000. stoi() stops at the first other
    // character, such as a line end, and throws if there is no digit.
    return std::stoi(id.substr(3));
  }

  test::Process cfgd_;
};

TEST_F(FormgateUnit, LoginAndSendSmsReachMsgcore) {
  // Opened before the login, whose log line is awaited further down.
  test::LogSink log(root_ / "/dev/log");
  int id = log_in_admin("10.0.0.1");
  EXPECT_GE(id, 2985);
  EXPECT_NE(test::read_file(root_ / "/var/xscale/index.html").find("url=\"home.html?" + std::to_string(id) + "\""),
            std::string::npos);
  auto sessions = decode_session_file(test::read_file(root_ / kSessionFile));
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].ip, "10.0.0.1");
  EXPECT_TRUE(log.wait_for("boa: system: Web: [admin] : Logged in"));

  // Both posts below send this same form with a valid id; only the client address differs, so the
  // address alone decides between refusal and sending.
  const std::string form = "fileName=smsSend.html&userid=" + std::to_string(id) +
                           "&encType=0&smsText=Hello+there&smsNumbers=12345&smsNames=&smsGroups=";
  // The page address used from another client does nothing.
  test::RunResult stranger = post(root_, form, "10.0.0.2");
  EXPECT_EQ(location(stranger.out), "/login.html");
  EXPECT_TRUE(requests_in(root_).empty());

  test::RunResult sent = post(root_, form, "10.0.0.1");
  EXPECT_EQ(sent.status, 0);
  EXPECT_EQ(sent.out.rfind("Content-Type: text/html\n\n<html><head>", 0), 0u) << sent.out;
  EXPECT_EQ(location(sent.out), "/smsSend.html?" + std::to_string(id));
  // msgcore takes the request (and removes it) and hands a job to the transceiver.
  EXPECT_TRUE(test::wait_until([&] { return requests_in(root_).empty(); }));
  // The post returns when formgate ends, while msgcore works on in its own time, so its effects
  // are waited for and not checked at once.
  EXPECT_TRUE(test::wait_until(
      [&] { return test::read_file(root_ / "/var/log/fake_mlink.log").find("datagram ") != std::string::npos; }))
      << test::read_file(root_ / "/var/log/fake_mlink.log");
}

// Posts two password changes with a wrong old password. Each gets its own error from cfgd, and the
// page shows them in one alert, joined by the two characters \n that JavaScript reads as a line
// break.
TEST_F(FormgateUnit, CfgdErrorsBecomeOneAlertAndPasswordsStayOutOfTheLog) {
  test::LogSink log(root_ / "/dev/log");
  int id = log_in_admin("10.0.0.1");
  test::RunResult result = post(root_,
                                "userid=" + std::to_string(id) +
                                    "&fileName=adminPassword.html&command1=set+admin+password+wrong1+Secret-One"
                                    "&command2=set+admin+password+wrong2+Secret-Two&password=Secret-Three",
                                "10.0.0.1");
  EXPECT_NE(result.out.find("alert('Invalid Old Password\\nInvalid Old Password')"), std::string::npos) << result.out;
  EXPECT_EQ(location(result.out), "/adminPassword.html?" + std::to_string(id));
  // The secrets are searched for only once this line has come; on a log still empty the loop would
  // pass without proof.
  ASSERT_TRUE(log.wait_for("with userid:")) << log.lines().size() << " lines, the last: "
                                            << (log.lines().empty() ? "" : log.lines().back());
  for (const std::string& line : log.lines()) {
    // "admin password" is part of the commands themselves, so its absence shows that the command
    // text is left out, not just the passwords in it.
    for (const char* secret : {"admin password", "wrong1", "Secret-One", "Secret-Two", "Secret-Three"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

TEST_F(FormgateUnit, SmsUserMayNotPostTheAdministratorsCommands) {
  test::LogSink log(root_ / "/dev/log");
  int admin = log_in_admin("10.0.0.1");
  test::RunResult added = post(root_,
                               "userid=" + std::to_string(admin) +
                                   "&fileName=smsUsers.html?1&command1=set+user+sue+sue-secret+Sender",
                               "10.0.0.1");
  EXPECT_EQ(added.out.find("alert("), std::string::npos) << added.out;
  // Kept whole for the comparison after the refused posts. The record starts with the user's name
  // and the ^|^ separator.
  const std::string users = test::read_file(root_ / "/var/config/user-sms");
  ASSERT_EQ(users.rfind("sue^|^", 0), 0u) << users;

  test::RunResult login = post(root_, "fileName=index.html&userid=0&userName=sue&password=sue-secret", "10.0.0.3");
  EXPECT_EQ(login.out.find("alert("), std::string::npos) << login.out;
  // The file holds the id of the latest login, which is now sue's and no longer the
  // administrator's.
  const std::string id = test::read_file(root_ / "/var/run/user_id").substr(3, std::string::npos);
  const std::string sue = "userid=" + std::to_string(std::stoi(id));
  // Three kinds of refusal: managing users, clearing the outbox of someone else, and a system
  // command posted under the Send SMS page, whose name must not make it acceptable.
  const std::string refused[] = {
      sue + "&fileName=smsUsers.html?1&command1=set+user+mallory+pw+Sender",
      sue + "&fileName=smsSent.html?1&command1=set+sms+clean+outbox+admin",
      sue + "&fileName=smsSend.html&command1=set+system+factory-defaults",
  };
  for (const std::string& body : refused) {
    test::RunResult result = post(root_, body, "10.0.0.3");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("alert('Not allowed for this user')"), std::string::npos) << result.out;
  }
  // An alert alone would not prove that the command was held back; the unchanged user file and the
  // missing factory entry do.
  EXPECT_EQ(test::read_file(root_ / "/var/config/user-sms"), users);
  EXPECT_EQ(test::read_file(root_ / "/var/config/buildrun").find("factory"), std::string::npos);
  EXPECT_TRUE(log.wait_for("formgate: user sue (id " + std::to_string(std::stoi(id)) + ") from 10.0.0.3 may not post"));
  // The + signs are decoded to spaces, so this is how the refused command's arguments would look
  // in a log line.
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find("mallory pw"), std::string::npos) << line;

  // His own outbox reaches cfgd, which answers without an alert.
  test::RunResult own = post(root_, sue + "&fileName=smsSent.html?1&command1=set+sms+clean+outbox+sue", "10.0.0.3");
  EXPECT_EQ(own.out.find("alert("), std::string::npos) << own.out;
}

TEST_F(FormgateUnit, RefusedLoginSendsOneNoticeAndOpensNoSession) {
  test::RunResult result =
      post(root_, "fileName=index.html&userid=0&userName=admin&password=not-it%27%3Becho", "10.0.0.7");
  EXPECT_NE(result.out.find("alert('Authentication Failed, Relogin')"), std::string::npos) << result.out;
  EXPECT_EQ(test::read_file(root_ / kSessionFile), "");
  std::string standins = test::read_file(root_ / "/var/log/standins.log");
  // Finds the first mail call, then searches on from one character later, so a second notice fails
  // the test. If there is none, npos + 1 wraps to 0 and the second search simply covers the whole
  // log.
  size_t first = standins.find("/bin/smtpmail -f ");
  EXPECT_NE(first, std::string::npos) << standins;
  EXPECT_EQ(standins.find("/bin/smtpmail", first + 1), std::string::npos) << standins;
  // The log records the arguments of the call, so the typed password must not be among them.
  EXPECT_EQ(standins.find("not-it"), std::string::npos);
  EXPECT_EQ(test::read_file(root_ / "/var/run/invalidlogin"), "Invalid_Web_Login TelvoraZept 10.0.0.7 admin\n");
}

TEST_F(FormgateUnit, HostileBodiesGetAnAnswerAndTouchNothing) {
  int id = log_in_admin("10.0.0.1");
  const std::string user = "userid=" + std::to_string(id);
  // An empty content_length means the true size, as in post(). The cases include stated lengths
  // that are too long, too short (3 leaves only "use" of the body) and negative, a text of 1 << 20
  // = 1048576 letters, and broken percent codes. The last body gives its size of 10 because the
  // literal starts with NUL bytes and would otherwise be empty.
  struct Case {
    std::string body;
    std::string content_length;
  } cases[] = {
      {user + "&fileName=home.html", "1000"},  // says more than it sends
      {user + "&fileName=home.html&command1=set+x", "3"},
      {"", ""},
      {"", "-1"},
      {user + "&fileName=smsSend.html&smsNumbers=1&smsText=" + std::string(1 << 20, 'A'), ""},
      {user + "&fileName=smsSend.html&smsNumbers=1&encType=0&smsText=%00%00%ZZ%", ""},
      {user + "&fileName=smsSend.html&smsNumbers=%3Bls%3E%2Ftmp%2Fx&encType=2&smsText=4%3B%24%28id%29", ""},
      {std::string("\0\0&&==%%\xff\xfe", 10), ""},
  };
  for (const Case& c : cases) {
    test::RunResult result = post(root_, c.body, "10.0.0.1", c.content_length);
    // Whatever the body, formgate has to end normally and print a complete page: the header at the
    // very start and the closing html tag.
    EXPECT_EQ(result.status, 0) << c.body.substr(0, 80);
    EXPECT_EQ(result.out.rfind("Content-Type: text/html\n\n<html><head>", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("</html>"), std::string::npos);
  }
  // Only the one form that was a whole, valid Send SMS left a request (msgcore takes it).
  EXPECT_TRUE(test::wait_until([&] { return requests_in(root_).empty(); }));
  EXPECT_FALSE(fs::exists(root_ / "/tmp/x"));
}

// No msgcore: a stand-in reads the GUI port.
class FormgateGuiPort : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bound before formgate runs, so its datagrams queue here until the test reads them. msgcore
    // must not run in these tests, as it uses the same port.
    gui = bind_udp_loopback(endpoints::kGuiPort);
    ASSERT_TRUE(gui.valid());
    test::write_file(root / kSessionFile, encode_session_record({"10.0.0.5", "admin", 4321, 0}));
  }
  test::UnitRoot root;
  UniqueFd gui;
};

TEST_F(FormgateGuiPort, SpaceMarksAndTheLengthDatagram) {
  test::RunResult result;
  // formgate waits for a reply that this test itself sends, so the post needs its own thread.
  // result may be read only after the join.
  std::thread run([&] {
    result = post(root, "userid=4321&fileName=abContacts.html&command1=add-sms+contact+Ann*%5E*Lee^|^123^|^",
                  "10.0.0.5");
  });
  Datagram length, command;
  // The longer first wait leaves time for the process to start. The length arrives before the
  // command, so the two reads must stay in this order.
  ASSERT_EQ(wait_readable(gui.get(), 20), 1);
  receive_datagram(gui.get(), 64, length);
  ASSERT_EQ(wait_readable(gui.get(), 5), 1);
  receive_datagram(gui.get(), 4096, command);
  // Goes back to the sender of the command datagram, where formgate is waiting.
  send_reply(gui.get(), command, encode_gui_reply("ERROR:Contact exists"));
  run.join();
  // The form decodes to Ann*^*Lee, and the mark *^* stands for a space inside a field. A plain +
  // also becomes a space, as between the command words.
  const std::string expected = "add-sms contact Ann Lee^|^123^|^";
  EXPECT_EQ(command.bytes, expected);
  EXPECT_EQ(length.bytes.size(), kGuiLengthDatagramSize);
  // The length counts the command as sent, after the marks are replaced: 32 bytes here, where the
  // marked form would have 34.
  EXPECT_EQ(decode_gui_length(length.bytes), expected.size());
  EXPECT_NE(result.out.find("alert('Contact exists')"), std::string::npos) << result.out;
}

// The port stays bound but unread, so formgate's datagrams are accepted and it has to rely on its
// own time limit.
TEST_F(FormgateGuiPort, SilentMsgcoreEndsInTimeNotAHang) {
  // Nobody answers: after the scaled wait the reply counts as "TIMEOUT",
  // which shows nothing and, on the export page, takes the markers away.
  test::RunResult result = post(root, "userid=4321&fileName=ieExport.html&csvExport=1", "10.0.0.5", "", kScale);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(location(result.out), "/ieExport.html?4321");
  EXPECT_EQ(result.out.find("alert"), std::string::npos);
  EXPECT_FALSE(fs::exists(root / "/var/run/csv_export"));
  EXPECT_FALSE(fs::exists(root / "/var/run/csv_export_file_location_file"));
}

}  // namespace
