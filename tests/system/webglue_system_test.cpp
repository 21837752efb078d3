// lighttpd and the glue as the unit runs them, with stand-ins that show what
// a page run or a form run was given: arguments, the per-request files, the
// body and its length.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "wire/session_record.h"

using namespace zept;
using namespace zept::test;

namespace {

// Has to equal the http-port that SetUp writes to admin_access_ports, from which the server's
// configuration is made.
constexpr int kPort = 8081;

// Reads the per-request files twice with a pause between, so a second
// request writing them meanwhile would show.
constexpr const char* kPageStandIn = R"sh(#!/bin/sh
printf 'args:'; for a in "$@"; do printf ' [%s]' "$a"; done; echo
echo "first: $(cat "$ZEPT_ROOT/var/run/user_id") $(tr '\n' ' ' <"$ZEPT_ROOT/var/run/tmp_ses_file")"
sleep 0.1
echo "again: $(cat "$ZEPT_ROOT/var/run/user_id") $(tr '\n' ' ' <"$ZEPT_ROOT/var/run/tmp_ses_file")"
)sh";

// The time and the process id in the name keep runs apart, so counting the files counts the runs.
// The length is what the glue claimed and the body is what really arrived, stored separately so
// that the two can be compared.
constexpr const char* kFormStandIn = R"sh(#!/bin/sh
run=$ZEPT_ROOT/var/tmp/form-$(date +%s%N)-$$
echo "$CONTENT_LENGTH" >"$run.length"
cat >"$run.body"
printf 'Content-type: text/html\n\n<html>handled</html>\n'
)sh";

// The old entry is removed first, so that a link at this path is replaced instead of its target
// being overwritten.
void install(const UnitRoot& root, const std::string& unit_path, const std::string& script) {
  std::filesystem::remove(root / unit_path);
  write_file(root / unit_path, script);
  chmod((root / unit_path).c_str(), 0755);
}

struct Answer {
  std::string head;
  std::string body;
};

Answer http(const std::vector<std::string>& arguments, const std::string& from = "127.0.0.1") {
  std::vector<std::string> argv{"curl", "-s", "-g", "-i", "--max-time", "20", "--interface", from};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RunResult result = run(argv);
  size_t split = result.out.find("\r\n\r\n");
  // Without a blank line the whole output counts as the head, which then shows up in the failure
  // messages.
  if (split == std::string::npos) return {result.out, ""};
  return {result.out.substr(0, split), result.out.substr(split + 4)};
}

std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(kPort) + path; }

// Returns the contents of the matching files in directory order, which is unspecified, so callers
// must not rely on the order of the runs.
std::vector<std::string> form_runs(const UnitRoot& root, const std::string& suffix) {
  std::vector<std::string> runs;
  for (const auto& entry : std::filesystem::directory_iterator(root / "/var/tmp")) {
    std::string name = entry.path().string();
    if (name.find("/form-") != std::string::npos && name.ends_with(suffix)) runs.push_back(read_file(name));
  }
  return runs;
}

class WebServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so nothing below needs the server
    // to exist.
    if (!path_exists("/usr/sbin/lighttpd")) GTEST_SKIP() << "lighttpd is not installed";
    write_file(root / "/var/config/admin_access_ports", "telnet-port=23\nhttp-port=8081\n");
    write_file(root / "/var/run/.session_file",
               encode_session_record({"127.0.0.1", "admin", 4242, 0}) +
                   encode_session_record({"127.0.0.2", "bob", 5151, 0}));
    install(root, "/bin/formgate", kFormStandIn);
    RunResult config = run({source_dir() + "/platform/web/web-config", root.path()}, root.env());
    ASSERT_EQ(config.status, 0) << config.err;
    // With -D lighttpd stays in the foreground, so the Process object holds the server itself and
    // not a parent that has already exited.
    server = Process({"/usr/sbin/lighttpd", "-D", "-f", root / "/etc/lighttpd.conf"}, {}, root / "/var/log/lighttpd");
    // Without -f curl also exits with 0 on an HTTP error, so this waits for a server that answers,
    // not for the style sheet to be found.
    ASSERT_TRUE(wait_until([] { return run({"curl", "-s", "-o", "/dev/null", url("/style.css")}).status == 0; }))
        << read_file(root / "/var/log/lighttpd.error.log");
  }

  UnitRoot root;
  Process server;
};

