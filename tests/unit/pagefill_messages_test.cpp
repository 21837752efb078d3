// The inbox and outbox pages against a store that answers from the test,
// the script includes and the Send SMS page selectors.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "message_pages.h"
#include "process_unit_root.h"
#include "wire/inbox_page_request.h"
#include "wire/outbox_page.h"

namespace zept::pagefill {
namespace {

using zept::test::read_unit;
using zept::test::unit_exists;
using zept::test::write_unit;

// Runs the message page generators against a store that is only a lambda. The fixture's page()
// builds a context whose store client records the request in calls and returns a prepared reply.
// The reply names a row file, which the test writes beforehand and the generator reads, turns into
// HTML and removes. Session user, date format, model and encoding settings reach the generators
// through files under the unit root, so a test changes one by rewriting or deleting its file.
// Output gathers in the context, which is why each run gets a new one.
constexpr const char* kHostile = "<script>alert(1)</script>";

// One request as the generator passed it on: the socket it expects the reply at, the store's
// socket and the request bytes, including the closing NUL.
struct StoreCall {
  std::string reply_socket;
  std::string store_socket;
  std::string request;
};

class MessagePages : public zept::test::UnitRootTest {
 protected:
  MessagePages() : UnitRootTest({"/var/run", "/var/tmp", "/var/config"}) {}

  void SetUp() override {
    UnitRootTest::SetUp();
    // This id is the 7 that appears after the question mark in the links the tests look for.
    write_unit("/var/run/user_id", "id=7\n");
    login("bob");
  }

  // Replaces the session file, so a test can change the user between two runs. The user name is
  // not on the first line and has to be found by its key.
  static void login(const std::string& user) {
    write_unit("/var/run/tmp_ses_file", "RADDR=10.0.0.9\nusername=" + user + "\n");
  }

  // A page whose store answers `reply` and records each request.
  PageContext page(StoreReply reply) {
    PageContext p(ModelRecord{}, false);
    // The reply is captured by value and may go out of scope after the call, but the fixture is
    // captured by pointer, so a context must not outlive its test.
    p.clients.store = [this, reply](const std::string& reply_socket, const std::string& store_socket,
                                    std::string_view request) {
      calls.push_back({reply_socket, store_socket, std::string(request)});
      return reply;
    };
    // The other two clients give no answer, so what these tests expect cannot depend on them.
    p.clients.gui = [](std::string_view) { return std::optional<std::string>(); };
    p.clients.cfgd = [](std::string_view) { return std::optional<std::string>(); };
    return p;
  }

  // The count is the number of rows in the whole store and drives the page navigator. It need not
  // match the rows in the file: a count of 25 may come with a file of one or two rows.
  static StoreReply answer(long long count, const std::string& path) {
    StoreReply r;
    r.status = StoreReply::Status::ok;
    r.count = count;
    r.page_path = path;
    return r;
  }

  std::vector<StoreCall> calls;
};

// Rows are encoded with the wire format's own encoder and joined without anything between them, so
// the reader has to find the row ends by itself.
std::string inbox_rows(const std::vector<InboxPageRow>& rows) {
  std::string bytes;
  for (const InboxPageRow& row : rows) bytes += encode_inbox_page_row(row);
  return bytes;
}

std::string outbox_rows(const std::vector<OutboxPageRow>& rows) {
  std::string bytes;
  for (const OutboxPageRow& row : rows) bytes += encode_outbox_page_row(row);
  return bytes;
}

// Returns everything the context has gathered so far, not just the output of this call.
std::string run(void (*generator)(const TagTokens&, PageContext&), PageContext& page, TagTokens tokens) {
  generator(tokens, page);
  return page.out;
}

// --- inbox -----------------------------------------------------------------

TEST_F(MessagePages, InboxAsksRxvaultForTheModemAndStart) {
  PageContext p = page(answer(0, "/var/tmp/inbox_page1"));
  run(get_sms_inbox, p, {"webscript", "get_sms_inbox", "11", "2"});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].reply_socket, "/var/run/INBOXSQL_HTML_CM_TEMP");
  EXPECT_EQ(calls[0].store_socket, "/var/run/INBOXSQL_HTML_CM");
  // The tag gives the start row before the modem, the request names them the other way round:
  // tokens 11 and 2 become "display 2 11". The NUL is part of the bytes sent, so it is compared
  // too.
  EXPECT_EQ(calls[0].request, std::string("display 2 11") + '\0');

