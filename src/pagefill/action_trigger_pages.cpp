// The five action triggers: their list and the edit form of one.
#include "cli_common_api.h"
#include "message_display.h"
#include "page_output.h"
#include "trigger_page_parts.h"
#include "trigger_pages.h"

namespace zept::pagefill {
namespace {

using namespace trigger_page;

// Both the cut-off and the closing style hang on this number: entries numbered above it are not
// printed, and the row that carries exactly this number closes the frame.
constexpr int kActions = 5;

// Positions in an action record as load_list returns it. They index entry.fields directly, so the
// order has to stay that of the table.
enum Field { kEncoding, kKeyword, kAction, kAuthenticate };

// The longest keyword a single SMS carries in the unit's character set.
int keyword_limit() {
  // The limit is 140 only when the lookup returns 1 and the value is exactly "enable"; a failed
  // lookup or another value gives 160.
  std::string value;
  return cli_get_key_value("/var/config/api.conf", "extendedAscii-status", value) == 1 && value == "enable" ? 140
                                                                                                           : 160;
}

}  // namespace

// The refresh runs before the table is read, so the rows show the state after it. If either step
// fails, the function adds nothing to the page, not even an empty table.
void action_triggers_list(const TagTokens&, PageContext& page) {
  if (!refresh(page, "ctrl_data").ok) return;
  std::optional<List> list = load_list(kActionTable, kActionFields);
  if (!list) return;
  std::string& out = page.out;
  std::string id = std::to_string(page.user_id());
  std::string limit = std::to_string(keyword_limit());
  out += "<table class=\"list\" width=\"100%\">\n";
  for (const Entry& entry : list->entries) {
    // Stops at the first entry numbered 6 or more, which relies on the entries coming in rising
    // order.
    if (entry.number > kActions) break;
    const auto& f = entry.fields;
    int encoding = encoding_of(f[kEncoding]);
    // The row number ends the name or id of each element in the row: row 2 has actn2, txt2, acc2,
    // auth2 and td2.
    std::string n = std::to_string(entry.number);
    std::string name = action_name(f[kAction], entry.number);
    // The last row closes the table's frame.
    const char* style = entry.number == kActions ? "tableclose" : "normal";
    // With the 160 limit, row 2 calls textCounter(this.form,160,2).
    std::string counter = "textCounter(this.form," + limit + "," + n + ")";
    print_row_start(out, entry.number);
    out += std::string("<td class=\"") + style + "\">" + html_escape(name) + "\n" + hidden_field("actn" + n, name) +
           "</td>\n";
    out += std::string("<td class=\"") + style + "\"><textarea name=\"txt" + n + "\" id=\"txt" + n +
           "\" rows=\"2\" cols=\"25\" readonly onkeyup=\"" + counter + "\" onkeydown=\"" + counter + "\">" +
           typed_form_html(encoding, f[kKeyword]) + "</textarea>\n<span id=\"acc" + n + "\"></span></td>\n";
    out += "<td id=\"auth" + n + "\" class=\"" + style + "\">" +
           (authentication_on(f[kAuthenticate]) ? "Enabled" : "Disabled") + "</td>\n";
    out += "<td id=\"td" + n + "\" class=\"" + style + "\"><a href=\"" +
           html_escape("trigTriggersedit.html?" + id + "&" + n) + "\">Edit</a></td>\n";
    out += "</tr>\n";
  }
  out += "</table>\n";
}

// Reads the table as it stands, without the refresh the list page makes. A missing index, an
// unreadable table or an index without an entry leaves the page untouched.
void edit_action_trigger(const TagTokens& tokens, PageContext& page) {
  std::optional<int> index = index_argument(tokens);
  if (!index) return;
  std::optional<List> list = load_list(kActionTable, kActionFields);
  if (!list) return;
  const Entry* entry = entry_at(*list, *index);
  if (!entry) return;
  const auto& f = entry->fields;
  std::string& out = page.out;
  int encoding = encoding_of(f[kEncoding]);
  std::string name = action_name(f[kAction], entry->number);
  // Hidden fields go along when the form is submitted, so index and encoding travel with the
  // edited text.
  out += hidden_field("indexno", std::to_string(*index));
  out += hidden_field("enctype", std::to_string(encoding));
  out += "<table class=\"form\">\n<tr>\n<td class=\"normal\">Trigger Action</td>\n<td class=\"normal\">" +
         html_escape(name) + "\n" + hidden_field("action", name) + "</td>\n</tr>\n";
  out += "<tr>\n<td class=\"normal\">Trigger Message</td>\n<td class=\"normal\">"
         "<textarea name=\"sms\" id=\"sms\" cols=\"25\" rows=\"4\""
         " onkeyup=\"textCounter(this.form,maxlmt,3)\" onkeydown=\"textCounter(this.form,maxlmt,3)\""
         " onmouseup=\"textCounter(this.form,maxlmt,3)\" onmousedown=\"textCounter(this.form,maxlmt,3)\">" +
         typed_form_html(encoding, f[kKeyword]) + "</textarea></td>\n</tr>\n";
  out += "<tr>\n<td class=\"normal\">Authenticate</td>\n<td class=\"normal\">"
         "<input type=\"checkbox\" name=\"authenticate\" id=\"authenticate\"";
  if (authentication_on(f[kAuthenticate])) out += " checked";
  out += "></td>\n</tr>\n</table>\n";
}

}  // namespace zept::pagefill