TEST_F(WebServer, PageRunsWithItsArgumentsAndItsOwnSession) {
  install(root, "/bin/pagefill", kPageStandIn);
  write_file(root / "/var/xscale/smsPhone.html", "");
  // The first field of the query is the session id and is not passed on; the remaining three
  // follow the page's path as arguments.
  Answer answer = http({url("/smsPhone.html?5151&[null]&1&5")}, "127.0.0.2");
  EXPECT_NE(answer.head.find("200 OK"), std::string::npos) << answer.head;
  EXPECT_NE(answer.head.find("Content-Type: text/html; charset=ISO-8859-1"), std::string::npos);
  EXPECT_EQ(answer.body,
            "args: [/var/xscale/smsPhone.html] [[null]] [1] [5]\n"
            "first: id=5151 RADDR=127.0.0.2 username=bob \n"
            "again: id=5151 RADDR=127.0.0.2 username=bob \n");
  // Escapes in arguments are decoded; a NUL cannot be an argument.
  answer = http({url("/home.html?4242&a%2Ab&caf%E9")});
  // %E9 arrives as the single byte e9, in keeping with the ISO-8859-1 of the answer, and is not
  // turned into UTF-8.
  EXPECT_NE(answer.body.find("args: [/var/xscale/home.html] [a*b] [caf\xe9]\n"), std::string::npos) << answer.body;
  EXPECT_NE(http({url("/home.html?4242&a%00b")}).head.find("400"), std::string::npos);
}

