// The web login: the administrator and the web users, sessions pushed out,
// a full table, refusals and their notice, and the files the web server
// reads.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cgi_common_api.h"
#include "form_handler.h"
#include "login.h"
#include "password_hash.h"
#include "process_unit_root.h"
#include "wire/session_record.h"

namespace zept::formgate {
namespace {

using zept::test::read_unit;
using zept::test::unit_exists;
using zept::test::write_unit;

// The start page sends the browser to whatever stands in url. A login works by rewriting that
// value, which start_page() reads back.
const std::string kIndex = "<script>\nurl=\"login.html\"\nlocation = url;\n</script>\n";

// Each test starts with an administrator, two web users of different levels and a start page that
// leads to the login. log_in() posts the form through the real handler; the static helpers then
// read the files it leaves behind.
class Login : public zept::test::UnitRootTest {
 protected:
  Login() : UnitRootTest({"/var/run", "/var/config", "/var/xscale"}) {}
  void SetUp() override {
    UnitRootTest::SetUp();
    // The two files differ in form: the administrator's line uses colons, the web users' lines end
    // each field with ^|^. Both hold password hashes, so the tests log in with the plain text that
    // was hashed here.
    write_unit(kAdminPasswordFile, "admin:" + hash_password("factory") + ":\n");
    write_unit(kWebUsersFile, "bob^|^" + hash_password("bobpw") + "^|^Sender^|^\n" + "eve^|^" +
                                  hash_password("evepw") + "^|^Admin^|^\n");
    write_unit(kStartPage, kIndex);
  }

  // The login form posted from `address`; the answer document.
  std::string log_in(const std::string& user, const std::string& password, const std::string& address) {
    std::string answer;
    PostedForm form{{{"fileName", "index.html"}, {"userid", "0"}, {"userName", user}, {"password", password}},
                    false};
    // The first callback stands in for sending a command and always answers TIMEOUT, so a login
    // cannot depend on it. The second gathers the answer, which may come in several pieces.
    handle_post(
        form, address, [](const std::string&, int, bool) { return std::string("TIMEOUT"); },
        [&](std::string_view text) { answer += text; });
    return answer;
  }

