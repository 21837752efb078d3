// The broadcast trigger list and the edit form of one broadcast trigger.
#include "message_display.h"
#include "page_output.h"
#include "form_selectors.h"
#include "trigger_page_parts.h"
#include "trigger_pages.h"
#include "whole_number.h"

namespace zept::pagefill {
namespace {

using namespace trigger_page;

// Sets the range of trigger numbers on a page and the step of the page links: start 6 shows
// triggers 6 to 10.
constexpr int kEntriesPerPage = 5;

// The broadcast table's fields.
enum Field { kEncoding, kPriority, kKeyword, kText, kGroups, kAuthenticate, kSenders };

// Once the total reaches kMaxBroadcasts the button stays but shows an alert instead of opening the
// add form. The escaping is applied to the finished script, whichever one was chosen.
std::string add_button(int user_id, size_t total) {
  std::string call = total >= kMaxBroadcasts
                         ? std::string("alert('Maximum configurable Broadcast triggers is reached')")
                         : "window.location.href='trigSmsadd.html?" + std::to_string(user_id) + "'";
  return "<input type=\"button\" name=\"add\" value=\"Add\" onclick=\"" + attribute_script(call) + "\">\n";
}

// Writes one row of seven cells in the order of the headings in sms_trigger_list. The trigger's
// number, not its place on the page, forms the ids and the radio and check box values, so these
// stay the same whichever page shows it.
void print_list_row(std::string& out, const Entry& entry, int user_id) {
  const auto& f = entry.fields;
  // Keyword and text share the record's one encoding, so this value serves both areas.
  int encoding = encoding_of(f[kEncoding]);
  std::string n = std::to_string(entry.number);
  print_row_start(out, entry.number);
  print_plain_cell(out, read_only_area("trig" + n, typed_form_html(encoding, f[kKeyword]), 2, 15));
  print_plain_cell(out, read_only_area("smstxt" + n, typed_form_html(encoding, f[kText]), 2, 25));
  print_plain_cell(out, encoding_name(encoding));
  print_plain_cell(out, priority_name(leading_number_or_zero(f[kPriority])));
  print_plain_cell(out, authentication_on(f[kAuthenticate]) ? "Enabled" : "Disabled");
  // For user 7 and trigger 3 the call is replace_space('trigSmsedit.html?7','&3').
  std::string edit = "replace_space('trigSmsedit.html?" + std::to_string(user_id) + "','&" + n + "')";
  out += "<td id=\"cell" + n + "\" class=\"normal\"><input type=\"radio\" name=\"edit\" value=\"" + n +
         "\" onclick=\"" + attribute_script(edit) + "\"></td>\n";
  // The number consists of digits only, so this call goes into the attribute without escaping.
  print_plain_cell(out, "<input type=\"checkbox\" name=\"del\" value=\"" + n + "\" onclick=\"deltrig('" + n +
                            "')\">");
  out += "</tr>\n";
}

}  // namespace

// Refreshes the table, loads it from the path in the reply, then prints either the empty form or
// one page of rows. A failed refresh or load ends the function before it writes anything.
void sms_trigger_list(const TagTokens& tokens, PageContext& page) {
  Refresh refreshed = refresh(page, "sms");
  if (!refreshed.ok) return;
  // msgcore names the table; without its answer the table is read where it lives.
  std::string path = refreshed.reply.empty() ? kBroadcastTable : refreshed.reply;
  std::optional<List> list = load_list(path, kBroadcastFields);
  if (!list) return;
  std::string& out = page.out;
  int user_id = page.user_id();
  int start = start_argument(tokens);

  // The empty page keeps the Add button, so a first trigger can still be added from here; the page
  // links are left out.
  if (list->total == 0) {
    out += "<table class=\"list\">\n<tr><td class=\"tablehead\">Broadcast Triggers</td></tr>\n<tr><td "
           "class=\"normal\">" +
           add_button(user_id, 0) + "</td></tr>\n</table>\n";
    return;
  }
  out += "<table class=\"list\" width=\"100%\">\n<tr>\n";
  // These seven headings must stay in step with the cells of print_list_row, or the columns shift.
  for (const char* head :
       {"Trigger Message", "Broadcast Message", "Encoding Type", "Priority", "Authenticate", "View/Edit", "Delete"})
    out += std::string("<th class=\"tablehead\">") + head + "</th>\n";
  out += "</tr>\n";
  // Selects by entry number and not by position, so a number missing from the range leaves a
  // shorter page instead of pulling in a later trigger.
  for (const Entry& entry : list->entries)
    if (entry.number >= start && entry.number < start + kEntriesPerPage) print_list_row(out, entry, user_id);
  // The Add button gets the total of the whole table, not the rows shown, because the limit
  // applies to the table.
  out += "</table>\n<table class=\"buttons\">\n<tr><td class=\"normal\">" + add_button(user_id, list->total) +
         "</td></tr>\n</table>\n";
  print_page_links(out, "trigSms.html", user_id, start, static_cast<int>(list->total), kEntriesPerPage);
}

// Loads the table from its fixed path without a refresh and fills the form from one record.
// Without a usable index, a readable table or a matching entry it returns before writing, so no
// half-filled form appears.
void edit_broadcast_trigger(const TagTokens& tokens, PageContext& page) {
  std::optional<int> index = index_argument(tokens);
  if (!index) return;
  std::optional<List> list = load_list(kBroadcastTable, kBroadcastFields);
  if (!list) return;
  const Entry* entry = entry_at(*list, *index);
  if (!entry) return;
  const auto& f = entry->fields;
  std::string& out = page.out;
  std::string id = std::to_string(page.user_id());
  int encoding = encoding_of(f[kEncoding]);

  // Carries the index into the submitted form, which has no other field naming the record.
  out += hidden_field("indexno", std::to_string(*index));
  out += "<table class=\"form\">\n";

  // Counted here so that the form opens with figures that fit the stored keyword, before a script
  // event updates them. The SMS count is written as a fixed 1, while the broadcast text below
  // shows its computed parts.
  Counters keyword = text_counters(encoding, f[kKeyword]);
  out += "<tr>\n<td class=\"normal\">Trigger Message</td>\n<td class=\"normal\">"
         "<textarea name=\"trigmsg\" id=\"trigmsg\" cols=\"55\" rows=\"4\""
         " onkeyup=\"textCounter(this.form,maxlmt,1)\" onkeydown=\"textCounter(this.form,maxlmt,1)\""
         " onmouseup=\"textCounter(this.form,maxlmt,1)\" onmousedown=\"textCounter(this.form,maxlmt,1)\">" +
         typed_form_html(encoding, f[kKeyword]) + "</textarea>\n<span id=\"lan1\"></span><br>\n" +
         counter_field("tchar_in", keyword.characters) + " characters, " +
         counter_field("tchar_left", keyword.left) + " left, " + counter_field("tsms_in", 1) +
         " SMS</td>\n</tr>\n";

  // Same steps as for the keyword, but the counter script gets 2 instead of 1 and the number of
  // parts comes from the text.
  Counters text = text_counters(encoding, f[kText]);
  out += "<tr>\n<td class=\"normal\">Broadcast Message</td>\n<td class=\"normal\">"
         "<textarea name=\"sms\" id=\"sms\" cols=\"55\" rows=\"4\""
         " onkeyup=\"textCounter(this.form,maxlmt,2)\" onkeydown=\"textCounter(this.form,maxlmt,2)\""
         " onmouseup=\"textCounter(this.form,maxlmt,2)\" onmousedown=\"textCounter(this.form,maxlmt,2)\">" +
         typed_form_html(encoding, f[kText]) + "</textarea>\n<a href=\"#\" onclick=\"" +
         window_open("viewPreconfsms.html?" + id + "&1", "preconf", 550, 500) +
         ";return false;\">[Pre-Configured Message]</a>\n<span id=\"lan\"></span><br>\n" +
         counter_field("char_in", text.characters) + " characters, " + counter_field("char_left", text.left) +
         " left, Spanned " + counter_field("sms_in", static_cast<size_t>(text.parts)) + "</td>\n</tr>\n";

  print_encoding_row(out, encoding, encoding_script_call(encoding, 0));

  // The stored group field is split once; the same items fill the select box and give the count in
  // nousrs, so the two agree when the form opens.
  std::vector<std::string> groups = list_items(f[kGroups]);
  out += "<tr>\n<td class=\"normal\">To</td>\n<td class=\"normal\"><select name=\"togrps\" id=\"togrps\" size=\"3\" "
         "multiple>\n" +
         group_options(groups) +
         "</select>\n<a href=\"#\" onclick=\"openwin();return false;\">[Groups]</a>\n"
         "<a href=\"#\" onclick=\"deleteOption('togrps');return false;\">[Delete]</a>\n" +
         hidden_field("nousrs", std::to_string(groups.size())) + "</td>\n</tr>\n";

  // One flag decides both the tick and the links below, so they match when the page opens.
  bool authenticate = authentication_on(f[kAuthenticate]);
  out += "<tr>\n<td class=\"normal\">Authenticate</td>\n<td class=\"normal\">"
         "<input type=\"checkbox\" name=\"authenticate\" id=\"authenticate\" onclick=\"authlistval()\"";
  if (authenticate) out += " checked";
  out += ">\n<span id=\"addrbk\">";
  // The span is written in both cases and only its content depends on the flag, so the element
  // addrbk exists even with authentication off.
  if (authenticate) {
    out += "<a href=\"#\" onclick=\"" + window_open("viewAuthlist.html?" + id + "&1", "authlist", 450, 450) +
           ";return false;\">[Authentic List]</a>\n<a href=\"#\" onclick=\"" +
           window_open("viewPhone.html?" + id + "&[null]&1", "phonebook", 450, 450) +
           ";return false;\">[Address book]</a>\n"
           "<a href=\"#\" onclick=\"deleteOption('tonos');return false;\">[Delete]</a>";
  }
  out += "</span></td>\n</tr>\n";

  // The items alternate between name and number, so senders are read in pairs.
  std::vector<std::string> senders = list_items(f[kSenders]);
  out += "<tr>\n<td class=\"normal\">Authentic Users</td>\n<td class=\"normal\"><select name=\"tonos\" id=\"tonos\" "
         "size=\"3\" multiple>\n";
  // Testing i + 1 drops a last name without a number: five items give two options and the fifth is
  // skipped.
  for (size_t i = 0; i + 1 < senders.size(); i += 2) {
    // The value holds name and number, each ended by the delimiter, so joined values form a list
    // in the same alternating form; only the name is shown.
    out += "<option value=\"" + html_escape(senders[i] + "^|^" + senders[i + 1] + "^|^") + "\">" +
           html_escape(senders[i]) + "</option>\n";
  }
  out += "</select></td>\n</tr>\n";

  // The stored priority is text, and a field without a leading number is passed on as 0.
  print_priority_row(out, leading_number_or_zero(f[kPriority]));
  out += "</table>\n";
}

}  // namespace zept::pagefill