TEST_F(WebServer, NoPageWithoutTheClientsOwnSession) {
  install(root, "/bin/pagefill", kPageStandIn);
  struct Case {
    const char* path;
    const char* from;
    const char* location;  // "" for a rendered page
  };
  // A missing id or 0 means not logged in and leads to the login page; an id that does not belong
  // to the address leads to the error page. The last two pages are public and are rendered even
  // with somebody else's id.
  const Case cases[] = {
      {"/home.html?4242", "127.0.0.2", "/accessError.html"},  // admin's address used from elsewhere
      {"/home.html?5151", "127.0.0.1", "/accessError.html"},
      {"/home.html?1234", "127.0.0.1", "/accessError.html"},
      {"/home.html", "127.0.0.1", "/login.html"},
      {"/home.html?0", "127.0.0.1", "/login.html"},
      {"/login.html", "127.0.0.3", ""},
      {"/accessError.html?4242", "127.0.0.3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " from " + c.from);
    Answer answer = http({url(c.path)}, c.from);
    if (*c.location) {
      EXPECT_NE(answer.head.find("302"), std::string::npos) << answer.head;
      EXPECT_NE(answer.head.find(std::string("Location: ") + c.location), std::string::npos) << answer.head;
      // The body must be empty, so that no part of the page goes out along with the redirect.
      EXPECT_EQ(answer.body, "");
    } else {
      // Public pages run without anyone's session.
      EXPECT_NE(answer.body.find("first: id=0 RADDR=" + std::string(c.from) + " username= "), std::string::npos)
          << answer.body;
    }
  }
  // Asked with a valid session, so the 404 is about the page and not about access.
  EXPECT_NE(http({url("/missing.html?4242")}).head.find("404"), std::string::npos);
}

TEST_F(WebServer, StartPageLeadsOnOnlyTheBrowserOfTheLastLogin) {
  // The start page carries the session id of the last login, so handing it to another address
  // would give that session away.
  write_file(root / "/var/xscale/index.html", "<script>\nvar url=\"home.html?4242\"\n</script>\n");
  Answer own = http({url("/index.html?0")});
  EXPECT_NE(own.body.find("home.html?4242"), std::string::npos) << own.head << own.body;
  Answer other = http({url("/")}, "127.0.0.2");
  EXPECT_NE(other.head.find("Location: /login.html"), std::string::npos) << other.head;
  // The id must not appear in the body of the refusal either.
  EXPECT_EQ(other.body.find("4242"), std::string::npos);
}

TEST_F(WebServer, TheRealRendererFillsTheAdministratorsHomePage) {
  Answer answer = http({url("/home.html?4242")});
  EXPECT_NE(answer.body.find("<title>Home"), std::string::npos) << answer.body;
  // A marker left in the output would mean that the renderer did not fill in part of the page.
  EXPECT_EQ(answer.body.find("~webscript"), std::string::npos);
  EXPECT_EQ(answer.body.find("accessError.html"), std::string::npos) << "the administrator was sent away";
  // The home page is open to SMS users too; an administrator's page sends
  // them away by itself.
  Answer bob_home = http({url("/home.html?5151")}, "127.0.0.2");
  EXPECT_EQ(bob_home.body.find("accessError.html"), std::string::npos) << bob_home.body;
  // Here the glue lets bob through, as his session is valid; it is the rendered page that sends
  // him away.
  Answer bob = http({url("/smsUsers.html?5151&1")}, "127.0.0.2");
  EXPECT_NE(bob.body.find("window.location.href='accessError.html'"), std::string::npos) << bob.body;
}

TEST_F(WebServer, TwoUsersAtOnceEachSeeTheirOwnFiles) {
  install(root, "/bin/pagefill", kPageStandIn);
  // Sized before the threads start, so each one writes its own element without a lock and nothing
  // is reallocated under it.
  std::vector<Answer> answers(8);
  std::vector<std::thread> clients;
  for (size_t i = 0; i < answers.size(); ++i) {
    clients.emplace_back([&answers, i] {
      answers[i] = i % 2 ? http({url("/smsSend.html?5151")}, "127.0.0.2") : http({url("/smsSend.html?4242")});
    });
  }
  // Joining makes the answers complete before they are read below.
  for (std::thread& client : clients) client.join();
  for (size_t i = 0; i < answers.size(); ++i) {
    std::string own = i % 2 ? "id=5151 RADDR=127.0.0.2 username=bob " : "id=4242 RADDR=127.0.0.1 username=admin ";
    EXPECT_NE(answers[i].body.find("first: " + own + "\nagain: " + own + "\n"), std::string::npos) << answers[i].body;
  }
}

TEST_F(WebServer, FormsReachTheHandlerOnlyFromTheirSessionsAddress) {
  const std::string body = "fileName=smsSend.html&userid=5151&smsText=hi+there";
  Answer refused = http({"--data-binary", body, url("/cgi-bin/formgate")}, "127.0.0.1");
  EXPECT_NE(refused.head.find("Location: /accessError.html"), std::string::npos) << refused.head;
  Answer anonymous = http({"--data-binary", "fileName=smsSend.html&smsText=x", url("/cgi-bin/formgate")});
  EXPECT_NE(anonymous.head.find("Location: /accessError.html"), std::string::npos) << anonymous.head;
  // A redirect alone would not prove that the handler stayed idle; the absence of its files does.
  EXPECT_TRUE(form_runs(root, ".body").empty());

  Answer own = http({"--data-binary", body, url("/cgi-bin/formgate")}, "127.0.0.2");
  EXPECT_EQ(own.body, "<html>handled</html>\n");
  // A login has no session yet, so userid=0 is let through even from an address without one.
  Answer login = http({"--data-binary", "fileName=index.html&userid=0&userName=x&password=y",
                       url("/cgi-bin/formgate")}, "127.0.0.9");
  EXPECT_EQ(login.body, "<html>handled</html>\n");
  std::vector<std::string> bodies = form_runs(root, ".body");
  ASSERT_EQ(bodies.size(), 2u);
  // Either position is accepted because form_runs gives no fixed order.
  EXPECT_TRUE(bodies[0] == body || bodies[1] == body);

  EXPECT_NE(http({url("/cgi-bin/formgate")}).head.find("405"), std::string::npos);
  // Bodies beyond any form are refused before anything runs.
  std::string huge(1100 * 1024, 'a');
  // The 1,126,400 letters go through a file, since Linux does not allow a single command-line
  // argument of that size.
  write_file(root / "/var/tmp/huge", "userid=5151&x=" + huge);
  EXPECT_NE(http({"--data-binary", "@" + root / "/var/tmp/huge", url("/cgi-bin/formgate")}, "127.0.0.2").head.find("413"),
            std::string::npos);
  // Still the two runs from before, so neither the GET nor the oversized body reached the handler.
  EXPECT_EQ(form_runs(root, ".body").size(), 2u);
}

// The glue run as the web server runs it, with a body shorter than its
// CONTENT_LENGTH claims (a client that lies, or went away).
TEST_F(WebServer, TheHandlerGetsTheBytesThatCameAndTheirTrueLength) {
  // The argument after the script becomes $0, so the glue reads its input from the pipe. It gets
  // 15 bytes and then end of input, although 4000 were announced.
  RunResult result = run({"sh", "-c", "printf 'userid=5151&a=b' | \"$0\"", root / "/bin/webglue"},
                         {{"ZEPT_ROOT", root.path()}, {"SCRIPT_NAME", "/cgi-bin/formgate"},
                          {"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "4000"}, {"REMOTE_ADDR", "127.0.0.2"}});
  EXPECT_EQ(result.out, "Content-type: text/html\n\n<html>handled</html>\n");
  // The handler must be told 15, the number of bytes that came; given 4000, a handler that trusts
  // the length would wait for or expect data that does not exist.
  EXPECT_EQ(form_runs(root, ".length"), std::vector<std::string>{"15\n"});
  EXPECT_EQ(form_runs(root, ".body"), std::vector<std::string>{"userid=5151&a=b"});

  // Too large, negative and not wholly numeric: the three are answered alike, with 413.
  for (const char* length : {"2000000", "-1", "12x"}) {
    result = run({root / "/bin/webglue"}, {{"ZEPT_ROOT", root.path()}, {"SCRIPT_NAME", "/cgi-bin/formgate"},
                                           {"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", length},
                                           {"REMOTE_ADDR", "127.0.0.2"}});
    EXPECT_NE(result.out.find("Status: 413"), std::string::npos) << length;
  }
  // Without a form handler the answer says so, and nothing hangs.
  std::filesystem::remove(root / "/bin/formgate");
  // The session is valid, so the request gets past the access check and fails on the missing
  // handler.
  Answer answer = http({"--data-binary", "userid=5151", url("/cgi-bin/formgate")}, "127.0.0.2");
  EXPECT_NE(answer.head.find("503"), std::string::npos) << answer.head;
}

}  // namespace