  // The file holds "id=" and the number, so the number starts at position 3.
  static int32_t logged_in_id() {
    std::string text = read_unit("/var/run/user_id");
    EXPECT_EQ(text.rfind("id=", 0), 0u) << text;
    return static_cast<int32_t>(std::stol(text.substr(3)));
  }
  static std::string start_page() {
    std::string index = read_unit(kStartPage);
    // Skips the five characters of url=" and reads up to the next quote.
    size_t at = index.find("url=\"") + 5;
    return index.substr(at, index.find('"', at) - at);
  }
  static std::vector<SessionRecord> sessions() { return decode_session_file(read_unit(kSessionFile)); }
};

TEST_F(Login, AdministratorLandsOnHome) {
  std::string answer = log_in("admin", "factory", "10.0.0.1");
  // The answer leads back to the index page, whose rewritten url then takes the browser on to the
  // home page with its new session id.
  EXPECT_NE(answer.find("window.location = '/index.html?0'"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("alert"), std::string::npos);
  int32_t id = logged_in_id();
  EXPECT_GE(id, kFirstSessionId);
  EXPECT_EQ(start_page(), "home.html?" + std::to_string(id));
  // Must hold before sessions()[0] is read, or the index would go past the end.
  ASSERT_EQ(sessions().size(), 1u);
  EXPECT_EQ(sessions()[0].ip, "10.0.0.1");
  EXPECT_EQ(sessions()[0].id, id);
  EXPECT_EQ(sessions()[0].auth, 0);
  // The password must not be echoed in the answer.
  EXPECT_EQ(answer.find("factory"), std::string::npos);

  // Again from another client: the first session is pushed out and named.
  answer = log_in("admin", "factory", "10.0.0.2");
  EXPECT_NE(answer.find("alert('admin from 10.0.0.1 will be logged out.')"), std::string::npos) << answer;
  ASSERT_EQ(sessions().size(), 1u);
  EXPECT_EQ(sessions()[0].ip, "10.0.0.2");
  EXPECT_NE(sessions()[0].id, id);
  // The old id no longer opens anything, even from the address it belonged to.
  EXPECT_FALSE(session_of_client(id, "10.0.0.1"));
}

TEST_F(Login, AdministratorPushesTheFirstSessionOutOfAFullTable) {
  std::string full;
  // Twenty records fill the table: the web user below is turned away and the count stays at 20.
  for (int i = 0; i < 20; ++i)
    full += encode_session_record({"10.0.2." + std::to_string(i), "user" + std::to_string(i), 5000 + i, 0});
  write_unit(kSessionFile, full);
  std::string answer = log_in("admin", "factory", "10.0.0.1");
  EXPECT_NE(answer.find("alert('User user0 from 10.0.2.0 will be logged out.')"), std::string::npos) << answer;
  // Holds the id of the session pushed out, which is the first record, 5000.
  EXPECT_EQ(read_unit("/var/run/logged_out"), "5000\n");
  ASSERT_EQ(sessions().size(), 20u);
  // The administrator takes over the place of the removed session, so the other nineteen stay.
  EXPECT_EQ(sessions()[0].user, "admin");
  EXPECT_EQ(start_page(), "home.html?" + std::to_string(logged_in_id()));

  // A web user finds no place.
  answer = log_in("bob", "bobpw", "10.0.0.3");
  EXPECT_NE(answer.find("alert('Max users have logged in.')"), std::string::npos) << answer;
  // A refusal also sets the start page back to the login, so the administrator's page from the
  // step before is not handed on.
  EXPECT_EQ(start_page(), "login.html");
  EXPECT_TRUE(unit_exists("/var/run/tmp_flag"));
  EXPECT_EQ(sessions().size(), 20u);
}

TEST_F(Login, WebUsersLandOnSendSms) {
  // The sender and (as mended) a user of any other level alike.
  for (const char* user : {"bob", "eve"}) {
    std::string answer = log_in(user, std::string(user) + "pw", "10.0.0.4");
    EXPECT_EQ(answer.find("alert"), std::string::npos) << answer;
    int32_t id = logged_in_id();
    EXPECT_EQ(start_page(), "smsSend.html?" + std::to_string(id)) << user;
    EXPECT_TRUE(session_of_client(id, "10.0.0.4"));
  }
  // Two sessions from one address stay side by side, because the users differ.
  EXPECT_EQ(sessions().size(), 2u);
}

TEST_F(Login, RefusalsChangeNoSession) {
  write_unit(kSessionFile, encode_session_record({"10.0.0.9", "eve", 4000, 0}));
  // Kept as raw text, so that any rewrite of the session file by a refused login is noticed.
  const std::string before = read_unit(kSessionFile);
  // 40 characters are refused even when the first 39 match.
  // A web user's line under the administrator's name opens nothing.
  write_unit(kWebUsersFile, "admin^|^" + hash_password("webpw") + "^|^Sender^|^\n" + "long^|^" +
                                hash_password(std::string(39, 'p')) + "^|^Sender^|^\n");
  struct Case {
    std::string user;
    std::string password;
  } cases[] = {
      {"admin", "wrong"}, {"admin", "webpw"}, {"bob", "factory"}, {"nobody", "x"}, {"", ""},
      {"long", std::string(40, 'p')}, {std::string(40, 'a'), "factory"},
  };
  for (const Case& c : cases) {
    // Removed before each attempt, so that the notice read below belongs to this case and not to
    // the one before.
    std::remove(zept::test::host("/var/run/invalidlogin").c_str());
    std::string answer = log_in(c.user, c.password, "10.0.0.7");
    EXPECT_NE(answer.find("alert('Authentication Failed, Relogin')"), std::string::npos) << c.user;
    EXPECT_NE(answer.find("window.location = '/index.html?0'"), std::string::npos);
    EXPECT_EQ(read_unit(kSessionFile), before) << c.user;
    EXPECT_EQ(start_page(), "login.html");
    EXPECT_EQ(read_unit("/var/run/tmp_flag"), "");
    std::string notice = read_unit("/var/run/invalidlogin");
    // The notice carries the client's address and at most 49 characters of the user name; the
    // longest name in these cases has 40 and stays whole.
    EXPECT_EQ(notice, "Invalid_Web_Login TelvoraZept 10.0.0.7 " + c.user.substr(0, 49) + "\n");
    // Searching for an empty text always succeeds at position 0, so the check makes sense only for
    // a real password.
    if (!c.password.empty()) {
      EXPECT_EQ(notice.find(c.password), std::string::npos);
    }
  }
  // The session that was open before the refusals is still valid.
  EXPECT_TRUE(session_of_client(4000, "10.0.0.9"));
  // The login of a user with 39 characters still works.
  log_in("long", std::string(39, 'p'), "10.0.0.7");
  EXPECT_EQ(start_page(), "smsSend.html?" + std::to_string(logged_in_id()));
}

TEST(SessionIds, DrawnAtRandomInRange) {
  std::set<int32_t> ids;
  for (int i = 0; i < 200; ++i) {
    std::optional<int32_t> id = draw_session_id();
    // The draw can come back empty, so this has to stop the test before the value is used.
    ASSERT_TRUE(id);
    EXPECT_GE(*id, kFirstSessionId);
    ids.insert(*id);
  }
  // The set drops repeats, so up to four of the 200 draws may coincide; a counter would pass this
  // check as well, but ids from a small range would not.
  EXPECT_GT(ids.size(), 195u);
}

}  // namespace
}  // namespace zept::formgate
