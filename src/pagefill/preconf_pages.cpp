// The preconfigured message list, its edit form and its pop-up picker.
#include "form_selectors.h"
#include "message_display.h"
#include "page_output.h"
#include "trigger_page_parts.h"
#include "trigger_pages.h"

namespace zept::pagefill {
namespace {

using namespace trigger_page;

// The row window of shown_on_page and the links of print_page_links must use the same page size,
// or a link would lead to a start that skips or repeats entries.
constexpr int kEntriesPerPage = 5;

// Positions in Entry::fields, so their order must match the order in which load_list fills the
// fields of kPreconfTable.
enum Field { kEncoding, kText, kGroups };

// The list file after msgcore was asked to refresh it (its answer is not
// needed: the file has one place); none when the file cannot be read.
std::optional<List> refreshed_list(PageContext& page) {
  refresh(page, "preconf_sms");
  return load_list(kPreconfTable, kPreconfFields);
}

// Tests the entry's own number, not its place in the list: start 6 shows numbers 6 to 10, and 11
// waits for the next page. A gap in the numbers makes the page shorter.
bool shown_on_page(const Entry& entry, int start) {
  return entry.number >= start && entry.number < start + kEntriesPerPage;
}

// A selector of the entry's groups; an empty, disabled one without groups.
std::string groups_selector(const std::string& name, const std::vector<std::string>& groups) {
  // The name goes into the markup unescaped, so callers pass a fixed word followed by an entry
  // number, such as "groups3".
  std::string selector = "<select name=\"" + name + "\" id=\"" + name + "\"";
  if (groups.empty()) selector += " disabled";
  selector += ">\n" + group_options(groups) + "</select>";
  return selector;
}

// The address stands in single quotes inside a double-quoted onclick, which is why the script
// passes through attribute_script first.
std::string add_button(int user_id) {
  return "<input type=\"button\" name=\"add\" value=\"Add\" onclick=\"" +
         attribute_script("window.location.href='trigPreconfadd.html?" + std::to_string(user_id) + "'") + "\">\n";
}

std::string close_button() {
  return "<input type=\"button\" name=\"close\" value=\"Close\" onclick=\"window.close()\">\n";
}

// Heads are written as they stand, so they must be fixed texts that need no escaping.
void print_head_row(std::string& out, std::initializer_list<const char*> heads) {
  out += "<tr>\n";
  for (const char* head : heads) out += std::string("<th class=\"tablehead\">") + head + "</th>\n";
  out += "</tr>\n";
}

}  // namespace

// Writes nothing when the list cannot be read, and only the Add button when it is empty. Otherwise
// it writes the rows of one page, a button row and the page links.
void pre_conf_sms(const TagTokens& tokens, PageContext& page) {
  std::optional<List> list = refreshed_list(page);
  if (!list) return;
  std::string& out = page.out;
  int user_id = page.user_id();
  int start = start_argument(tokens);
  if (list->total == 0) {
    out += "<table class=\"list\">\n<tr><td class=\"tablehead\">Pre-Configured SMS</td></tr>\n"
           "<tr><td class=\"normal\">" +
           add_button(user_id) + "</td></tr>\n</table>\n";
    return;
  }
  out += "<table class=\"list\" width=\"100%\">\n";
  print_head_row(out, {"Pre-Configured SMS", "Encoding Type", "Pre-Configured Group", "Edit", "Delete"});
  for (const Entry& entry : list->entries) {
    if (!shown_on_page(entry, start)) continue;
    const auto& f = entry.fields;
    int encoding = encoding_of(f[kEncoding]);
    std::string n = std::to_string(entry.number);
    // The colour follows the entry number, so an entry keeps its colour whichever row of the page
    // it lands on: a page that starts at 6 opens with a white row.
    print_row_start(out, entry.number);
    // print_plain_cell does not escape, so the text has to arrive as HTML already, which
    // typed_form_html makes according to the entry's encoding.
    print_plain_cell(out, read_only_area("preconfsms" + n, typed_form_html(encoding, f[kText]), 2, 30));
    print_plain_cell(out, encoding_name(encoding));
    print_plain_cell(out, groups_selector("groups" + n, list_items(f[kGroups])));
    // For user 7 and entry 3 the radio button opens "trigPreconfedit.html?7&3".
    std::string edit = "window.location.href='trigPreconfedit.html?" + std::to_string(user_id) + "&" + n + "'";
    print_plain_cell(out, "<input type=\"radio\" name=\"rd" + n + "\" id=\"rd" + n + "\" onclick=\"" +
                              attribute_script(edit) + "\">");
    // The boxes share the name "list" and differ by id and value, so the entry number passed to
    // delelem is what tells the rows apart.
    print_plain_cell(out, "<input type=\"checkbox\" name=\"list\" id=\"list" + n + "\" value=\"" + n +
                              "\" onclick=\"delelem('" + n + "')\">");
    out += "</tr>\n";
  }
  out += "</table>\n<table class=\"buttons\">\n<tr><td class=\"normal\">";
  // The limit is held against the whole list, not the rows shown. Once it is reached the Add
  // button stays in place but only shows a message.
  if (list->total >= kMaxPreconfs) {
    out += "<input type=\"button\" name=\"add\" value=\"Add\" onclick=\"" +
           attribute_script("alert('Maximum configurable Pre-Configured-SMS is reached')") + "\">\n";
  } else {
    out += add_button(user_id);
  }
  out += "</td></tr>\n</table>\n";
  print_page_links(out, "trigPreconfsms.html", user_id, start, static_cast<int>(list->total), kEntriesPerPage);
}

// Leaves the output untouched when the index is missing, the list cannot be read or no entry has
// that index. The index is checked first, so a request without one does not make msgcore refresh
// the list.
void edit_pre_conf_sms(const TagTokens& tokens, PageContext& page) {
  std::optional<int> index = index_argument(tokens);
  if (!index) return;
  std::optional<List> list = refreshed_list(page);
  if (!list) return;
  // The entry and the reference to its fields belong to the loaded list, which must stay alive and
  // unchanged until the form is written.
  const Entry* entry = entry_at(*list, *index);
  if (!entry) return;
  const auto& f = entry->fields;
  std::string& out = page.out;
  int encoding = encoding_of(f[kEncoding]);
  // The counts are worked out here so that the form opens with figures for the stored text;
  // textCounter takes over only at the first key or mouse event.
  Counters counters = text_counters(encoding, f[kText]);

  // Carries the entry's index along with the form, since no visible field names the entry being
  // edited.
  out += hidden_field("indexno", std::to_string(*index));
  out += "<table class=\"form\">\n<tr>\n<td class=\"normal\">Pre-Configured SMS</td>\n<td class=\"normal\">"
         "<textarea name=\"sms\" id=\"sms\" cols=\"55\" rows=\"4\""
         " onkeyup=\"textCounter(this.form,maxlmt,4)\" onkeydown=\"textCounter(this.form,maxlmt,4)\""
         " onmouseup=\"textCounter(this.form,maxlmt,4)\" onmousedown=\"textCounter(this.form,maxlmt,4)\">" +
         typed_form_html(encoding, f[kText]) + "</textarea>\n<span id=\"lan\"></span><br>\n" +
         counter_field("char_in", counters.characters) + " characters, " +
         counter_field("char_left", counters.left) + " left, Spanned " +
         counter_field("sms_in", static_cast<size_t>(counters.parts)) + "</td>\n</tr>\n";
  print_encoding_row(out, encoding, encoding_script_call(encoding, 2));
  // The links point to "#", so each handler ends with "return false" to keep the browser from
  // following them and jumping to the top of the form.
  out += "<tr>\n<td class=\"normal\">Pre-Configured Group</td>\n<td class=\"normal\">"
         "<select name=\"togrps\" id=\"togrps\" size=\"10\" multiple>\n" +
         group_options(list_items(f[kGroups])) + "</select>\n<a href=\"#\" onclick=\"" +
         window_open("viewGrp.html?" + std::to_string(page.user_id()) + "&0&1", "groups", 450, 300) +
         ";return false;\">[Groups]</a>\n"
         "<a href=\"#\" onclick=\"deleteOption('togrps');return false;\">[Delete]</a></td>\n</tr>\n</table>\n";
}

// Shows the same entries and page window as pre_conf_sms, but for choosing one: there is no
// editing or deleting, and an empty list offers Close instead of Add.
void pop_up_pre_conf_sms(const TagTokens& tokens, PageContext& page) {
  std::optional<List> list = refreshed_list(page);
  if (!list) return;
  std::string& out = page.out;
  int start = start_argument(tokens);
  if (list->total == 0) {
    out += "<table class=\"list\">\n<tr><td class=\"normal\">No Pre-Configured SMS.</td></tr>\n"
           "<tr><td class=\"normal\">" +
           close_button() + "</td></tr>\n</table>\n";
    return;
  }
  out += "<table class=\"list\" width=\"100%\">\n";
  print_head_row(out, {"Preconfigured SMS", "Encoding Type", "Pre-Configured Group", "Select"});
  for (const Entry& entry : list->entries) {
    if (!shown_on_page(entry, start)) continue;
    const auto& f = entry.fields;
    int encoding = encoding_of(f[kEncoding]);
    std::string n = std::to_string(entry.number);
    print_row_start(out, entry.number);
    // post_values receives only the entry number, so the hidden encoding, the text and the groups
    // carry that number in their ids, as in "enctype3", "preconf3" and "togroups3". Renaming one
    // of these ids means changing the page's script too.
    out += "<td class=\"normal\"><input type=\"hidden\" name=\"enctype\" id=\"enctype" + n + "\" value=\"" +
           std::to_string(encoding) + "\">\n" + read_only_area("preconf" + n, typed_form_html(encoding, f[kText]), 2, 30) +
           "</td>\n";
    print_plain_cell(out, encoding_name(encoding));
    print_plain_cell(out, groups_selector("togroups" + n, list_items(f[kGroups])));
    print_plain_cell(out, "<input type=\"radio\" name=\"rd" + n + "\" id=\"rd" + n + "\" onclick=\"post_values('" +
                              n + "')\">");
    out += "</tr>\n";
  }
  out += "</table>\n";
  print_page_links(out, "viewPreconfsms.html", page.user_id(), start, static_cast<int>(list->total),
                   kEntriesPerPage);
  out += "<table class=\"buttons\">\n<tr><td class=\"normal\">" + close_button() + "</td></tr>\n</table>\n";
}

}  // namespace zept::pagefill
