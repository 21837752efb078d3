/*
 * Checks the decisions a web request passes through before a page is rendered or a form is
 * handled. A page address is split into a session id and arguments, a form body into its user ids
 * and page name; these facts are then held against the session records and the client's address to
 * get a page or post answer. For the start page, the id comes from the page's own text instead of
 * the query. The last test checks the texts that carry the chosen session, or nobody, onward.
 */
#include "web_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zept::web {
namespace {

TEST(PageQuery, IdThenArgumentsInOrder) {
  struct Case {
    const char* query;
    std::optional<int> id;
    std::vector<std::string> arguments;
    bool usable;
  };
  // The piece before the first "&" is the id if it is a whole number that fits an int: 2147483647
  // is taken, 2147483648 gives no id. A bad or empty id does not spoil the arguments behind it, so
  // "&1" still yields "1". Escapes are decoded after the split, and a decoded NUL stays in its
  // argument but makes the query unusable.
  const Case cases[] = {
      {"", std::nullopt, {}, true},
      {"77", 77, {}, true},
      {"77&[null]&1&5", 77, {"[null]", "1", "5"}, true},
      {"4242&a*^*b&", 4242, {"a*^*b", ""}, true},
      {"4242&%5Bnull%5D&caf%E9", 4242, {"[null]", "caf\xe9"}, true},
      {"4242&50%&%zz&%4", 4242, {"50%", "%zz", "%4"}, true},  // broken escapes stay as they are
      {"4242&a%00b", 4242, {std::string("a\0b", 3)}, false},
      {"-5&x", std::nullopt, {"x"}, true},
      {"12ab", std::nullopt, {}, true},
      {"2147483647", 2147483647, {}, true},
      {"2147483648", std::nullopt, {}, true},
      {"99999999999999999999", std::nullopt, {}, true},
      {"&1", std::nullopt, {"1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    PageQuery query = parse_page_query(c.query);
    EXPECT_EQ(query.id, c.id);
    EXPECT_EQ(query.arguments, c.arguments);
    EXPECT_EQ(query.usable, c.usable);
  }
}

// The name needs its leading slash, may hold no second one, may not start with a dot and has to
// end in ".html", so a name like "/sub/page.html" cannot reach another folder.
TEST(TemplateName, OnlyPlainPageNamesInTheTemplateFolder) {
  const std::pair<const char*, bool> cases[] = {
      {"/home.html", true},
      {"/smsSend.html", true},
      {"/ip_redirection.html", true},
      {"/a-b.c.html", true},
      {"/.html", false},
      {"/.hidden.html", false},
      {"/../etc/passwd.html", false},
      {"/sub/page.html", false},
      {"/page.htm", false},
      {"/page.html.in", false},
      {"home.html", false},
      {"/pa ge.html", false},
      {"", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(is_template_name(name), expected) << name;
}

// Each userid is kept, in order and decoded, so that a later check can look at all of them. Of
// several fileName fields the last one counts: "sms%53ent.html%3F7" replaces "smsSend.html" and
// becomes "smsSent.html?7".
TEST(FormFacts, ReadsUseridsAndPageAsTheHandlerWould) {
  FormFacts facts = form_facts("fileName=smsSend.html&userid=12&smsText=a+b&userid=%31%32&fileName=sms%53ent.html%3F7");
  EXPECT_EQ(facts.userids, (std::vector<std::string>{"12", "12"}));
  EXPECT_EQ(facts.file_name, "smsSent.html?7");

  // A value ends at a decoded NUL, and a name too.
  facts = form_facts("userid=12%00999&user%00id=5");
  // "user%00id" is cut to the name "user", so its 5 is not taken as a user id.
  EXPECT_EQ(facts.userids, (std::vector<std::string>{"12"}));

  EXPECT_TRUE(form_facts("").userids.empty());
  // A name without "=" still counts as a field with an empty value; it is not the same as having
  // no userid.
  EXPECT_EQ(form_facts("userid").userids, (std::vector<std::string>{""}));
}

TEST(FormFacts, FieldsPastTheSeventiethAreNotSeen) {
  std::string body;
  // These 69 fillers leave room for one more field. With "g=1" in between, userid becomes the 71st
  // and is dropped.
  for (int i = 0; i < 69; ++i) body += "f" + std::to_string(i) + "=x&";
  EXPECT_EQ(form_facts(body + "userid=1").userids.size(), 1u);           // the 70th
  EXPECT_TRUE(form_facts(body + "g=1&userid=1").userids.empty());        // the 71st
}

TEST(StartPage, TheIdOfTheLastLoginsPage) {
  // The id has to be a number other than 0 that ends at the closing quote or at "&": "5&x" gives
  // 5, while "12x" gives nothing. An address without an id, such as login.html, points at no
  // session.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"<script>\nvar url=\"login.html\"\n</script>\n", std::nullopt},
      {"<script>\nvar url=\"home.html?4242\"\n</script>\n", 4242},
      {"var url=\"smsSend.html?31337\"\n", 31337},
      {"url='home.html?5&x'", 5},
      {"url=\"home.html?0\"\n", std::nullopt},
      {"url=\"home.html?12x\"\n", std::nullopt},
      {"no address here\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, id] : cases) EXPECT_EQ(start_page_session(text), id) << text;
}

// Two logins from different addresses, shared by the page and post tests. The fixture is built
// anew for each test, so a test may add records without touching the others.
class Sessions : public ::testing::Test {
 protected:
  std::vector<SessionRecord> sessions{
      {"127.0.0.1", "admin", 4242, 0},
      {"127.0.0.2", "bob", 5151, 0},
  };
  // A start page whose last login was admin's, matching the first record above.
  const std::string index_admin = "var url=\"home.html?4242\"\n";
};

TEST_F(Sessions, PagesOnlyForTheSessionsOwnAddress) {
  struct Case {
    const char* page;
    const char* query;
    const char* client;
    PageAnswer answer;
    const char* user;  // of the session the page runs for
  };
  const Case cases[] = {
      {"/home.html", "4242", "127.0.0.1", PageAnswer::kRender, "admin"},
      {"/smsSend.html", "5151&x", "127.0.0.2", PageAnswer::kRender, "bob"},
      {"/home.html", "4242", "127.0.0.2", PageAnswer::kToAccessError, ""},   // a leaked address
      {"/home.html", "9999", "127.0.0.1", PageAnswer::kToAccessError, ""},   // no such session
      {"/home.html", "", "127.0.0.1", PageAnswer::kToLogin, ""},
      {"/home.html", "0", "127.0.0.1", PageAnswer::kToLogin, ""},
      {"/home.html", "4242", "", PageAnswer::kToAccessError, ""},
      {"/login.html", "", "10.0.0.9", PageAnswer::kRenderPublic, ""},
      {"/accessError.html", "4242", "10.0.0.9", PageAnswer::kRenderPublic, ""},
      // The start page leads on only the browser of the login it points at,
      // whatever id the address carries.
      {"/index.html", "0", "127.0.0.1", PageAnswer::kRender, "admin"},
      {"/index.html", "5151", "127.0.0.2", PageAnswer::kToLogin, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + "?" + c.query + " from " + c.client);
    PageDecision decision = decide_page(c.page, parse_page_query(c.query), sessions, c.client, index_admin);
    EXPECT_EQ(decision.answer, c.answer);
    // An empty user in the table stands for a decision that carries no session.
    EXPECT_EQ(decision.session ? decision.session->user : "", c.user);
  }
}

TEST_F(Sessions, StartPageAtTheLoginPageIsForEveryone) {
  PageDecision decision =
      decide_page("/index.html", {}, sessions, "10.1.1.1", "var url=\"login.html\"\n");
  EXPECT_EQ(decision.answer, PageAnswer::kRenderPublic);
  // A session that was replaced since: the start page points at nobody's.
  decision = decide_page("/index.html", {}, sessions, "127.0.0.1", "var url=\"home.html?1111\"\n");
  EXPECT_EQ(decision.answer, PageAnswer::kToLogin);
}

TEST_F(Sessions, TheFirstRecordOfAnIdDecides) {
  sessions.push_back({"127.0.0.3", "eve", 4242, 0});
  // The search stops at admin's record for 4242 and does not go on to the later one, even though
  // that one has the asking address.
  EXPECT_FALSE(session_for(sessions, 4242, "127.0.0.3"));
  EXPECT_TRUE(session_for(sessions, 4242, "127.0.0.1"));
}

TEST_F(Sessions, PostsNeedTheSendersOwnSessionExceptTheLogin) {
  struct Case {
    const char* body;
    const char* client;
    PostAnswer answer;
  };
  // A login form is known by its page name index.html with a userid that is 0 or absent, and needs
  // no session. The name has to match as a whole: "smsSend.html%3Findex.html" decodes to
  // "smsSend.html?index.html" and is refused. A form for index.html that carries 4242 beside the 0
  // is refused too, as neither a plain login nor a form with only the sender's ids.
  const Case cases[] = {
      {"fileName=index.html&userName=admin&password=x&userid=0", "10.0.0.9", PostAnswer::kLogin},
      {"userName=admin&password=x&fileName=index.html", "10.0.0.9", PostAnswer::kLogin},
      {"fileName=smsSend.html&userid=4242&smsText=hi", "127.0.0.1", PostAnswer::kSession},
      {"fileName=smsSend.html&userid=4242&smsText=hi", "127.0.0.2", PostAnswer::kRefused},
      {"fileName=smsSend.html&userid=0&smsText=hi", "127.0.0.1", PostAnswer::kRefused},
      {"fileName=smsSend.html%3Findex.html&userid=0&smsText=hi", "127.0.0.1", PostAnswer::kRefused},
      {"fileName=smsSend.html&smsText=hi", "127.0.0.1", PostAnswer::kRefused},
      {"fileName=smsSend.html&userid=4242x", "127.0.0.1", PostAnswer::kRefused},
      // Two ids: the handler takes one of them, so both must be the sender's.
      {"userid=4242&fileName=a.html&userid=5151", "127.0.0.1", PostAnswer::kRefused},
      {"userid=4242&fileName=a.html&userid=4242", "127.0.0.1", PostAnswer::kSession},
      {"userid=4242&fileName=index.html&userid=0", "127.0.0.1", PostAnswer::kRefused},
      {"", "127.0.0.1", PostAnswer::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.body) + " from " + c.client);
    EXPECT_EQ(decide_post(form_facts(c.body), sessions, c.client).answer, c.answer);
  }
}

TEST(RequestFiles, HoldTheSessionOrNobody) {
  SessionRecord bob{"127.0.0.2", "bob", 5151, 0};
  EXPECT_EQ(user_id_file(bob), "id=5151\n");
  EXPECT_EQ(session_info_file(bob, "127.0.0.2"), "RADDR=127.0.0.2\nusername=bob\n");
  EXPECT_EQ(user_id_file(std::nullopt), "id=0\n");
  // Without a session the client's address is still written; only the user name stays empty and
  // the id above becomes 0.
  EXPECT_EQ(session_info_file(std::nullopt, "10.0.0.9"), "RADDR=10.0.0.9\nusername=\n");
}

}  // namespace
}  // namespace zept::web
