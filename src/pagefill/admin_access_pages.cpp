// The administration access and notification pages: recipients of the
// notification mail, the events that send it, and the allowed networks.
#include "page_output.h"
#include "settings_pages.h"
#include "settings_support.h"

namespace zept::pagefill {
namespace {

// key is both the name looked up in email_notify and the option's value; label is only the text
// shown. two_wans_only hides the event on units where has_wan2 is false.
struct NotifyEvent {
  const char* key;
  const char* label;
  bool two_wans_only;
};

constexpr NotifyEvent kNotifyEvents[] = {
    {"Log_File_Full", "Log File Full", false},
    {"Invalid_Telnet_Login", "Invalid Telnet Login", false},
    {"Invalid_Web_Login", "Invalid Web Login", false},
    {"Wan_Link_Down", "Wan Link Down", true},
};

}  // namespace

// Each address serves as value and text of its option. A file that cannot be read is treated as
// empty and gives no options.
void admin_emailid(const TagTokens&, PageContext& page) {
  for (const std::string& line : read_unit_lines("/var/config/admin_emailid").value_or(std::vector<std::string>{})) {
    if (is_comment_or_blank(line)) continue;
    print_option(page.out, line, line);
  }
}

// The third token picks the list: "send" prints events stored as 1, "dont_send" those stored as 0,
// and another word prints nothing. An event without a stored value appears in neither list.
void admin_email_notify(const TagTokens& tokens, PageContext& page) {
  const std::string& kind = token_at(tokens, 2);
  std::string wanted;
  if (kind == "send") {
    wanted = "1";
  } else if (kind == "dont_send") {
    wanted = "0";
  } else {
    return;
  }
  for (const NotifyEvent& event : kNotifyEvents) {
    if (event.two_wans_only && !has_wan2(page)) continue;
    std::string value = key_value("/var/config/email_notify", event.key);
    if (!value.empty() && value == wanted) print_option(page.out, event.key, event.label);
  }
}

void allowednetworks(const TagTokens&, PageContext& page) {
  int row = 0;
  for (const std::string& line :
       read_unit_lines("/var/config/allowed_networks").value_or(std::vector<std::string>{})) {
    if (is_comment_or_blank(line)) continue;
    std::vector<std::string> words = blank_words(line);
    // Counted after comments and blank lines are skipped, so the ids run td1, td2, td3 without
    // gaps.
    ++row;
    std::string id = "td" + std::to_string(row);
    print_row_start(page.out, row);
    print_cell(page.out, row, 0, std::to_string(row));
    // words[0] relies on the check above having dropped lines without a word; the second word may
    // be missing and then gives an empty cell.
    print_cell(page.out, row, 1, html_escape(words[0]));
    print_cell(page.out, row, 2, html_escape(words.size() > 1 ? words[1] : ""));
    if (row == 1) {
      // The first line follows the LAN network: it cannot be changed here.
      page.out += "<td class=\"normal\" colspan=\"2\">Static</td>\n";
    } else {
      // The scripts get the row's id, so the second network passes 'td2' to both calls.
      print_plain_cell(page.out, "<a href=\"javascript:callShowEdit('" + id + "');\">Edit</a>");
      print_plain_cell(page.out, "<a href=\"javascript:frameDelete('" + id + "');\">Delete</a>");
    }
    page.out += "</tr>\n";
  }
}

}  // namespace zept::pagefill