  // Missing or unusable arguments ask for modem 1 from the first row.
  for (TagTokens tokens : {TagTokens{"webscript", "get_sms_inbox"},
                           TagTokens{"webscript", "get_sms_inbox", "x", "9"},
                           TagTokens{"webscript", "get_sms_inbox", "-4", "0"}}) {
    // Every pass expects exactly one call, so the record of the one before has to go first.
    calls.clear();
    PageContext q = page(answer(0, ""));
    run(get_sms_inbox, q, tokens);
    ASSERT_EQ(calls.size(), 1u);
    // One bad argument resets both: with x as the start, the modem 9 is not kept, and -4 with 0
    // ends up at the same request.
    EXPECT_EQ(calls[0].request, std::string("display 1 1") + '\0');
  }
}

// Session ids take the whole positive int range; a link with another id
// leads to the access error page.
TEST_F(MessagePages, NavigatorLinksCarryTheWholeSessionId) {
  write_unit("/var/run/user_id", "id=2124402313\n");
  write_unit("/var/tmp/inbox_pageN", inbox_rows({{"1", "+44", "26/03/04", "01:02:03", "x", "0", "0"}}));
  // A count of 25 gives three pages although the file has one row, so there is a link to row 11 to
  // look at. The inbox link also carries the modem after the start; the outbox link has no such
  // part.
  PageContext inbox = page(answer(25, "/var/tmp/inbox_pageN"));
  std::string html = run(get_sms_inbox, inbox, {"webscript", "get_sms_inbox", "1", "1"});
  EXPECT_NE(html.find("href=\"smsInbox.html?2124402313&amp;11&amp;1\""), std::string::npos) << html;
  EXPECT_NE(html.find("submitpg(&#039;smsInbox.html?2124402313&#039;"), std::string::npos) << html;

  write_unit("/var/tmp/outbox_pageN", outbox_rows({{"1", "bob", "+44", "hi", "2026/03/04:10:20:30", "Local", "0"}}));
  PageContext outbox = page(answer(25, "/var/tmp/outbox_pageN"));
  html = run(get_sms_outbox, outbox, {"webscript", "get_sms_outbox", "1"});
  EXPECT_NE(html.find("href=\"/smsSent.html?2124402313&amp;11\""), std::string::npos) << html;
}

TEST_F(MessagePages, InboxRowsEscapedWithUnicodeShownAsCharacters) {
  write_unit("/var/config/date_format", "dd/mm/yyyy\n");
  // The first row tries to break out of a table cell and a textarea. The second holds 00480069,
  // the UCS-2 digits for "Hi", and has a different last field.
  write_unit("/var/tmp/inbox_pageA",
             inbox_rows({{"2", kHostile, "26/03/04", "10:20:30", "say \"hi\" & 'bye' </textarea>", "0", "0"},
                         {"2", "+4477", "25/12/31", "23:59:59", "00480069", "0", "2"}}));
  PageContext p = page(answer(25, "/var/tmp/inbox_pageA"));
  std::string html = run(get_sms_inbox, p, {"webscript", "get_sms_inbox", "11", "2"});

  EXPECT_NE(html.find("SMS Services &gt;&gt; Inbox"), std::string::npos);
  EXPECT_NE(html.find("cleanInbox(2)"), std::string::npos);
  EXPECT_EQ(html.find(kHostile), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("say &quot;hi&quot; &amp; &#039;bye&#039; &lt;/textarea&gt;"), std::string::npos);
  // The references must reach the browser as they are. Escaping them after the conversion would
  // turn each & into &amp; and show the reference text instead of the letters.
  EXPECT_NE(html.find(">&#x0048;&#x0069;</textarea>"), std::string::npos);
  // The year is the message's own, not this year.
  EXPECT_NE(html.find(">04/03/2026<"), std::string::npos);
  EXPECT_NE(html.find(">31/12/2025<"), std::string::npos);
  EXPECT_NE(html.find(">10:20:30<"), std::string::npos);
  // One colour for the whole page: the start minus one (10, even).
  EXPECT_EQ(html.find("#EEEEEE"), std::string::npos);
  // Page 2 of 3; the links carry the start and the modem.
  EXPECT_NE(html.find("Page 2 of 3"), std::string::npos);
  // Page 2 starts at row 11, so the next page starts at 21; the closing 2 is the modem.
  EXPECT_NE(html.find("smsInbox.html?7&amp;21&amp;2"), std::string::npos);
  EXPECT_FALSE(unit_exists("/var/tmp/inbox_pageA"));
}

