// Template expansion, the page parameter string, tag tokens and the shared
// output helpers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model_record.h"
#include "page_arguments.h"
#include "page_output.h"
#include "tag_table.h"
#include "template_engine.h"

namespace zept::pagefill {
namespace {

// Exercises the steps from a template line to finished HTML: tags are found and split into tokens,
// handed to runners, and their output is put back into the line. Recorder stands in for the two
// runners, so a test sees both what a tag was turned into and where its output lands. The
// remaining tests call the tag lookup, argument, model, escaping and navigator helpers directly
// and compare the exact text they append or return.
struct Recorder {
  std::vector<std::string> queries;
  std::vector<TagTokens> generators;
  TagRunners runners() {
    TagRunners r;
    // Both runners capture this, so the Recorder has to outlive the TagRunners it hands out.
    r.configuration_query = [this](std::string_view text, PageContext& page) {
      queries.emplace_back(text);
      page.out += "<cfgd>";
    };
    r.generator = [this](const TagTokens& tokens, PageContext& page) {
      generators.push_back(tokens);
      page.out += "<" + token_at(tokens, 1) + ">";
    };
    return r;
  }
};

// Runs one template through a fresh page and returns its output. A caller that wants to inspect
// the recorded tags passes its own Recorder; otherwise a local one is used and dropped.
std::string expand(const std::string& text, const std::string& model_text = "ZT-UNOX",
                   const std::string& parameters = "", Recorder* recorder = nullptr) {
  Recorder local;
  Recorder& r = recorder ? *recorder : local;
  PageContext page(ModelRecord{}, false);
  page.parameters = parameters;
  std::istringstream input(text);
  expand_template(input, page, r.runners(), model_text, nullptr);
  return page.out;
}

// A lone tilde is ordinary text, but a closed pair is always replaced, if only by nothing. In the
// fifth case three pairs vanish and just the two spaces between them remain, so ~get~ and
// ~webscript~ without a further word reach no runner.
TEST(TemplateExpansion, TagsOnALine) {
  struct Case {
    const char* line;
    const char* page;
  } cases[] = {
      {"a ~webscript modelno~ b\n", "a <modelno> b\n"},
      {"x ~~ y\n", "x  y\n"},
      {"one ~ tilde\n", "one ~ tilde\n"},
      {"~get sntp status~~webscript logs x~\n", "<cfgd><logs>\n"},
      {"~not a tag~ ~get~ ~webscript~\n", "  \n"},
      {"a ~webscript x~ b ~ open\n", "a <x> b ~ open\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.line), c.page) << c.line;
}

TEST(TemplateExpansion, ParameterStringIsAppendedToEveryTag) {
  Recorder recorder;
  expand("~get sntp status~ ~webscript phone_book~\n", "ZT-UNOX", " [null] 1 5 ", &recorder);
  ASSERT_EQ(recorder.queries.size(), 1u);
  // The query keeps the trailing space of the parameter string, while the generator's tokens lose
  // it in the splitting.
  EXPECT_EQ(recorder.queries[0], "get sntp status [null] 1 5 ");
  ASSERT_EQ(recorder.generators.size(), 1u);
  EXPECT_EQ(recorder.generators[0], (TagTokens{"webscript", "phone_book", "[null]", "1", "5"}));
}

TEST(TemplateExpansion, ModelBlocks) {
  const std::string page =
      "head\nSTARTTAG eightmodems\neight\nENDTAG\nSTARTTAG fourmodems\nfour\nENDTAG\nSTARTTAG other\nx\nENDTAG\ntail\n";
  // A matching block keeps its STARTTAG line, body and ENDTAG line. A block for another model
  // loses the first two, but its ENDTAG line still comes through, which is why bare ENDTAG lines
  // remain in the expected text.
  EXPECT_EQ(expand(page, "ZTQUA-X 4"), "head\nENDTAG\nSTARTTAG fourmodems\nfour\nENDTAG\nENDTAG\ntail\n");
  EXPECT_EQ(expand(page, "ZTOCT-X"), "head\nSTARTTAG eightmodems\neight\nENDTAG\nENDTAG\nENDTAG\ntail\n");
  EXPECT_EQ(expand(page, "ZT-UNOX"), "head\nENDTAG\nENDTAG\nENDTAG\ntail\n");
  // A block that never ends drops the rest of the template.
  EXPECT_EQ(expand("a\nSTARTTAG eightmodems\nb\nc\n", "ZT-UNOX"), "a\n");
}

TEST(TemplateExpansion, LongLinesAreReadInPieces) {
  // A tag that straddles the 254-character boundary is no tag.
  std::string line = std::string(250, 'a') + "~webscript x~\n";
  // The first piece holds 250 letters and ~web, the second the rest with the closing tilde.
  // Neither has a pair, so the line comes out unchanged. With 200 letters the tag ends at
  // character 213 and is expanded.
  EXPECT_EQ(expand(line), line);
  std::string fits = std::string(200, 'a') + "~webscript x~\n";
  EXPECT_EQ(expand(fits), std::string(200, 'a') + "<x>\n");
}

TEST(TagTokens, AtMostTenRunsOfSpacesGiveNoEmptyTokens) {
  EXPECT_EQ(split_tag_tokens("webscript  logs   a\nb"), (TagTokens{"webscript", "logs", "a"}));
  TagTokens many = split_tag_tokens("webscript name 1 2 3 4 5 6 7 8 9 10");
  ASSERT_EQ(many.size(), 10u);
  // The text has twelve words; the two after the limit of ten are dropped, which makes 8 the last
  // token. Asking for a token past the end gives an empty string.
  EXPECT_EQ(many.back(), "8");
  EXPECT_EQ(token_at(many, 12), "");
}

TEST(TagTable, ExactNamesAndTheOnePrefixName) {
  EXPECT_NE(find_tag("phone_book"), nullptr);
  EXPECT_EQ(find_tag("phone_boo"), nullptr);
  EXPECT_EQ(find_tag("phone_book_x"), nullptr);
  ASSERT_NE(find_tag("lb_ldjob_statsXYZ"), nullptr);
  EXPECT_STREQ(find_tag("lb_ldjob_statsXYZ")->name, "lb_ldjob_stats");
  EXPECT_EQ(tag_table().size(), 68u);
}

// Some pages need a full set of arguments and get an empty string when one is missing, as
// smsInbox.html with only 11. viewGrp.html takes one or two. Surplus arguments are dropped, and a
// page without parameters ignores them all.
TEST(PageArguments, ChosenByPageName) {
  struct Case {
    const char* path;
    std::vector<std::string> arguments;
    const char* parameters;
  } cases[] = {
      {"/var/xscale/smsPhone.html", {"[null]", "1", "5"}, " [null] 1 5 "},
      {"/var/xscale/smsPhone.html", {"[null]", "1"}, ""},
      {"/var/xscale/viewGrp.html", {"a"}, " a "},
      {"/var/xscale/viewGrp.html", {"a", "b", "c"}, " a b "},
      {"/var/xscale/smsInbox.html", {"11", "2", "x"}, " 11 2 "},
      {"/var/xscale/smsInbox.html", {"11"}, ""},
      {"/var/xscale/statsSendlog.html", {"2", "x"}, " 2 "},
      {"/var/xscale/home.html", {"1", "2"}, ""},
  };
  for (const Case& c : cases) {
    PageParameters p = page_parameters(c.path, c.arguments);
    EXPECT_EQ(p.text, c.parameters) << c.path;
    EXPECT_FALSE(p.send_request);
  }
  EXPECT_TRUE(page_parameters("/sendmsg", {"/var/tmp/r"}).send_request);
  EXPECT_TRUE(page_parameters("/var/xscale/viewPhone.html", {"a", "1"}).trace);
  // The string stays within 258 characters: an argument that does not fit
  // ends it, so that no later argument moves into its place.
  PageParameters longer = page_parameters("/smsPhone.html", {std::string(200, 'a'), std::string(100, 'b'), "5"});
  EXPECT_LE(longer.text.size(), kMaxParameterString);
  // The 200 letters with their two spaces make 202 characters, and 100 more would pass the limit.
  // The 5 would still fit, but is left out because it would then be read as the second argument.
  EXPECT_EQ(longer.text, " " + std::string(200, 'a') + " ");
}

TEST(ModelRecord, Decoding) {
  ModelRecord unknown = decode_model_record("");
  EXPECT_EQ(unknown.model_code, 1);
  EXPECT_EQ(unknown.model_number, "NQA10");
  ModelRecord two = decode_model_record("QB-W2-AM-WF");
  EXPECT_EQ(two.model_code, 2);
  EXPECT_EQ(two.wan_count, 2);
  // The record says W2, yet the decoded id says WL2, so the id is rebuilt from the parts and not
  // copied.
  EXPECT_EQ(two.model_id, "QB-WL2-AM-WF");
  EXPECT_EQ(two.model_number, "NQB20-AP");
  EXPECT_EQ(two.wireless, 1);
  EXPECT_EQ(decode_model_record("QA-WL1-CM-XX").model_number, "ZTQUA-OCT");
  EXPECT_EQ(decode_model_record("AUTO").model_code, 0);
  EXPECT_EQ(decode_model_record("x").model_id, "-XX-XX");
}

TEST(PageOutput, Escapes) {
  EXPECT_EQ(html_escape("<a href=\"x\">Tom & 'Jerry'</a>"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#039;Jerry&#039;&lt;/a&gt;");
  EXPECT_EQ(html_escape(""), "");
  // Quotes, backslash, angle brackets and newline become \x escapes, so the text can neither end
  // its string literal nor close the script element.
  EXPECT_EQ(script_string_escape("a'b\"c\\d</script>\n"), "a\\x27b\\x22c\\x5cd\\x3c/script\\x3e\\x0a");
  EXPECT_EQ(decode_space_marks("New*^*York*^**^*"), "New York  ");
}

TEST(PageOutput, Ucs2DisplayForms) {
  EXPECT_EQ(ucs2_to_html_references("00410042"), "&#x0041;&#x0042;");
  // Four digits make one character. The hexadecimal list drops leading zeros, so 0041 becomes 41,
  // while the HTML references keep all four digits.
  EXPECT_EQ(ucs2_to_hex_values("00410B8a"), "41;b8a");
  EXPECT_EQ(ucs2_to_decimal_values("00410042"), "65;66");
  // Not UCS-2 hexadecimal: shown escaped as it stands.
  EXPECT_EQ(ucs2_to_html_references("<b>"), "&lt;b&gt;");
  // Five digits are not a whole number of four-digit groups, so nothing is converted.
  EXPECT_EQ(ucs2_to_decimal_values("00410"), "00410");
}

TEST(PageOutput, RowsAndCells) {
  std::string out;
  print_row_start(out, 1);
  print_row_start(out, 2);
  print_cell(out, 3, 1, "x");
  print_plain_cell(out, "y");
  EXPECT_EQ(out,
            "<tr bgcolor=\"#EEEEEE\">\n<tr bgcolor=\"#FFFFFF\">\n<td id='td31' class=\"normal\"> x</td>\n"
            "<td class=\"normal\">y</td>\n");
}

TEST(PageNavigator, PagesAndLinks) {
  std::string out;
  print_page_navigator(out, "smsPhone.html", 1, 10, 7, "[null]");
  EXPECT_EQ(out, "");  // one page
  // With ten rows to a page, row 21 opens page 3 and 25 rows make 3 pages.
  print_page_navigator(out, "smsPhone.html", 21, 25, 7, "[null]");
  EXPECT_NE(out.find("Page 3 of 3"), std::string::npos);
  EXPECT_NE(out.find("href=\"smsPhone.html?7&amp;[null]&amp;1&amp;5\""), std::string::npos);
  EXPECT_NE(out.find("<b style=\"color:#003466\">3</b>"), std::string::npos);
  EXPECT_NE(out.find("name=\"max_pg_no\" value=\"3\""), std::string::npos);
  EXPECT_EQ(out.find("First"), std::string::npos);

  out.clear();
  // Row 111 opens page 12 of 50. The single arrows move by more than a page: back to row 1, and on
  // to row 201, which opens page 21. Last leads to row 491, the first row of page 50.
  print_page_navigator(out, "smsSent.html", 111, 500, 7, "");
  EXPECT_NE(out.find("Page 12 of 50"), std::string::npos);
  EXPECT_NE(out.find("smsSent.html?7&amp;1\" style=\"color:#336799\">&lt;&lt; First"), std::string::npos);
  EXPECT_NE(out.find("smsSent.html?7&amp;1\" style=\"color:#336799\">&lt;<"), std::string::npos);
  EXPECT_NE(out.find("smsSent.html?7&amp;201\" style=\"color:#336799\">&gt;<"), std::string::npos);
  EXPECT_NE(out.find("smsSent.html?7&amp;491\" style=\"color:#336799\">Last"), std::string::npos);

  out.clear();
  print_page_navigator(out, "smsEditgrp.html", 1, 30, 7, "it's <b>");
  // The value sits in a script string inside an HTML attribute, so it is escaped for the script
  // first and the quotes around it are then written as references. The browser undoes only the
  // outer layer before the script runs.
  EXPECT_NE(out.find("javascript:editgrp(&#039;smsEditgrp.html?7&#039;,&#039;it\\x27s \\x3cb\\x3e&#039;"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("<b>"), std::string::npos);
}

TEST(PageNavigator, PickerLinks) {
  std::string out;
  // Ten rows to a page make four pages of 35 rows, the last from row 31, and nothing lies beyond
  // to need a forward arrow.
  print_page_links(out, "viewGrp.html", 3, 1, 35);
  EXPECT_NE(out.find("Pages:"), std::string::npos);
  EXPECT_NE(out.find("viewGrp.html?3&amp;31"), std::string::npos);
  EXPECT_EQ(out.find("&gt;&gt;"), std::string::npos);
  out.clear();
  // With five rows to a page, row 26 opens page 6 and row 51 page 11. The back arrow shows that
  // earlier pages lie outside the links printed.
  print_page_links(out, "viewPreconfsms.html", 3, 26, 60, 5);
  EXPECT_NE(out.find("&lt;&lt;"), std::string::npos);
  EXPECT_NE(out.find("viewPreconfsms.html?3&amp;51"), std::string::npos);
}

}  // namespace
}  // namespace zept::pagefill
