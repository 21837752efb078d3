// pushpost against real servers over loopback: lighttpd with a recording
// CGI, a scripted HTTP server for the faulty answers and a raw TCP server.
// The test stands in for rxvault: it binds rxvault's answer socket, writes
// the body file and sends the post command as rxvault does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "datagram.h"
#include "push_servers.h"
#include "test_support.h"
#include "wire/endpoints.h"
#include "wire/push_handover.h"
#include "wire/push_notice.h"
#include "wire/push_setting.h"

using namespace std::chrono_literals;
using zept::test::path_exists;
using zept::test::read_file;
using zept::test::wait_until;
using zept::test::write_file;

namespace {

// Goes to pushpost through root.env only; the waits written in this file, such as 30 and 5
// seconds, are real time.
constexpr double kScale = 0.02;
constexpr int kHttpPort = 8080;
constexpr int kScriptedPort = 8081;
constexpr int kTcpPort = 8082;

// A body as rxvault prepares it, with the texts that need care.
const std::string kXml =
    "XMLDATA=<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Response>\r\n<MessageNotification>\r\n"
    "<ModemNumber>1</ModemNumber>\r\n<SenderNumber>+4917</SenderNumber>\r\n<Date>24/01/02</Date>\r\n"
    "<Time>10:00:00</Time>\r\n<Message>say \"hi\" &amp; 5&#37; &lt;b&gt;\r\nline two 00480069</Message>\r\n"
    "</MessageNotification>\r\n</Response>";

// Each test gets its own root and its own pushpost process. The test holds rxvault's end of the
// conversation: notify and post send from the answers socket, and next_answer reads pushpost's
// words from the same socket. Settings changed with set last until the test ends.
class PushServers : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(root / "/var/config/http_server_conf", "status=enable\nprotocol=1\n");
    write_file(root / "/var/config/http_server_conf_1",
               "hostname=127.0.0.1\nport=" + std::to_string(kHttpPort) + "\ndefault-page=\n");
    // Must be bound before pushpost starts, because a UNIX datagram sent to a path that no socket
    // is bound to is not delivered, and the first word checked below would be missing.
    answers = zept::bind_unix_datagram(root / zept::endpoints::kPushAnswerSocket);
    ASSERT_TRUE(answers);
    pushpost = zept::test::Process({root / "/bin/pushpost"}, root.env(kScale));
    // Its first word once it is up.
    ASSERT_EQ(next_answer(), "req_sms_data 0");
  }

  void TearDown() override {
    pushpost.signal(SIGTERM);
    pushpost.wait(5s);
  }

  // Reads the log meanwhile: its socket holds only a few lines.
  std::string next_answer(double seconds = 30) {
    // Each pass drains the log and then waits up to 20 ms for a datagram, so pushpost cannot stay
    // blocked on a full log socket while the test waits for its answer.
    bool ready = wait_until([&] {
      log.lines();
      return zept::wait_readable(answers.get(), 0.02) == 1;
    }, std::chrono::milliseconds(static_cast<int>(seconds * 1000)), 1ms);
    // A time-out becomes an ordinary string, so the caller's comparison fails with a readable
    // mismatch.
    if (!ready) return "(none)";
    zept::Datagram d;
    zept::receive_datagram(answers.get(), 512, d);
    return std::string(d.text());
  }

  // Sent from the answers socket, so the sender address is rxvault's path. A failed ASSERT here
  // returns from this helper only; the test itself goes on.
  void notify(const std::string& datagram) {
    ASSERT_TRUE(zept::send_unix(answers.get(), root / zept::endpoints::kPushpostSocket, datagram));
  }
  void set(const std::string& key, const std::string& value) { notify(zept::encode_push_setting(key, value)); }

  // One post of `body` as rxvault hands it over; pushpost's answer.
  std::string post(const std::string& body) {
    std::string bytes = body;
    // The file holds the body plus a closing NUL. It has to be complete before the request below
    // names it, since pushpost may open it at once.
    bytes.push_back('\0');
    write_file(root / zept::kPushBodyFile, bytes);
    notify(zept::encode_post_request(zept::kPushBodyFile));
    return next_answer();
  }

  bool logged(const std::string& text) {
    for (const std::string& line : log.lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // Polls because the answer and the log line travel over different sockets: seeing one does not
  // mean that the other has arrived.
  bool wait_logged(const std::string& text) {
    return wait_until([&] { return logged(text); }, 5s);
  }

  // log is built from root, and members are constructed in the order of declaration, so root has
  // to stay ahead of it. Destruction runs backwards and leaves root until last.
  zept::test::UnitRoot root;
  zept::test::LogSink log{root / "/dev/log"};
  zept::UniqueFd answers;
  zept::test::Process pushpost;
  zept::test::TempDir servers;
};

TEST_F(PushServers, LighttpdGetsEachPostWholeAndTheXmlPartDecodesToTheBody) {
  ASSERT_TRUE(zept::test::lighttpd_available());
  zept::test::Process lighttpd = zept::test::start_lighttpd(servers.path(), kHttpPort);
  std::string body = "username=u&password=p&" + kXml;
  EXPECT_EQ(post(body), "np_delivery_success");
  EXPECT_FALSE(path_exists(root / zept::kPushBodyFile));
  std::vector<std::string> posts = zept::test::lighttpd_posts(servers.path());
  ASSERT_EQ(posts.size(), 1u) << read_file(servers / "error.log");
  // The form as it arrived: credentials plain, the XML part percent-encoded.
  EXPECT_TRUE(posts[0].starts_with("username=u&password=p&XMLDATA=%3C%3Fxml%20version")) << posts[0];
  // The XML escape travels as plain text: the & of &amp; becomes %26 and its semicolon %3B, so no
  // raw & is left that would split the form field.
  EXPECT_NE(posts[0].find("say%20%22hi%22%20%26amp%3B"), std::string::npos) << posts[0];
  EXPECT_TRUE(posts[0].ends_with("\r\n"));
  // Both substr calls skip the 8 characters of "XMLDATA=". pushpost ends the form with a CRLF that
  // kXml does not have, so it is added to the expected text; the file's closing NUL must not show
  // up.
  EXPECT_EQ(zept::test::form_decode(posts[0].substr(posts[0].find("XMLDATA=") + 8)), kXml.substr(8) + "\r\n");

  // A named page.
  set("default_page", "post.cgi");
  EXPECT_EQ(post(kXml), "np_delivery_success");
  // The posts pile up in the same servers directory, so the second one makes the count 2.
  EXPECT_EQ(zept::test::lighttpd_posts(servers.path()).size(), 2u);
}

// One pushpost process goes through all the cases in turn, so each case also shows that the
// failure before it left pushpost able to post again.
TEST_F(PushServers, FaultyHttpServersFailThePostAndNothingHangs) {
  set("port", std::to_string(kScriptedPort));
  struct Case {
    const char* name;
    std::vector<std::string> server;
    const char* answer;
    const char* log_text;
  };
  // The doubled backslashes hand the server a literal \r\n sequence as its argument, and turning
  // that into line ends is left to the server.
  std::vector<Case> cases = {
      {"200 in slow pieces", {"--pieces", "6", "--piece-ms", "100"}, "np_delivery_success",
       "response from server: HTTP/1.1 200 OK"},
      {"200 then a megabyte", {"--big", "1048576"}, "np_delivery_success", "Non-Polling Receive API Delivery was successful"},
      {"500", {"--answer", "HTTP/1.1 500 Internal Server Error\\r\\n\\r\\n"}, "np_delivery_failed",
       "faillog: FAILED DUE TO:500 Internal Server Error"},
      {"garbage", {"--answer", "220 mail.example ESMTP\\r\\n"}, "np_delivery_failed",
       "Got a non-HTTP response. The first line was:220 mail.example ESMTP"},
      {"a megabyte of garbage", {"--answer", "", "--big", "1048576"}, "np_delivery_failed",
       "Got a non-HTTP response"},
      {"closes early", {"--close"}, "np_delivery_failed", "Failed to connect to server."},
      {"never answers", {"--silent"}, "np_delivery_failed", "No response from server , Timed out."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case keeps the record file free of earlier requests, which the
    // count of 1 below depends on.
    zept::test::TempDir dir;
    zept::test::Process server = zept::test::start_scripted_server(kScriptedPort, dir / "record", c.server);
    EXPECT_EQ(post(kXml), c.answer);
    EXPECT_TRUE(wait_logged(c.log_text)) << c.log_text;
    // The next case starts its server on the same port, so this one has to be dead and reaped
    // first.
    server.signal(SIGKILL);
    server.wait();
    if (std::string(c.name) == "500") {
      std::vector<std::string> requests = zept::test::scripted_requests(dir / "record");
      ASSERT_EQ(requests.size(), 1u);
      const std::string& r = requests[0];
      EXPECT_TRUE(r.starts_with("POST / HTTP/1.1\r\nHOST: 127.0.0.1:" + std::to_string(kScriptedPort) + "\r\n")) << r;
      // The body begins 4 bytes after the start of the blank line's CRLFCRLF, and Content-Length
      // has to equal all the bytes from there to the end of the request.
      size_t body_at = r.find("\r\n\r\n") + 4;
      EXPECT_NE(r.find("Content-Length: " + std::to_string(r.size() - body_at) + "\r\n"), std::string::npos);
    }
  }
  // Nothing listens at all.
  EXPECT_EQ(post(kXml), "np_delivery_failed");
  EXPECT_TRUE(wait_logged("Unable to Connect to Server."));
  // A host that does not resolve.
  set("hostname", "no-such-host.invalid");
  EXPECT_EQ(post(kXml), "np_delivery_failed");
  EXPECT_TRUE(wait_logged("Unknown HOST, Unable to resolve hostname."));
  EXPECT_TRUE(pushpost.running());
}

// The settings and the post leave from one socket for another, so they arrive in the order sent
// and no wait is needed between set and post.
TEST_F(PushServers, TcpServersAnswerConnectedOrErr) {
  set("protocol", "0");
  set("port", std::to_string(kTcpPort));
  set("authentication", "1");
  std::string body = "user\r\nPa55w0rd\r\n1\r\n+4917\r\n24/01/02\r\n10:00:00\r\nhello\r\n";
  {
    // Each server has a block of its own, because the second one needs the same port as the first.
    zept::test::TempDir dir;
    zept::test::Process server =
        zept::test::start_scripted_server(kTcpPort, dir / "record", {"--tcp", "--answer", "Connected"});
    EXPECT_EQ(post(body), "np_delivery_success");
    std::vector<std::string> requests = zept::test::scripted_requests(dir / "record");
    ASSERT_EQ(requests.size(), 1u);
    // The length covers the CRLF that pushpost adds: this body has 53 bytes, so the header must
    // say 55.
    EXPECT_EQ(requests[0], "From: Telvora Zept/1.41\r\nAuthentication: ON\r\nData-Length: " +
                               std::to_string(body.size() + 2) + "\r\n\r\n" + body + "\r\n");
  }
  {
    zept::test::TempDir dir;
    zept::test::Process server =
        zept::test::start_scripted_server(kTcpPort, dir / "record", {"--tcp", "--answer", "ERR"});
    EXPECT_EQ(post(body), "np_delivery_failed");
    EXPECT_TRUE(wait_logged("TCP Server Responded with: ERR"));
  }
  // The failed body went to the log, its password masked.
  EXPECT_TRUE(logged("TCP Non-Polling Receive API message that failed"));
  // The absence counts for something only because the line before showed that the failed body was
  // logged.
  EXPECT_FALSE(logged("Pa55w0rd"));
}

TEST_F(PushServers, TheIntervalTimerAsksForWorkAndStatusDisableEndsPushpost) {
  notify(zept::encode_push_timer("1"));
  // Setting the timer brings a request for work at once; the one after it comes from the timer
  // running out.
  EXPECT_EQ(next_answer(), "req_sms_data 1");
  EXPECT_EQ(next_answer(5), "req_sms_data 1");  // the timer, one unit second on
  EXPECT_TRUE(logged("Non-Polling Interval Timer Fired."));
  // An unsent body lies ready when the push is disabled, and pushpost must remove it before it
  // ends.
  std::string leftover = "x";
  leftover.push_back('\0');
  write_file(root / zept::kPushBodyFile, leftover);
  set("status", "disable");
  // Comparing with an optional makes a process that has not ended fail the check, as well as one
  // with another exit status.
  EXPECT_EQ(pushpost.wait(10s), std::optional<int>(1));
  EXPECT_FALSE(path_exists(root / zept::kPushBodyFile));
}

// The requested name starts with /var/tmp/ but its .. leads to /var/config/secret. A check of the
// prefix alone would accept it, and a post would send the file's text and remove the file, as it
// does with a delivered body.
TEST_F(PushServers, OnlyTheHandOverFileOrTemporaryFilesArePosted) {
  std::string planted = root / "/var/config/secret";
  write_file(planted, "XMLDATA=<?xml secret");
  notify(zept::encode_post_request("/var/tmp/../config/secret"));
  EXPECT_EQ(next_answer(), "np_delivery_failed");
  EXPECT_TRUE(path_exists(planted));
}

}  // namespace