TEST_F(MessagePages, InboxDateFollowsTheDateFormat) {
  struct Case {
    const char* format;  // nullptr: no setting file
    const char* stored;
    const char* shown;
  } cases[] = {
      {"dd/mm/yyyy", "26/03/04", "<td class=\"normal\">04/03/2026</td>"},
      {"mm/dd/yyyy\r\n", "26/03/04", "<td class=\"normal\">03/04/2026</td>"},
      {"yyyy-mm-dd", "26/03/04", "<td class=\"normal\">2026-03-04</td>"},
      {"dd.mm.yyyy", "26/03/04", "<td class=\"normal\"></td>"},
      {nullptr, "26/03/04", "<td class=\"normal\">04/03/2026</td>"},  // as the outbox without a setting
      {"", "26/03/04", "<td class=\"normal\">04/03/2026</td>"},
      {"dd/mm/yyyy", "01/01/2008", "<td class=\"normal\">01/01/2008</td>"},  // an old row's default
      {"dd/mm/yyyy", "garbled<b>", "<td class=\"normal\">garbled&lt;b&gt;</td>"},
  };
  for (const Case& c : cases) {
    // The setting is written or deleted on every pass, or the format of the case before would
    // still apply.
    if (c.format) write_unit("/var/config/date_format", c.format);
    else std::remove(zept::test::host("/var/config/date_format").c_str());
    write_unit("/var/tmp/inbox_pageB", inbox_rows({{"1", "+44", c.stored, "01:02:03", "x", "0", "0"}}));
    PageContext p = page(answer(1, "/var/tmp/inbox_pageB"));
    std::string html = run(get_sms_inbox, p, {"webscript", "get_sms_inbox", "1", "1"});
    // The whole cell is searched for, because one case expects an empty date and a search for the
    // bare date could not show that.
    EXPECT_NE(html.find(c.shown), std::string::npos) << (c.format ? c.format : "none") << " " << c.stored << "\n"
                                                     << html;
  }
}

