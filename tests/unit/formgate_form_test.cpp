// Reading a posted form, the texts of the Send SMS form and the answer
// documents.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "answer_page.h"
#include "form_decoding.h"
#include "send_form.h"

namespace zept::formgate {
namespace {

// Turns each entry into one text for comparison. A name without an equals sign and a name with an
// empty value look the same here.
std::vector<std::string> flat(const std::vector<FormEntry>& entries) {
  std::vector<std::string> out;
  for (const FormEntry& entry : entries) out.push_back(entry.name + "=" + entry.value);
  return out;
}

TEST(FormDecoding, Entries) {
  // A plus sign stands for a blank, so a real plus has to arrive as %2b. An ampersand at the very
  // end adds no entry, yet "&&" gives two empty ones, because each ampersand closes the entry
  // before it.
  struct Case {
    std::string body;
    std::vector<std::string> entries;
  } cases[] = {
      {"", {}},
      {"a=1&b=two+words", {"a=1", "b=two words"}},
      {"t=%41%2b%3d%26%0A", {"t=A+=&\n"}},
      {"t=%4a%4A", {"t=JJ"}},
      {"t=100%&u=%4&v=%zz&w=%", {"t=100%", "u=%4", "v=%zz", "w=%"}},  // broken escapes stay
      {"novalue&=x&a=b=c", {"novalue=", "=x", "a=b=c"}},
      {"a=1&", {"a=1"}},
      {"&&", {"=", "="}},
      {"x=ab%00cd&y=2", {"x=ab", "y=2"}},  // a decoded NUL ends the text
      {std::string("x=a\0b", 5), {"x=a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(flat(decode_form(c.body)), c.entries) << c.body;
}

TEST(FormDecoding, SeventyEntriesAtMost) {
  std::string body;
  // Five entries more than the limit of 70; the surplus is dropped from the end and the first ones
  // stay in order.
  for (int i = 1; i <= 75; ++i) body += "command" + std::to_string(i) + "=v&";
  auto entries = decode_form(body);
  // Has to stop the test on failure, since back() on an empty vector is undefined.
  ASSERT_EQ(entries.size(), kMaxFormEntries);
  EXPECT_EQ(entries.back().name, "command70");
}

TEST(FormDecoding, BodyAsLongAsAnnounced) {
  // The announced length bounds the read: 7 covers just "a=1&b=2", so c=3 is never seen. A length
  // that is missing, negative, mixed with letters or too large to represent counts as nothing to
  // read.
  struct Case {
    const char* content_length;
    std::string body;
    std::vector<std::string> entries;
  } cases[] = {
      {"7", "a=1&b=2&c=3", {"a=1", "b=2"}},  // shorter than the body
      {"900", "a=1&b=2", {"a=1", "b=2"}},    // longer: the input's end stops it
      {nullptr, "a=1", {}},
      {"", "a=1", {}},
      {"-5", "a=1", {}},
      {"12abc", "a=1", {}},
      {"99999999999999999999999", "a=1", {}},
      {"3", "", {}},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.body);
    PostedForm form = read_posted_form(in, content_length_of(c.content_length));
    EXPECT_FALSE(form.too_large);
    EXPECT_EQ(flat(form.entries), c.entries) << (c.content_length ? c.content_length : "(none)");
  }
}

TEST(FormDecoding, LargeBodyIsRefusedButItsEntriesRead) {
  // The text alone is 1 MiB, and the short fields stand before it, so they are complete when
  // reading stops.
  std::string body = "userid=3001&fileName=smsSend.html&smsText=" + std::string(1 << 20, 'x');
  std::istringstream in(body);
  PostedForm form = read_posted_form(in, body.size());
  // The flag and the entries are reported together, so a caller can refuse the form and still know
  // the user and the page.
  EXPECT_TRUE(form.too_large);
  // The cut entry is dropped.
  EXPECT_EQ(flat(form.entries), (std::vector<std::string>{"userid=3001", "fileName=smsSend.html"}));
}

TEST(SendText, Encodings) {
  // Encodings 0 and 1 keep the text as bytes. Encoding 2 takes hexadecimal codes and 3 decimal
  // ones, separated by semicolons; 4 to 6 take plain characters mixed with &#number; references.
  // From 2 on the result is UTF-16 in hexadecimal, four digits a unit, so decimal 1234 becomes
  // 04d2. One bad code refuses the whole text (nullopt).
  struct Case {
    std::string text;
    int encoding;
    std::optional<std::string> written;
  } cases[] = {
      {"Hi\r\nthere", 0, "Hi\nthere"},
      {"caf\xe9", 1, "caf\xe9"},
      {"41;42", 2, "00410042"},
      {"41;42;\n", 2, "00410042"},
      {" 4a ; 4B", 2, "004a004b"},
      {"1F600", 2, "d83dde00"},  // beyond U+FFFF: a surrogate pair
      {"41;zz", 2, std::nullopt},
      {"110000", 2, std::nullopt},
      {"65;66", 3, "00410042"},
      {"65;-1", 3, std::nullopt},
      {"99999999999", 3, std::nullopt},
      {"A&#1234;", 4, "004104d2"},
      {"&#;", 5, "00260023003b"},
      {"&#12", 4, "0026002300310032"},  // no ';': character by character
      {"a&#128512;", 6, "0061d83dde00"},
      {"&#99999999;", 4, std::nullopt},
      {"\xe9", 4, "00e9"},
      {"", 2, ""},
  };
  // For 1F600, taking off 10000 leaves F600; its upper ten bits give d800 + 3d = d83d and its
  // lower ten dc00 + 200 = de00. The code 110000 is beyond the Unicode range and is refused.
  for (const Case& c : cases) EXPECT_EQ(prepare_text(c.text, c.encoding), c.written) << c.text << " " << c.encoding;
}

TEST(Answer, MessageCollectsErrorTexts) {
  std::string message;
  // Only the ERROR replies leave a trace; the others add nothing. The second error loses its
  // prefix and is joined with a backslash and an n, two characters that become a line break only
  // inside the script.
  for (const char* reply : {"SUCCESS", "ERROR:Bad value", "TIMEOUT", "", "ERROR:Too long"})
    add_reply_to_message(message, reply);
  EXPECT_EQ(message, "ERROR:Bad value\\nToo long");
  const std::string document = redirect_document("settings.html", message, {3001, "", ""});
  EXPECT_NE(document.find("<script> alert('Bad value\\nToo long'); </script>"), std::string::npos) << document;
  // A plain success must not open an alert box.
  EXPECT_EQ(redirect_document("settings.html", "SUCCESS", {3001, "", ""}).find("alert"), std::string::npos);
}

TEST(Answer, OutsideTextCannotLeaveTheScript) {
  // A browser ends a script at </script> even inside a quoted string, so the angle brackets are
  // written as \x3c and \x3e. Quotes, backslashes and control characters are escaped to keep the
  // string literal whole.
  EXPECT_EQ(script_string("it's \"x\" \\ </script><b>&\n\x01"),
            "it\\'s \\\"x\\\" \\\\ \\x3c/script\\x3e\\x3cb\\x3e&\\n\\x01");
  // Only the message's own joiner stays a line break.
  EXPECT_EQ(script_string("a\\nb\\c", true), "a\\nb\\\\c");
  // Without the flag the same two characters are outside text, so the backslash is doubled and no
  // line break results.
  EXPECT_EQ(script_string("a\\nb", false), "a\\\\nb");
  const std::string document =
      redirect_document("x.html';alert(1);'", "ERROR:</script><script>alert(2)", {1, "", ""});
  EXPECT_EQ(document.find("</script><script>alert(2)"), std::string::npos) << document;
  // The quote in the page name stays inside the location string, and the user id follows the whole
  // name.
  EXPECT_NE(document.find("'/x.html\\';alert(1);\\'?1'"), std::string::npos) << document;
}

TEST(Answer, LocationTargets) {
  // The user id goes in front of an existing query for smsGroups.html, while netCellmodem.html?3
  // keeps its own number and gets no id. Only ip_redirection.html leads to a full address built
  // from the given host and port. With id_attached, home.html?77 does not get the id twice.
  struct Case {
    std::string page;
    std::string message;
    bool id_attached;
    std::string location;
  } cases[] = {
      {"smsSent.html?77", "1", false, "/smsSent.html?77&1"},
      {"smsGroups.html?0&1&x", "1", false, "/smsGroups.html?77&0&1"},
      {"smsInbox.html", "1", false, "/smsInbox.html"},
      {"ip_redirection.html", "", false, "http://192.168.2.1:8080/ip_redirection.html?77"},
      {"netCellmodem.html?3", "", false, "/netCellmodem.html?3"},
      {"smsGroups.html?0&1", "ERROR:x", true, "/smsGroups.html?77&0&1"},
      {"home.html", "", false, "/home.html?77"},
      {"home.html?77", "", true, "/home.html?77"},
  };
  for (const Case& c : cases) {
    const std::string document = redirect_document(c.page, c.message, {77, "192.168.2.1", "8080"}, c.id_attached);
    EXPECT_NE(document.find("<script> window.location = '" + c.location + "'; </script>"), std::string::npos)
        << c.page << ": " << document;
    // rfind with position 0 can match only at the start, so this says that the document begins
    // with these tags.
    EXPECT_EQ(document.rfind("<html><head>", 0), 0u);
    EXPECT_NE(document.find("</head><body></body></html>"), std::string::npos);
  }
}

TEST(Answer, UserIdOnTheNextPage) {
  // The id becomes the query of a page without one and moves in front of the query of
  // smsPhone.html. The two pages with a query of their own stay as they are, and user id 0 adds
  // nothing.
  struct Case {
    const char* page;
    int userid;
    const char* next;
  } cases[] = {
      {"home.html", 77, "home.html?77"},
      {"smsPhone.html?[null]&1&5", 77, "smsPhone.html?77&[null]&1&5"},
      {"netCellmodem.html?2", 77, "netCellmodem.html?2"},
      {"smsGroups.html?0&1", 77, "smsGroups.html?0&1"},
      {"smsGroups.html", 77, "smsGroups.html?77"},
      {"index.html", 0, "index.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(page_with_userid(c.page, c.userid), c.next) << c.page;
  EXPECT_EQ(final_message("smsGroups.html?0&1", "ERROR:Group Already exists with the name x"),
            "ERROR:Group Already exists with the name x");
  // For the groups page only the "Already exists" error keeps its text; another error becomes "1".
  // On home.html the error passes unchanged.
  EXPECT_EQ(final_message("smsGroups.html?0&1", "ERROR:Other"), "1");
  EXPECT_EQ(final_message("home.html", "ERROR:Other"), "ERROR:Other");
}

}  // namespace
}  // namespace zept::formgate
