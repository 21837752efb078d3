// The authorised senders of the action triggers: their list page, the
// pop-up picker and the option list of the broadcast trigger forms.
#include "page_output.h"
#include "trigger_page_parts.h"
#include "trigger_pages.h"

namespace zept::pagefill {
namespace {

using namespace trigger_page;

// Used both to cut the rows and to build the page links; the two have to agree.
constexpr int kEntriesPerPage = 10;

// Positions in a sender record, in the table's order.
enum Field { kName, kNumber };

// Refreshes before loading, so callers get the list as it is after the refresh. None means one of
// the two steps failed, and the callers then print nothing.
std::optional<List> refreshed_list(PageContext& page) {
  if (!refresh(page, "auth-list").ok) return std::nullopt;
  return load_list(kAuthorisedList, kAuthorisedFields);
}

// Only the call is escaped for the attribute; name and label go in as given, which is why the
// callers pass plain literals.
std::string button(const char* name, const char* label, const std::string& call) {
  return std::string("<input type=\"button\" name=\"") + name + "\" value=\"" + label + "\" onclick=\"" +
         attribute_script(call) + "\">\n";
}

std::string close_button() { return button("close", "Close", "window.close()"); }

// The list page and the picker differ in their Add button, their Close
// button and the text shown without entries.
struct ListForm {
  // The page name handed to print_page_links, so that paging stays on the page being shown.
  const char* page;
  bool picker;
};

// Prints one of three forms: the picker's empty notice with Close, the list page's empty notice
// with Add, or a page of rows with its buttons and links.
void print_sender_list(const TagTokens& tokens, PageContext& page, const ListForm& form) {
  std::optional<List> list = refreshed_list(page);
  if (!list) return;
  std::string& out = page.out;
  int user_id = page.user_id();
  int start = start_argument(tokens);
  // In the picker Add runs post_value() in the page itself; on the list page it opens the address
  // book window.
  std::string add = form.picker ? button("add", "Add", "post_value()")
                                : std::string("<input type=\"button\" name=\"add\" value=\"Add\" onclick=\"") +
                                      window_open("viewPhAuthusrs.html?" + std::to_string(user_id) + "&[null]&1",
                                                  "authusers", 450, 450) +
                                      "\">\n";
  if (list->entries.empty()) {
    if (form.picker) {
      out += "<table class=\"list\">\n<tr><td class=\"normal\">Authentic List is Empty.</td></tr>\n"
             "<tr><td class=\"normal\">" +
             close_button() + "</td></tr>\n</table>\n";
      return;
    }
    // The counts are written as 0 here too, so both fields exist with and without entries.
    out += hidden_field("noofusers", "0") + hidden_field("no_usrs", "0");
    out += "<table class=\"list\">\n<tr><td class=\"tablehead\">Authentic List</td></tr>\n"
           "<tr><td class=\"normal\">" +
           add + "</td></tr>\n</table>\n";
    return;
  }

  out += "<table class=\"list\" width=\"100%\">\n<tr>\n<th class=\"tablehead\">Users</th>\n"
         "<th class=\"tablehead\">Number</th>\n<th class=\"tablehead\">Delete</th>\n</tr>\n";
  // Rows are numbered on from the start without gaps: the page scripts walk
  // them by number, and delete by name and number, not by position.
  int shown = 0;
  // Needs a start of at least 1, since 0 would wrap to a huge index. Start 11 begins at index 10;
  // a start past the end prints the headings and no rows.
  size_t first = static_cast<size_t>(start - 1);
  for (size_t i = first; i < list->entries.size() && shown < kEntriesPerPage; ++i, ++shown) {
    const auto& f = list->entries[i].fields;
    std::string n = std::to_string(start + shown);
    out += hidden_field("usrnm" + n, f[kName]) + hidden_field("phno" + n, f[kNumber]);
    print_row_start(out, start + shown);
    print_plain_cell(out, html_escape(f[kName]));
    print_plain_cell(out, html_escape(f[kNumber]));
    print_plain_cell(out, "<input type=\"checkbox\" name=\"list\" id=\"list" + n + "\" value=\"" + n + "\">");
    out += "</tr>\n";
  }
  out += "</table>\n";
  // One past the last row number: start 11 with 3 rows gives 14, while noofusers is 3 and
  // strtcount 11.
  out += hidden_field("no_elements", std::to_string(start + shown));
  out += hidden_field("noofusers", std::to_string(shown));
  out += hidden_field("strtcount", std::to_string(start));
  out += "<table class=\"buttons\">\n<tr><td class=\"normal\">\n" + add + button("delete", "Delete", "delelem()");
  // A single row needs no Select All.
  if (shown > 1) out += button("selectall", "Select All", "selectAll()");
  if (form.picker) out += close_button();
  out += "</td></tr>\n</table>\n";
  // The whole list's size, unlike noofusers, which counts this page's rows.
  out += hidden_field("no_usrs", std::to_string(list->entries.size()));
  print_page_links(out, form.page, user_id, start, static_cast<int>(list->entries.size()), kEntriesPerPage);
}

}  // namespace

// false selects the list page's form, where Add opens a window and there is no Close button.
void auth_users_list(const TagTokens& tokens, PageContext& page) {
  print_sender_list(tokens, page, {"trigAuthlist.html", false});
}

void pop_auth_list(const TagTokens& tokens, PageContext& page) {
  print_sender_list(tokens, page, {"viewAuthlist.html", true});
}

// Prints all entries without paging. The value joins name and number with the field delimiter,
// while the reader sees only the name.
void auth_list_broadcast(const TagTokens&, PageContext& page) {
  std::optional<List> list = refreshed_list(page);
  if (!list) return;
  for (const Entry& entry : list->entries) {
    const auto& f = entry.fields;
    page.out += "<option value=\"" + html_escape(f[kName] + "^|^" + f[kNumber]) + "\">" + html_escape(f[kName]) +
                "</option>\n";
  }
}

}  // namespace zept::pagefill