TEST_F(MessagePages, InboxFailuresAndEmptyPages) {
  // A StoreReply left at its defaults stands for a store that did not answer in time.
  StoreReply timeout;
  StoreReply no_socket;
  no_socket.status = StoreReply::Status::socket_error;
  StoreReply no_bind;
  no_bind.status = StoreReply::Status::bind_error;
  const std::string busy = "System is busy processing Inbox. Please retry after few secs...";
  // This file holds a valid row, so if the page accepted a path outside the temporary directories,
  // the row would show up in place of the empty message.
  write_unit("/var/config/settings", inbox_rows({{"1", "+44", "26/01/01", "00:00:00", "x", "0", "0"}}));
  // The second row is cut after 12 bytes. The page has to show the complete first row and drop the
  // remainder.
  std::string cut = inbox_rows({{"1", "+44", "26/01/01", "00:00:00", "whole", "0", "0"}}) +
                    inbox_rows({{"1", "+44", "26/01/01", "00:00:00", "lost", "0", "0"}}).substr(0, 12);
  struct Case {
    const char* name;
    StoreReply reply;
    std::optional<std::string> file;  // written to /var/tmp/inbox_pageC first
    std::string expect;
    std::string absent;
  } cases[] = {
      {"timeout", timeout, std::nullopt, busy, "Empty"},
      {"socket", no_socket, std::nullopt, "Socket creation error\n" + busy, "Empty"},
      {"bind", no_bind, std::nullopt, "Socket bind error\n" + busy, "Empty"},
      {"count 0", answer(0, "/var/tmp/inbox_pageC"), "", "Inbox is Empty.", "Clear"},
      {"no file", answer(3, "/var/tmp/none"), std::nullopt, "Inbox is Empty.", "Clear"},
      {"outside tmp", answer(3, "/var/config/settings"), std::nullopt, "Inbox is Empty.", "Clear"},
      {"past the end", answer(3, "/var/tmp/inbox_pageC"), "", "Inbox is Empty.", "Clear"},
      {"cut file", answer(2, "/var/tmp/inbox_pageC"), cut, ">whole</textarea>", "lost"},
  };
  for (const Case& c : cases) {
    if (c.file) write_unit("/var/tmp/inbox_pageC", *c.file);
    PageContext p = page(c.reply);
    std::string html = run(get_sms_inbox, p, {"webscript", "get_sms_inbox", "1", "1"});
    EXPECT_NE(html.find(c.expect), std::string::npos) << c.name << "\n" << html;
    EXPECT_EQ(html.find(c.absent), std::string::npos) << c.name << "\n" << html;
    EXPECT_FALSE(unit_exists("/var/tmp/inbox_pageC")) << c.name;
  }
  // A name outside the temporary directories is neither read nor removed.
  EXPECT_TRUE(unit_exists("/var/config/settings"));
}

// --- outbox ----------------------------------------------------------------

TEST_F(MessagePages, OutboxAsksTxvaultForTheUserFromTheRowBeforeTheStart) {
  struct Case {
    const char* user;
    TagTokens tokens;
    std::string request;
  } cases[] = {
      {"bob", {"webscript", "get_sms_outbox", "11"}, "display bob 10"},
      {"bob", {"webscript", "get_sms_outbox", "0"}, "display bob 0"},
      {"bob", {"webscript", "get_sms_outbox"}, "display bob 0"},
      {"admin", {"webscript", "get_sms_outbox", "1"}, "display admin 0"},
  };
  for (const Case& c : cases) {
    login(c.user);
    calls.clear();
    PageContext p = page(answer(0, ""));
    run(get_sms_outbox, p, c.tokens);
    ASSERT_EQ(calls.size(), 1u) << c.request;
    EXPECT_EQ(calls[0].reply_socket, "/var/run/SQL_HTML_CM_TEMP");
    EXPECT_EQ(calls[0].store_socket, "/var/run/SQL_HTML_CM");
    EXPECT_EQ(calls[0].request, c.request + '\0');
    EXPECT_EQ(p.out, "Outbox is Empty.");
  }
  // No session user, or one that would read as another request: no request.
  for (const char* user : {"", "admin 5", "bob\tx"}) {
    login(user);
    calls.clear();
    PageContext p = page(answer(0, ""));
    EXPECT_EQ(run(get_sms_outbox, p, {"webscript", "get_sms_outbox", "1"}), "") << user;
    EXPECT_TRUE(calls.empty()) << user;
  }
}

