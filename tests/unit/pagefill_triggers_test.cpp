// The trigger and authorised-sender pages over list files written as msgcore
// writes them, with a msgcore that answers from the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "process_unit_root.h"
#include "trigger_page_parts.h"
#include "trigger_pages.h"

namespace zept::pagefill {
namespace {

using zept::test::write_unit;

// Escaping changes the angle brackets and leaves the slash. Tests look for both forms: the raw one
// must be absent and the escaped one present, so dropping the text would fail as well.
constexpr const char* kHostile = "<script>alert(1)</script>";
constexpr const char* kHostileEscaped = "&lt;script&gt;alert(1)&lt;/script&gt;";

using Generator = void (*)(const TagTokens&, PageContext&);

// A table record: its length, then "^|^" and every field followed by "^|^".
std::string record(const std::vector<std::string>& fields) {
  // The length counts the bytes from the first separator to the last and leaves out its own
  // digits: Ann and +441 give 3+3+3+4+3 = 16, hence "16^|^Ann^|^+441^|^".
  std::string text = "^|^";
  for (const std::string& field : fields) text += field + "^|^";
  return std::to_string(text.size()) + text;
}

std::string broadcast(const std::string& keyword, const std::string& text, const std::string& encoding = "enc=0",
                      const std::string& priority = "2", const std::string& groups = "[null]]|[",
                      const std::string& authenticate = "NO", const std::string& senders = "[null]]|[") {
  // The stored order isn't that of the parameters: encoding and priority come before the keyword
  // and the text. The default "[null]]|[" for groups and senders is a list with no entries.
  return record({encoding, priority, keyword, text, groups, authenticate, senders});
}

std::string repeat(const std::string& text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

bool has(const std::string& html, const std::string& part) { return html.find(part) != std::string::npos; }

// Each run gets its own PageContext, but commands collects over all runs of a test. The tests
// write the list files themselves; msgcore is a lambda that only tells where they are.
class TriggerPages : public zept::test::UnitRootTest {
 protected:
  TriggerPages() : UnitRootTest({"/var/run", "/var/config"}) {}

  void SetUp() override {
    UnitRootTest::SetUp();
    write_unit("/var/run/user_id", "id=7\n");
  }

  // Runs a generator; msgcore answers "get-sms trigger <word>^|^" with the
  // table path, or with `reply` when set.
  std::string run(Generator generator, TagTokens tokens, std::optional<std::optional<std::string>> reply = {}) {
    PageContext page(ModelRecord{}, false);
    page.clients.gui = [this, reply](std::string_view command) -> std::optional<std::string> {
      commands.emplace_back(command);
      // Two layers of optional separate two cases: an empty outer one means the usual path, an
      // outer one holding nullopt means that msgcore stays silent.
      if (reply) return *reply;
      if (command == "get-sms trigger sms^|^") return std::string("/var/config/trigger_broadcast");
      if (command == "get-sms trigger preconf_sms^|^") return std::string("/var/config/preconf_sms");
      if (command == "get-sms trigger ctrl_data^|^") return std::string("/var/config/trigger_ctrl");
      if (command == "get-sms trigger auth-list^|^") return std::string("/var/config/authenticate_list");
      return std::string("ERROR");
    };
    page.clients.cfgd = [](std::string_view) { return std::optional<std::string>(); };
    generator(tokens, page);
    return page.out;
  }

  std::vector<std::string> commands;
};

// --- shared pieces ---------------------------------------------------------

TEST(TriggerPageParts, PartCountsAndCounters) {
  // A single message holds 160, 140 or 70 characters for encodings 0, 1 and from 2 up. Once split,
  // a part holds 154, 134 or 64: 308 is 2 x 154 and fits two parts, 309 needs a third. Empty text
  // still counts as one part.
  struct Case {
    int encoding;
    size_t characters;
    int parts;
  } cases[] = {
      {0, 0, 1},   {0, 160, 1}, {0, 161, 2}, {0, 308, 2}, {0, 309, 3}, {1, 140, 1}, {1, 141, 2}, {1, 268, 2},
      {1, 269, 3}, {2, 70, 1},  {2, 71, 2},  {2, 128, 2}, {2, 129, 3}, {5, 71, 2},  {3, 129, 3},
  };
  for (const Case& c : cases) {
    // From encoding 2 on, text is stored as four hex digits per character, so 71 characters are
    // 284 bytes and the count must be the size divided by four.
    std::string stored = c.encoding >= 2 ? repeat("0041", c.characters) : std::string(c.characters, 'a');
    trigger_page::Counters counters = trigger_page::text_counters(c.encoding, stored);
    EXPECT_EQ(counters.characters, c.characters) << c.encoding << "/" << c.characters;
    EXPECT_EQ(counters.parts, c.parts) << c.encoding << "/" << c.characters;
  }
  // Room left in the parts already begun: 160 - 5 = 155 for one part, 2 x 154 - 161 = 147 once the
  // text has been split.
  EXPECT_EQ(trigger_page::text_counters(0, "hello").left, 155u);
  EXPECT_EQ(trigger_page::text_counters(0, std::string(161, 'a')).left, 2u * 154u - 161u);
}

TEST(TriggerPageParts, EncodingScriptCalls) {
  // Forms 0 and 2 call the edit_ functions and pass the form along; forms 1 and 3 call the plain
  // ones without it. Encodings from 4 share one script function, which therefore gets the encoding
  // as its first argument.
  struct Case {
    int encoding;
    int form;
    const char* call;
  } cases[] = {
      {0, 0, "edit_get7bitLink(0);"},
      {1, 2, "edit_getextLink(2);"},
      {2, 0, "edit_getUnicodeLink(0);"},
      {3, 2, "edit_getUnicode_decLink(2);"},
      {4, 0, "edit_getUnicode_scriptLink(4,0);"},
      {6, 2, "edit_getUnicode_scriptLink(6,2);"},
      {0, 1, "get7bitLink();"},
      {1, 3, "getextLink();"},
      {2, 1, "getUnicodeLink();"},
      {3, 1, "getUnicode_decLink();"},
      {5, 1, "getUnicode_scriptLink(5);"},
  };
  for (const Case& c : cases) EXPECT_EQ(trigger_page::encoding_script_call(c.encoding, c.form), c.call);
}

TEST(TriggerPageParts, ListsInsideAField) {
  using V = std::vector<std::string>;
  EXPECT_EQ(trigger_page::list_items("Friends]|[Work]|["), (V{"Friends", "Work"}));
  EXPECT_EQ(trigger_page::list_items("[null]]|["), V{});
  EXPECT_EQ(trigger_page::list_items(""), V{});
  // "[null]" ends the list even in the middle: Bob and his number are dropped.
  EXPECT_EQ(trigger_page::list_items("Ann]|[+441]|[[null]]|[Bob]|[+442]|["), (V{"Ann", "+441"}));
  // The request files' separator is no list separator here.
  EXPECT_EQ(trigger_page::list_items("A)|(B]|["), V{"A)|(B"});
}

// --- broadcast triggers ------------------------------------------------------

TEST_F(TriggerPages, BroadcastListRows) {
  // The entries cover the three priorities: 1 is Low, 3 is High and the unknown 7 falls back to
  // Normal. The first is stored as hex digits, which the page shows with leading zeros removed and
  // a semicolon between characters, 00480069 as 48;69.
  write_unit("/var/config/trigger_broadcast",
             broadcast("00480069", "00480069", "enc=2", "1", "[null]]|[", "YES", "Ann]|[+441]|[") +
                 broadcast(kHostile, "say \"hi\" & 'bye'", "enc=0", "7") +
                 broadcast("MEET", "x", "enc=1", "3"));
  std::string html = run(sms_trigger_list, {"webscript", "sms_trigger_list", "1"});
  EXPECT_EQ(commands, std::vector<std::string>{"get-sms trigger sms^|^"});
  for (const char* head :
       {"Trigger Message", "Broadcast Message", "Encoding Type", "Priority", "Authenticate", "View/Edit", "Delete"})
    EXPECT_TRUE(has(html, head)) << head;
  EXPECT_TRUE(has(html, "name=\"trig1\" id=\"trig1\" rows=\"2\" cols=\"15\" readonly>48;69</textarea>"));
  EXPECT_TRUE(has(html, "id=\"smstxt1\""));
  EXPECT_TRUE(has(html, ">Unicode Hexadecimal<"));
  EXPECT_TRUE(has(html, ">Low<"));
  EXPECT_TRUE(has(html, ">Enabled<"));
  EXPECT_TRUE(has(html, "<td id=\"cell1\""));
  // The script sits inside an attribute, so its quotes and the ampersand of the address are
  // escaped; the browser turns them back before running it. The link holds session 7 and entry 2.
  EXPECT_TRUE(has(html, "onclick=\"replace_space(&#039;trigSmsedit.html?7&#039;,&#039;&amp;2&#039;)\""));
  EXPECT_TRUE(has(html, "name=\"del\" value=\"3\" onclick=\"deltrig('3')\""));
  // Entry 2: any priority but 1 and 3 is Normal; its texts escaped.
  EXPECT_FALSE(has(html, kHostile));
  EXPECT_TRUE(has(html, kHostileEscaped));
  EXPECT_TRUE(has(html, "say &quot;hi&quot; &amp; &#039;bye&#039;"));
  EXPECT_TRUE(has(html, ">Normal<"));
  EXPECT_TRUE(has(html, ">Disabled<"));
  EXPECT_TRUE(has(html, ">Extended ASCII<"));
  EXPECT_TRUE(has(html, ">High<"));
  EXPECT_TRUE(has(html, "window.location.href=&#039;trigSmsadd.html?7&#039;"));
  EXPECT_FALSE(has(html, "Pages:"));  // three entries fit one page
}

// Session ids are drawn from the whole positive int range; the links must
// carry them whole, or the next page is refused.
TEST_F(TriggerPages, LinksCarryLargeSessionIds) {
  // The id has ten digits and lies near 2147483647, the limit of a 32-bit int, so a link that
  // shortened it or kept fewer bits would not match.
  write_unit("/var/run/user_id", "id=2103027989\n");
  write_unit("/var/config/trigger_broadcast", broadcast("MEET", "x"));
  write_unit("/var/config/preconf_sms", record({"enc=0", "text", "[null]]|["}));
  EXPECT_TRUE(has(run(sms_trigger_list, {"webscript", "sms_trigger_list", "1"}), "trigSmsedit.html?2103027989&"));
  EXPECT_TRUE(has(run(pre_conf_sms, {"webscript", "pre_conf_sms", "1"}), "trigPreconfedit.html?2103027989&amp;1"));
}

TEST_F(TriggerPages, BroadcastListPagesAndLimits) {
  std::string seven;
  for (int i = 1; i <= 7; ++i) seven += broadcast("KEY" + std::to_string(i), "text");
  write_unit("/var/config/trigger_broadcast", seven);
  // Five entries fill a page, so start 6 gives the second page with the two left over, and its
  // navigator links back to entry 1.
  std::string html = run(sms_trigger_list, {"webscript", "sms_trigger_list", "6"});
  EXPECT_FALSE(has(html, ">KEY5<"));
  EXPECT_TRUE(has(html, ">KEY6<"));
  EXPECT_TRUE(has(html, ">KEY7<"));
  EXPECT_TRUE(has(html, "Pages:"));
  EXPECT_TRUE(has(html, "trigSms.html?7&amp;1"));

  // At 100 entries the add button no longer opens the form but raises an alert; the link to the
  // form must then be gone completely.
  std::string hundred;
  for (int i = 1; i <= 100; ++i) hundred += broadcast("KEY" + std::to_string(i), "text");
  write_unit("/var/config/trigger_broadcast", hundred);
  html = run(sms_trigger_list, {"webscript", "sms_trigger_list", "1"});
  EXPECT_TRUE(has(html, "alert(&#039;Maximum configurable Broadcast triggers is reached&#039;)"));
  EXPECT_FALSE(has(html, "trigSmsadd.html"));

  // An empty table still gets its heading and the add button, without which the first trigger
  // could not be created from here; the column headings are left out.
  write_unit("/var/config/trigger_broadcast", "");
  html = run(sms_trigger_list, {"webscript", "sms_trigger_list", "1"});
  EXPECT_TRUE(has(html, "Broadcast Triggers"));
  EXPECT_TRUE(has(html, "trigSmsadd.html?7"));
  EXPECT_FALSE(has(html, "View/Edit"));
}

TEST_F(TriggerPages, BroadcastListRefreshAndBadFiles) {
  write_unit("/var/config/trigger_broadcast", broadcast("MEET", "x"));
  // A second table with another keyword tells the two sources apart: OTHER can only come from the
  // path in the reply, MEET only from the usual place.
  write_unit("/var/run/elsewhere", broadcast("OTHER", "x"));
  // Silence and ERROR differ: silence falls back to the usual file, an error shows nothing. The
  // path with ".." leads to the existing MEET table, so it is refused for its form and not for
  // want of a file.
  struct Case {
    const char* name;
    std::optional<std::string> reply;
    const char* shown;  // nullptr: nothing written
  } cases[] = {
      {"error", std::string("ERROR"), nullptr},
      {"silent", std::nullopt, ">MEET<"},  // the table where it lives
      {"named file", std::string("/var/run/elsewhere"), ">OTHER<"},
      {"dot dot", std::string("/var/run/../config/trigger_broadcast"), nullptr},
      {"relative", std::string("var/config/trigger_broadcast"), nullptr},
      {"missing", std::string("/var/config/none"), nullptr},
  };
  for (const Case& c : cases) {
    std::string html = run(sms_trigger_list, {"webscript", "sms_trigger_list", "1"}, c.reply);
    if (c.shown) EXPECT_TRUE(has(html, c.shown)) << c.name;
    else EXPECT_EQ(html, "") << c.name;
  }

  // A short entry is skipped but keeps its number, so later entries are
  // edited and deleted where msgcore counts them; a lying length ends it.
  write_unit("/var/config/trigger_broadcast",
             record({"enc=0", "2", "SHORT"}) + broadcast("SECOND", "x") + "999^|^enc=0^|^cut");
  std::string html = run(sms_trigger_list, {"webscript", "sms_trigger_list", "1"});
  EXPECT_FALSE(has(html, "SHORT"));
  EXPECT_TRUE(has(html, "name=\"trig2\" id=\"trig2\""));
  EXPECT_TRUE(has(html, "deltrig('2')"));
  EXPECT_FALSE(has(html, "cut"));
}

TEST_F(TriggerPages, BroadcastEditForm) {
  // Entry 2 carries most cases at once: its keyword has 2 characters and its text 71, one over the
  // single-message limit of 70. Its sender list has two name and number pairs before "[null]".
  // Entry 3 has 129 characters, one over 2 x 64.
  write_unit("/var/config/trigger_broadcast",
             broadcast("MEET", "x") +
                 broadcast("00480069", repeat("0041", 71), "enc=2", "3", "Friends]|[" + std::string(kHostile) + "]|[",
                           "YES", "Ann \"A\"]|[+441]|[Bob]|[+442]|[[null]]|[") +
                 broadcast("K", repeat("0041", 129), "enc=5", "9"));
  std::string html = run(edit_broadcast_trigger, {"webscript", "edit_broadcast_trigger", "2"});
  EXPECT_TRUE(commands.empty());  // the edit forms read the table as it stands
  EXPECT_TRUE(has(html, "name=\"indexno\" id=\"indexno\" value=\"2\""));
  EXPECT_TRUE(has(html, "name=\"trigmsg\" id=\"trigmsg\" cols=\"55\" rows=\"4\""));
  EXPECT_TRUE(has(html, "textCounter(this.form,maxlmt,1)"));
  EXPECT_TRUE(has(html, ">48;69</textarea>"));
  EXPECT_TRUE(has(html, "name=\"tchar_in\" id=\"tchar_in\" size=\"4\" readonly value=\"2\""));
  EXPECT_TRUE(has(html, "name=\"tsms_in\" id=\"tsms_in\" size=\"4\" readonly value=\"1\""));
  EXPECT_TRUE(has(html, "<span id=\"lan1\"></span>"));
  EXPECT_TRUE(has(html, "textCounter(this.form,maxlmt,2)"));
  EXPECT_TRUE(has(html, "name=\"char_in\" id=\"char_in\" size=\"4\" readonly value=\"71\""));
  EXPECT_TRUE(has(html, "name=\"sms_in\" id=\"sms_in\" size=\"4\" readonly value=\"2\""));
  EXPECT_TRUE(has(html, "window.open(&#039;viewPreconfsms.html?7&amp;1&#039;,&#039;preconf&#039;,&#039;width=550,"
                        "height=500"));
  EXPECT_TRUE(has(html, "[Pre-Configured Message]"));
  EXPECT_TRUE(has(html, "<option value=\"2\" selected>Unicode"));
  EXPECT_TRUE(has(html, ">edit_getUnicodeLink(0);</script>"));
  // Groups split at "]|[", each escaped.
  EXPECT_TRUE(has(html, "name=\"togrps\" id=\"togrps\" size=\"3\""));
  EXPECT_TRUE(has(html, "<option value=\"Friends\">Friends</option>"));
  EXPECT_TRUE(has(html, std::string("<option value=\"") + kHostileEscaped + "\">" + kHostileEscaped + "</option>"));
  EXPECT_FALSE(has(html, kHostile));
  // The senders field holds names and numbers in turn, so the four items before "[null]" are 2
  // users, not 4.
  EXPECT_TRUE(has(html, "name=\"nousrs\" id=\"nousrs\" value=\"2\""));
  EXPECT_TRUE(has(html, "openwin()"));
  EXPECT_TRUE(has(html, "deleteOption('togrps')"));
  // Authentication on: the links, and the users up to "[null]".
  EXPECT_TRUE(has(html, "onclick=\"authlistval()\" checked"));
  EXPECT_TRUE(has(html, "viewAuthlist.html?7&amp;1"));
  EXPECT_TRUE(has(html, "viewPhone.html?7&amp;[null]&amp;1"));
  EXPECT_TRUE(has(html, "deleteOption('tonos')"));
  EXPECT_TRUE(has(html, "name=\"tonos\" id=\"tonos\" size=\"3\""));
  // The user sees the name alone; the option's value carries name and number, each closed by
  // "^|^".
  EXPECT_TRUE(has(html, "<option value=\"Ann &quot;A&quot;^|^+441^|^\">Ann &quot;A&quot;</option>"));
  EXPECT_TRUE(has(html, "<option value=\"Bob^|^+442^|^\">Bob</option>"));
  EXPECT_TRUE(has(html, "<option value=\"3\" selected>High</option>"));

  html = run(edit_broadcast_trigger, {"webscript", "edit_broadcast_trigger", "1"});
  // The bracket right after the handler proves that the box is not checked: entry 1 has
  // authentication set to NO. Its link area is then an empty span, and it has no users.
  EXPECT_TRUE(has(html, "onclick=\"authlistval()\">"));
  EXPECT_TRUE(has(html, "<span id=\"addrbk\"></span>"));
  EXPECT_TRUE(has(html, "name=\"nousrs\" id=\"nousrs\" value=\"0\""));
  EXPECT_TRUE(has(html, ">edit_get7bitLink(0);</script>"));
  EXPECT_TRUE(has(html, "<option value=\"2\" selected>Normal</option>"));

  html = run(edit_broadcast_trigger, {"webscript", "edit_broadcast_trigger", "3"});
  EXPECT_TRUE(has(html, "name=\"sms_in\" id=\"sms_in\" size=\"4\" readonly value=\"3\""));  // 129 characters
  EXPECT_TRUE(has(html, ">edit_getUnicode_scriptLink(5,0);</script>"));
  EXPECT_TRUE(has(html, "<option value=\"2\" selected>Normal</option>"));

  // With three entries, 4 is one past the end and 0 one before the start; neither these nor text
  // that is no number may bring up a form.
  for (const char* index : {"4", "0", "x", ""})
    EXPECT_EQ(run(edit_broadcast_trigger, {"webscript", "edit_broadcast_trigger", index}), "") << index;
}

// --- preconfigured messages -----------------------------------------------------

TEST_F(TriggerPages, PreconfiguredList) {
  // Entry 1 has no groups, so its selection box is disabled; entry 2 has two. Encoding 3 shows the
  // stored hex digits in decimal: 0041 and 0042 become 65 and 66.
  write_unit("/var/config/preconf_sms", record({"enc=0", kHostile, "[null]]|["}) +
                                            record({"enc=3", "00410042", "Friends]|[Work]|["}));
  std::string html = run(pre_conf_sms, {"webscript", "pre_conf_sms", "1"});
  EXPECT_EQ(commands, std::vector<std::string>{"get-sms trigger preconf_sms^|^"});
  for (const char* head : {"Pre-Configured SMS", "Encoding Type", "Pre-Configured Group", "Edit", "Delete"})
    EXPECT_TRUE(has(html, head)) << head;
  EXPECT_FALSE(has(html, kHostile));
  EXPECT_TRUE(has(html, kHostileEscaped));
  EXPECT_TRUE(has(html, ">65;66</textarea>"));
  EXPECT_TRUE(has(html, ">Unicode Decimal<"));
  EXPECT_TRUE(has(html, "name=\"groups1\" id=\"groups1\" disabled>"));
  EXPECT_TRUE(has(html, "<option value=\"Work\">Work</option>"));
  EXPECT_TRUE(has(html, "name=\"rd2\" id=\"rd2\" onclick=\"window.location.href=&#039;trigPreconfedit.html?7&amp;2"));
  EXPECT_TRUE(has(html, "name=\"list\" id=\"list2\" value=\"2\" onclick=\"delelem('2')\""));
  EXPECT_TRUE(has(html, "trigPreconfadd.html?7"));

  // The reply of the refresh is not needed: an error still shows the file.
  EXPECT_TRUE(has(run(pre_conf_sms, {"webscript", "pre_conf_sms", "1"}, std::string("ERROR")), ">65;66<"));

  std::string hundred;
  for (int i = 1; i <= 100; ++i) hundred += record({"enc=0", "text" + std::to_string(i), "[null]]|["});
  write_unit("/var/config/preconf_sms", hundred);
  // Start 96 gives the last page, 96 to 100, so text95 belongs to the page before. The limit of
  // 100 applies here as it does to broadcast triggers.
  html = run(pre_conf_sms, {"webscript", "pre_conf_sms", "96"});
  EXPECT_TRUE(has(html, "alert(&#039;Maximum configurable Pre-Configured-SMS is reached&#039;)"));
  EXPECT_TRUE(has(html, ">text100<"));
  EXPECT_FALSE(has(html, ">text95<"));
  EXPECT_TRUE(has(html, "trigPreconfsms.html?7&amp;76"));  // the 5-entry navigator's previous block

  write_unit("/var/config/preconf_sms", "");
  html = run(pre_conf_sms, {"webscript", "pre_conf_sms", "1"});
  EXPECT_TRUE(has(html, "Pre-Configured SMS"));
  EXPECT_TRUE(has(html, "trigPreconfadd.html?7"));
  EXPECT_FALSE(has(html, "Encoding Type"));
}

TEST_F(TriggerPages, PreconfiguredEditFormAndPicker) {
  // Encoding 4 puts the digits into character references, so 00410042 shows as the letters A and
  // B; encodings 2 and 3 print numbers instead. These references must not be escaped again, or the
  // user would see their source text.
  write_unit("/var/config/preconf_sms", record({"enc=1", "it's", "[null]]|["}) +
                                            record({"enc=4", "00410042", "Friends]|[\"Q\"]|["}));
  std::string html = run(edit_pre_conf_sms, {"webscript", "edit_pre_conf_sms", "2"});
  EXPECT_TRUE(has(html, "name=\"indexno\" id=\"indexno\" value=\"2\""));
  EXPECT_TRUE(has(html, "textCounter(this.form,maxlmt,4)"));
  EXPECT_TRUE(has(html, ">&#x0041;&#x0042;</textarea>"));
  EXPECT_TRUE(has(html, "name=\"char_in\" id=\"char_in\" size=\"4\" readonly value=\"2\""));
  EXPECT_TRUE(has(html, ">edit_getUnicode_scriptLink(4,2);</script>"));
  EXPECT_TRUE(has(html, "name=\"togrps\" id=\"togrps\" size=\"10\""));
  EXPECT_TRUE(has(html, "<option value=\"&quot;Q&quot;\">&quot;Q&quot;</option>"));
  EXPECT_TRUE(has(html, "viewGrp.html?7&amp;0&amp;1"));
  EXPECT_TRUE(has(html, "width=450,height=300"));

  html = run(edit_pre_conf_sms, {"webscript", "edit_pre_conf_sms", "1"});
  EXPECT_TRUE(has(html, ">it&#039;s</textarea>"));
  EXPECT_TRUE(has(html, ">edit_getextLink(2);</script>"));
  EXPECT_TRUE(has(html, "size=\"10\" multiple>\n</select>"));

  html = run(pop_up_pre_conf_sms, {"webscript", "pop_up_pre_conf_sms", "1"});
  for (const char* head : {"Preconfigured SMS", "Encoding Type", "Pre-Configured Group", "Select"})
    EXPECT_TRUE(has(html, head)) << head;
  // The chooser keeps each entry's encoding number in a field numbered like the entry, beside its
  // text and groups. Only the groups box of entry 1 is disabled, because that entry has none.
  EXPECT_TRUE(has(html, "name=\"enctype\" id=\"enctype2\" value=\"4\""));
  EXPECT_TRUE(has(html, "name=\"preconf1\" id=\"preconf1\""));
  EXPECT_TRUE(has(html, "name=\"togroups1\" id=\"togroups1\" disabled>"));
  EXPECT_TRUE(has(html, "name=\"togroups2\" id=\"togroups2\">"));
  EXPECT_TRUE(has(html, "onclick=\"post_values('2')\""));
  EXPECT_TRUE(has(html, "value=\"Close\""));

  // A popup with nothing to offer says so and keeps its Close button, where the list page would
  // show its heading and add link.
  write_unit("/var/config/preconf_sms", "");
  html = run(pop_up_pre_conf_sms, {"webscript", "pop_up_pre_conf_sms", "1"});
  EXPECT_TRUE(has(html, "No Pre-Configured SMS."));
  EXPECT_TRUE(has(html, "value=\"Close\""));
}

// --- action triggers ---------------------------------------------------------

std::string action_table() {
  // Fields are encoding, keyword, action and authentication. Row 2 is the only one without
  // authentication, row 3 has a Unicode keyword and row 4 a keyword with markup, so each case can
  // be told by its number.
  return record({"enc=0", "ADDENTRY", "ADDENTRY", "YES"}) + record({"enc=0", "ADDGROUP", "ADDGROUP", "NO"}) +
         record({"enc=2", "00480069", "ADDPRECONFSMS", "YES"}) + record({"enc=0", kHostile, "DELENTRY", "YES"}) +
         record({"enc=0", "DELGROUP", "DELGROUP", "YES"});
}

TEST_F(TriggerPages, ActionTriggerList) {
  // The MAX_ELEMENTS piece after the records has none of a trigger's fields and must not turn into
  // a sixth row.
  write_unit("/var/config/trigger_ctrl", action_table() + "16^|^MAX_ELEMENTS=5");
  // This setting lowers the limit passed to textCounter from 160 to 140, the same figures as a
  // single message in encodings 0 and 1.
  write_unit("/var/config/api.conf", "extendedAscii-status=enable\n");
  std::string html = run(action_triggers_list, {"webscript", "action_triggers_list"});
  EXPECT_EQ(commands, std::vector<std::string>{"get-sms trigger ctrl_data^|^"});
  for (const char* name : {"Add Number to Address Book", "Create new Group or Add Number to Group",
                           "Add New Preconfigured SMS", "Delete Number from Address Book", "Delete a Group"})
    EXPECT_TRUE(has(html, name)) << name;
  EXPECT_TRUE(has(html, "name=\"actn3\" id=\"actn3\" value=\"Add New Preconfigured SMS\""));
  EXPECT_TRUE(has(html, "name=\"txt3\" id=\"txt3\""));
  EXPECT_TRUE(has(html, ">48;69</textarea>"));
  EXPECT_TRUE(has(html, "textCounter(this.form,140,1)"));
  EXPECT_TRUE(has(html, "<span id=\"acc5\"></span>"));
  EXPECT_TRUE(has(html, "<td id=\"auth2\" class=\"normal\">Disabled</td>"));
  EXPECT_TRUE(has(html, "<td id=\"auth5\" class=\"tableclose\">Enabled</td>"));
  EXPECT_TRUE(has(html, "<td id=\"td4\" class=\"normal\"><a href=\"trigTriggersedit.html?7&amp;4\">Edit</a>"));
  EXPECT_FALSE(has(html, kHostile));
  EXPECT_FALSE(has(html, "MAX_ELEMENTS"));

  write_unit("/var/config/api.conf", "extendedAscii-status=disable\n");
  EXPECT_TRUE(has(run(action_triggers_list, {"webscript", "action_triggers_list"}), "textCounter(this.form,160,1)"));
  // For this list an error reply means no page at all, although the file is there; the
  // preconfigured list still shows its file then.
  EXPECT_EQ(run(action_triggers_list, {"webscript", "action_triggers_list"}, std::string("ERROR")), "");
}

TEST_F(TriggerPages, ActionTriggerEditForm) {
  write_unit("/var/config/trigger_ctrl", action_table());
  std::string html = run(edit_action_trigger, {"webscript", "edit_action_trigger", "4"});
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(has(html, "name=\"indexno\" id=\"indexno\" value=\"4\""));
  EXPECT_TRUE(has(html, "Trigger Action"));
  EXPECT_TRUE(has(html, "Delete Number from Address Book"));
  EXPECT_TRUE(has(html, "name=\"sms\" id=\"sms\" cols=\"25\" rows=\"4\""));
  EXPECT_TRUE(has(html, "textCounter(this.form,maxlmt,3)"));
  EXPECT_TRUE(has(html, std::string(">") + kHostileEscaped + "</textarea>"));
  EXPECT_TRUE(has(html, "name=\"authenticate\" id=\"authenticate\" checked>"));
  html = run(edit_action_trigger, {"webscript", "edit_action_trigger", "2"});
  EXPECT_TRUE(has(html, "name=\"authenticate\" id=\"authenticate\">"));
  // The table has five rows, so 6 is one past the end and brings up no form.
  EXPECT_EQ(run(edit_action_trigger, {"webscript", "edit_action_trigger", "6"}), "");
}

// --- authorised senders ---------------------------------------------------------

std::string senders(int count) {
  std::string table;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    // The buffer fits "user" with any 32-bit int: at most 11 characters for the number and one for
    // the closing zero make 16. The leading zero keeps one name from being the start of another,
    // as user1 would be of user10.
    std::snprintf(name, sizeof name, "user%02d", i);
    table += record({name, "+44" + std::to_string(i)});
  }
  return table;
}

TEST_F(TriggerPages, AuthorisedSenderList) {
  write_unit("/var/config/authenticate_list", senders(12));
  // Ten senders fill a page, so start 11 shows rows 11 and 12, and user10 belongs to the first
  // page.
  std::string html = run(auth_users_list, {"webscript", "auth_users_list", "11"});
  EXPECT_EQ(commands, std::vector<std::string>{"get-sms trigger auth-list^|^"});
  for (const char* head : {"Users", "Number", "Delete"}) EXPECT_TRUE(has(html, head)) << head;
  EXPECT_FALSE(has(html, ">user10<"));
  EXPECT_TRUE(has(html, "name=\"usrnm11\" id=\"usrnm11\" value=\"user11\""));
  EXPECT_TRUE(has(html, "name=\"phno12\" id=\"phno12\" value=\"+4412\""));
  EXPECT_TRUE(has(html, "name=\"list\" id=\"list12\""));
  // Four counters describe the page: the first row is 11, 2 rows are shown, 13 is one past the
  // last row, and 12 is the length of the whole list.
  EXPECT_TRUE(has(html, "name=\"no_elements\" id=\"no_elements\" value=\"13\""));
  EXPECT_TRUE(has(html, "name=\"noofusers\" id=\"noofusers\" value=\"2\""));
  EXPECT_TRUE(has(html, "name=\"strtcount\" id=\"strtcount\" value=\"11\""));
  EXPECT_TRUE(has(html, "name=\"no_usrs\" id=\"no_usrs\" value=\"12\""));
  EXPECT_TRUE(has(html, "viewPhAuthusrs.html?7&amp;[null]&amp;1"));
  EXPECT_TRUE(has(html, "width=450,height=450"));
  EXPECT_TRUE(has(html, "delelem()"));
  EXPECT_TRUE(has(html, "Select All"));
  EXPECT_TRUE(has(html, "Pages:"));
  EXPECT_TRUE(has(html, "trigAuthlist.html?7&amp;1"));

  // Start 0 counts as 1; one row has no Select All.
  write_unit("/var/config/authenticate_list", record({kHostile, "+44\"1"}));
  html = run(auth_users_list, {"webscript", "auth_users_list", "0"});
  EXPECT_TRUE(has(html, "name=\"strtcount\" id=\"strtcount\" value=\"1\""));
  EXPECT_TRUE(has(html, "name=\"noofusers\" id=\"noofusers\" value=\"1\""));
  EXPECT_FALSE(has(html, "Select All"));
  EXPECT_FALSE(has(html, kHostile));
  EXPECT_TRUE(has(html, std::string("value=\"") + kHostileEscaped + "\""));
  EXPECT_TRUE(has(html, ">+44&quot;1<"));

  write_unit("/var/config/authenticate_list", "");
  html = run(auth_users_list, {"webscript", "auth_users_list", "1"});
  EXPECT_TRUE(has(html, "name=\"noofusers\" id=\"noofusers\" value=\"0\""));
  EXPECT_TRUE(has(html, "name=\"no_usrs\" id=\"no_usrs\" value=\"0\""));
  EXPECT_TRUE(has(html, "Authentic List"));
  EXPECT_TRUE(has(html, "viewPhAuthusrs.html"));
}

TEST_F(TriggerPages, AuthorisedSenderPickerAndOptions) {
  write_unit("/var/config/authenticate_list", senders(3));
  // The popup has the same numbered rows as the list page but hands its choice over with
  // post_value(), and it has no link for adding numbers.
  std::string html = run(pop_auth_list, {"webscript", "pop_auth_list", "1"});
  EXPECT_TRUE(has(html, "post_value()"));
  EXPECT_FALSE(has(html, "viewPhAuthusrs.html"));
  EXPECT_TRUE(has(html, "value=\"Close\""));
  EXPECT_TRUE(has(html, "name=\"usrnm3\""));

  write_unit("/var/config/authenticate_list", record({"Ann", "+441"}) + record({"<b>", "+442"}));
  html = run(auth_list_broadcast, {"webscript", "auth_list_broadcast"});
  // Name and number are joined by one "^|^" with none at the end, unlike the options in the
  // trigger's edit form. The name is escaped in both the value and the label.
  EXPECT_EQ(html, "<option value=\"Ann^|^+441\">Ann</option>\n<option value=\"&lt;b&gt;^|^+442\">&lt;b&gt;</option>\n");

  write_unit("/var/config/authenticate_list", "");
  html = run(pop_auth_list, {"webscript", "pop_auth_list", "1"});
  EXPECT_TRUE(has(html, "Authentic List is Empty."));
  EXPECT_TRUE(has(html, "value=\"Close\""));
}

TEST_F(TriggerPages, MissingListFilesWriteNothing) {
  // No list file is written here, so msgcore's answer names a file that doesn't exist. That gives
  // no output at all, while the list pages and popups above still print something for an empty
  // file.
  struct Case {
    const char* name;
    Generator generator;
  } cases[] = {
      {"sms_trigger_list", sms_trigger_list},
      {"edit_broadcast_trigger", edit_broadcast_trigger},
      {"pre_conf_sms", pre_conf_sms},
      {"edit_pre_conf_sms", edit_pre_conf_sms},
      {"pop_up_pre_conf_sms", pop_up_pre_conf_sms},
      {"action_triggers_list", action_triggers_list},
      {"edit_action_trigger", edit_action_trigger},
      {"auth_users_list", auth_users_list},
      {"pop_auth_list", pop_auth_list},
      {"auth_list_broadcast", auth_list_broadcast},
  };
  // Index 1 would be valid in a list with an entry, so the edit forms too stay empty only for want
  // of the file.
  for (const Case& c : cases) EXPECT_EQ(run(c.generator, {"webscript", c.name, "1"}), "") << c.name;
}

}  // namespace
}  // namespace zept::pagefill