TEST_F(MessagePages, OutboxRows) {
  write_unit("/var/config/date_format", "mm/dd/yyyy");
  // The last three rows hold the same digits, 00410042, but differ in the last field, so each must
  // come out in another display form. The first row's text is plain and is only escaped.
  std::vector<OutboxPageRow> rows = {
      {"5", "carol", "+4477]|[" + std::string(kHostile), "it's \"quoted\"", "2026/03/04:10:20:30", "Local", "0"},
      {"12345", "dave", "+4478", "00410042", "2026/01/02:03:04:05", "Slave3", "3"},
      {"6", "dave", "+4479", "00410042", "2026/01/02:03:04:05", "Local", "2"},
      {"7", "dave", "+4470", "00410042", "2026/01/02:03:04:05", "Local", "5"},
  };
  for (const char* user : {"admin", "bob"}) {
    login(user);
    // Building the page removes the file, so it is written again for each user.
    write_unit("/var/tmp/outbox_pageA", outbox_rows(rows));
    PageContext p = page(answer(4, "/var/tmp/outbox_pageA"));
    std::string html = run(get_sms_outbox, p, {"webscript", "get_sms_outbox", "1"});
    bool admin = std::string(user) == "admin";
    // The comparison covers both directions: the administrator must see the User column and
    // another user must not. The column count in colspan changes with it, from 6 to 7.
    EXPECT_EQ(html.find(">User<") != std::string::npos, admin) << user;
    EXPECT_EQ(html.find(">carol<") != std::string::npos, admin) << user;
    EXPECT_NE(html.find(admin ? "colspan=\"7\"" : "colspan=\"6\""), std::string::npos) << user;
    EXPECT_NE(html.find("cleanOutbox(&#039;" + std::string(user) + "&#039;)"), std::string::npos) << html;
    // Row numbers are padded with spaces to four places. A longer one such as 12345 is printed in
    // full.
    EXPECT_NE(html.find(">   5<"), std::string::npos);
    EXPECT_NE(html.find(">12345<"), std::string::npos);
    // This row belongs to dave but is expected for bob too: the page shows every row the store
    // returned, and the choice of user is made in the request alone.
    EXPECT_NE(html.find(">Slave3<"), std::string::npos);
    EXPECT_EQ(html.find(kHostile), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(html.find("it&#039;s &quot;quoted&quot;"), std::string::npos);
    EXPECT_NE(html.find(">03/04/2026<"), std::string::npos);
    EXPECT_NE(html.find(">10:20:30<"), std::string::npos);
    // Each text in the form it was typed in.
    EXPECT_NE(html.find(">65;66</textarea>"), std::string::npos);
    EXPECT_NE(html.find(">41;42</textarea>"), std::string::npos);
    EXPECT_NE(html.find(">&#x0041;&#x0042;</textarea>"), std::string::npos);
    // The value lists are marked for the page script, the other texts not.
    EXPECT_NE(html.find(" data-form=\"decimal\">65;66</textarea>"), std::string::npos);
    EXPECT_NE(html.find(" data-form=\"hex\">41;42</textarea>"), std::string::npos);
    EXPECT_EQ(html.find(" data-form=\"hex\">&#x0041;"), std::string::npos);
    EXPECT_EQ(html.find("data-form=\"hex\">it&#039;s"), std::string::npos);
    EXPECT_EQ(html.find("#FFFFFF"), std::string::npos);  // every row takes the colour of row -1
    EXPECT_FALSE(unit_exists("/var/tmp/outbox_pageA"));
  }
}

TEST_F(MessagePages, OutboxClearCallHoldsTheUserNameSafely) {
  login("o'ne\"il</script>");
  write_unit("/var/tmp/outbox_pageD", outbox_rows({{"1", "x", "+44", "hi", "2026/03/04:10:20:30", "Local", "0"}}));
  PageContext p = page(answer(1, "/var/tmp/outbox_pageD"));
  std::string html = run(get_sms_outbox, p, {"webscript", "get_sms_outbox", "1"});
  // The browser decodes the outer &#039; into the quotes of the script string before the script
  // runs. The name's own quote is already \x27 by then and stays inside the string, so both layers
  // are needed, in this order.
  EXPECT_NE(html.find("onclick=\"cleanOutbox(&#039;o\\x27ne\\x22il\\x3c/script\\x3e&#039;)\""), std::string::npos)
      << html;
  EXPECT_EQ(html.find("</script>"), std::string::npos);
}

TEST_F(MessagePages, OutboxDateFollowsTheDateFormat) {
  struct Case {
    const char* format;  // nullptr: no setting file
    const char* shown;
  } cases[] = {
      {"dd/mm/yyyy", ">04/03/2026<"}, {"mm/dd/yyyy", ">03/04/2026<"}, {"yyyy-mm-dd", ">2026-03-04<"},
      {"other", ">2026-03-04<"},      {"", ">04/03/2026<"},           {nullptr, ">04/03/2026<"},
  };
  for (const Case& c : cases) {
    if (c.format) write_unit("/var/config/date_format", c.format);
    else std::remove(zept::test::host("/var/config/date_format").c_str());
    write_unit("/var/tmp/outbox_pageB", outbox_rows({{"1", "bob", "+44", "hi", "2026/03/04:10:20:30", "Local", "0"}}));
    PageContext p = page(answer(1, "/var/tmp/outbox_pageB"));
    std::string html = run(get_sms_outbox, p, {"webscript", "get_sms_outbox", "1"});
    EXPECT_NE(html.find(c.shown), std::string::npos) << (c.format ? c.format : "none");
  }
}

TEST_F(MessagePages, OutboxFailuresAndNavigator) {
  StoreReply timeout;
  PageContext silent = page(timeout);
  // Without an answer the outbox prints nothing at all, and a bind error prints only its own line;
  // the busy message belongs to the inbox. A reply that names a missing file counts as an empty
  // outbox.
  EXPECT_EQ(run(get_sms_outbox, silent, {"webscript", "get_sms_outbox", "1"}), "");
  StoreReply no_bind;
  no_bind.status = StoreReply::Status::bind_error;
  PageContext unbound = page(no_bind);
  EXPECT_EQ(run(get_sms_outbox, unbound, {"webscript", "get_sms_outbox", "1"}), "Socket bind error\n");
  PageContext missing = page(answer(4, "/var/tmp/gone"));
  EXPECT_EQ(run(get_sms_outbox, missing, {"webscript", "get_sms_outbox", "1"}), "Outbox is Empty.");

  write_unit("/var/tmp/outbox_pageC", outbox_rows({{"1", "bob", "+44", "hi", "2026/03/04:10:20:30", "Local", "0"}}));
  PageContext paged = page(answer(35, "/var/tmp/outbox_pageC"));
  // Row 21 opens page 3, and 35 rows need 4 pages. The link to row 11 is the one for page 2.
  std::string html = run(get_sms_outbox, paged, {"webscript", "get_sms_outbox", "21"});
  EXPECT_NE(html.find("Page 3 of 4"), std::string::npos);
  EXPECT_NE(html.find("/smsSent.html?7&amp;11"), std::string::npos);
}

// --- script includes and selectors -----------------------------------------

TEST_F(MessagePages, ScriptIncludesFollowTheUserLevel) {
  struct Case {
    void (*generator)(const TagTokens&, PageContext&);
    const char* user;
    std::vector<std::string> scripts;
    std::string call;
  } cases[] = {
      {disp_smssend, "admin", {"header.js", "links/sms.js", "js/smsSend.js", "js/jsFilesIncludes.js"},
       "mainlinks(\"SMS Services\");sublinks(\"\",\"helpSmsserv_4\");dispsmslinks(\"Send SMS\");"},
      {disp_smssend, "bob", {"header_usr.js", "links/sms_usr.js", "js/smsSend.js", "js/jsFilesIncludes.js"},
       "mainlinks(\"\");sublinks(\"SMS Services\",\"helpSmsusr_4\");dispsmslinks(\"Send SMS\");"},
      {disp_smsinbox, "admin", {"header.js", "links/sms.js", "js/general.js"},
       "mainlinks(\"SMS Services\");sublinks(\"\",\"helpSmsserv_5\");dispsmslinks(\"Inbox\");"},
      {disp_smsinbox, "xadmin", {"header_usr.js", "links/sms_usr.js", "js/general.js"},
       "mainlinks(\"\");sublinks(\"SMS Services\",\"helpSmsusr_5\");dispsmslinks(\"Inbox\");"},
      {disp_smsoutbox, "admin", {"header.js", "links/sms.js", "js/general.js"},
       "mainlinks(\"SMS Services\");sublinks(\"\",\"helpSmsserv_6\");dispsmslinks(\"Outbox\");"},
      {disp_smsoutbox, "admin2", {"header_usr.js", "links/sms_usr.js", "js/general.js"},
       "mainlinks(\"\");sublinks(\"SMS Services\",\"helpSmsusr_6\");dispsmslinks(\"Outbox\");"},
      {disp_homepage, "admin", {"header.js", "links/others.js", "js/general.js"},
       "mainlinks(\"\");sublinks(\"Home\",\"Help\");dispadminlinks(\"Home Page\",\"home.html\");"},
      {disp_homepage, "bob", {"header_usr.js", "links/others.js", "js/general.js"},
       "mainlinks(\"\");sublinks(\"Home\",\"Help\");dispadminlinks(\"Home Page\",\"home.html\");"},
  };
  for (const Case& c : cases) {
    login(c.user);
    PageContext p = page(answer(0, ""));
    std::string expected;
    for (const std::string& script : c.scripts)
      expected += "<script type=\"text/javascript\" src=\"" + script + "\"></script>\n";
    expected += "<script type=\"text/javascript\">" + c.call + "</script>\n";
    // The whole output is compared, so the order of the includes counts as well as their names,
    // with the inline call after them all.
    EXPECT_EQ(run(c.generator, p, {"webscript", "x"}), expected) << c.user << " " << c.call;
  }
}

TEST_F(MessagePages, CheckUserLevelRedirectsAllButTheAdministrator) {
  const std::string redirect = "window.location.href='accessError.html';";
  login("admin");
  PageContext admin = page(answer(0, ""));
  EXPECT_EQ(run(check_user_level, admin, {"webscript", "check_user_level"}), "");
  EXPECT_EQ(read_unit("/var/run/tmpp"), "username=admin\n");
  // This has to be checked before the loop, which creates the file: the administrator's user line
  // is copied to tmpp, any other user's to tmp.
  EXPECT_FALSE(unit_exists("/var/run/tmp"));

  // The match is exact and case counts, so neither a longer name nor a capital letter passes as
  // the administrator.
  for (const char* user : {"bob", "xadmin", "Admin"}) {
    login(user);
    PageContext sender = page(answer(0, ""));
    EXPECT_NE(run(check_user_level, sender, {"webscript", "check_user_level"}).find(redirect), std::string::npos)
        << user;
    EXPECT_EQ(read_unit("/var/run/tmp"), "username=" + std::string(user) + "\n");
  }
  // With no session file there is no user name to compare, and the page must redirect as it does
  // for a wrong user.
  std::remove(zept::test::host("/var/run/tmp_ses_file").c_str());
  PageContext nobody = page(answer(0, ""));
  EXPECT_NE(run(check_user_level, nobody, {"webscript", "check_user_level"}).find(redirect), std::string::npos);
}

TEST_F(MessagePages, SelectorsFollowTheModel) {
  struct Case {
    const char* model;  // nullptr: no model file
    int modems;
    const char* variant;
    const char* spec_variant;
  } cases[] = {
      {nullptr, 1, "ZTUNO", "ZTUNO"},
      {"ZTQUA-X 4\n", 4, "ZTQUA-OCT", "ZTQUA"},
      {"ZTOCT-X\n", 8, "ZTQUA-OCT", "ZTOCT"},
  };
  for (const Case& c : cases) {
    if (c.model) write_unit("/var/run/model-no", c.model);
    else std::remove(zept::test::host("/var/run/model-no").c_str());
    PageContext p = page(answer(0, ""));
    std::string modems = run(disp_modem_index, p, {"webscript", "disp_modem_index"});
    if (c.modems == 1) {
      // With a single modem there is nothing to choose, so no selector is printed.
      EXPECT_EQ(modems, "");
    } else {
      EXPECT_NE(modems.find("name=\"sortopt\""), std::string::npos);
      EXPECT_NE(modems.find("<option value=\"0\" selected>ANY</option>"), std::string::npos);
      std::string last = std::to_string(c.modems);
      EXPECT_NE(modems.find("<option value=\"" + last + "\">" + last + "</option>"), std::string::npos);
      std::string beyond = std::to_string(c.modems + 1);
      // Together with the check for the last number, this pins the end of the list: with 4 modems
      // there is an option 4 and no option 5.
      EXPECT_EQ(modems.find("<option value=\"" + beyond + "\">"), std::string::npos);
    }
    PageContext v = page(answer(0, ""));
    EXPECT_EQ(run(get_prod_variant, v, {"webscript", "get_prod_variant"}),
              std::string("<input type=\"hidden\" name=\"prod_variant\" id=\"prod_variant\" value=\"") + c.variant +
                  "\">\n");
    PageContext s = page(answer(0, ""));
    EXPECT_NE(run(get_spec_prod_variant, s, {"webscript", "get_spec_prod_variant"})
                  .find(std::string("name=\"spec_prod_variant\" id=\"spec_prod_variant\" value=\"") +
                        c.spec_variant + "\""),
              std::string::npos);
  }
}

TEST_F(MessagePages, PriorityAndEncodingSelectors) {
  PageContext p = page(answer(0, ""));
  std::string priority = run(disp_priority_options, p, {"webscript", "disp_priority_options"});
  EXPECT_NE(priority.find(">Priority<"), std::string::npos);
  EXPECT_NE(priority.find("name=\"priorityopt\""), std::string::npos);
  EXPECT_NE(priority.find("<option value=\"1\">Low</option>"), std::string::npos);
  EXPECT_NE(priority.find("<option value=\"2\" selected>Normal</option>"), std::string::npos);
  EXPECT_NE(priority.find("<option value=\"3\">High</option>"), std::string::npos);

  struct Case {
    const char* settings;  // nullptr: no api.conf
    const char* selected;
    const char* call;
  } cases[] = {
      {"extendedAscii-status=enable\nunicode-status=enable\n", "<option value=\"2\" selected>Unicode",
       "getUnicodeLink();"},
      {"extendedAscii-status=enable\nunicode-status=disable\n", "<option value=\"1\" selected>ExtendedASCII",
       "getextLink();"},
      {"extendedAscii-status=disable\nunicode-status=disable\n", "<option value=\"0\" selected>ASCII",
       "get7bitLink();"},
      {nullptr, "<option value=\"0\" selected>ASCII", "get7bitLink();"},
  };
  for (const Case& c : cases) {
    if (c.settings) write_unit("/var/config/api.conf", c.settings);
    else std::remove(zept::test::host("/var/config/api.conf").c_str());
    PageContext e = page(answer(0, ""));
    std::string html = run(disp_encoding_styles, e, {"webscript", "disp_encoding_styles"});
    EXPECT_NE(html.find("name=\"enctypes\" id=\"enctypes\" onChange=\"handleOnChange()\""), std::string::npos);
    EXPECT_NE(html.find(">Encoding Type<"), std::string::npos);
    EXPECT_NE(html.find("<span id=\"enc\"></span>"), std::string::npos);
    EXPECT_NE(html.find(c.selected), std::string::npos) << c.call;
    EXPECT_NE(html.find(std::string(">") + c.call + "</script>"), std::string::npos) << c.call;
    // The first and last match are the same only if the mark occurs once. The earlier search for
    // the selected option rules out that it is missing altogether.
    EXPECT_EQ(html.find(" selected>"), html.rfind(" selected>")) << "one option selected";
  }
}

}  // namespace
}  // namespace zept::pagefill
