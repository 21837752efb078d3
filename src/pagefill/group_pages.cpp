// The group list, the group picker and the page of one group's members.
#include <string>

#include "address_book_pages.h"
#include "address_book_support.h"
#include "fields.h"
#include "page_output.h"

namespace zept::pagefill {

using namespace address_book;

namespace {

constexpr const char* kGroupsPage = "smsGroups.html";

// One page of group names; none when msgcore gave no usable answer.
std::optional<GroupNames> ask_group_names(PageContext& page, int start) {
  std::optional<std::string> reply =
      page.clients.gui("get-sms groups " + std::to_string(start) + std::string(kFieldDelimiter));
  // The word ERROR anywhere in the reply counts as a refusal, so it is looked for before the reply
  // is read as a path.
  if (!reply || reply->find("ERROR") != std::string::npos) return std::nullopt;
  std::optional<std::string> path = response_path(*reply);
  if (!path) return std::nullopt;
  GroupNames groups = read_group_list_file(*path);
  if (!groups.opened) return std::nullopt;
  // The cut comes before the total is worked out, as the fallback counts the names kept.
  if (groups.names.size() > static_cast<size_t>(kRowsPerPage)) groups.names.resize(kRowsPerPage);
  // Without a total from the file this page is taken as the last: start 21 with four names gives
  // 24. From here on the total is always set, which lets the callers dereference it unchecked.
  if (!groups.total) groups.total = start - 1 + static_cast<int>(groups.names.size());
  return groups;
}

// At the limit the button stays but only shows an alert.
void create_group_button(std::string& out, int user_id, int total) {
  if (total >= kMaxGroups) {
    button(out, "Create", "alert('Maximum Configurable Groups is reached.')");
  } else {
    button(out, "Create", load_page_script("smsAddgrp.html?" + std::to_string(user_id)));
  }
}

// The 0 fills the place where other lists carry the search text, which group_list does not read;
// the 1 is the start row.
std::string group_list_address(int user_id) { return std::string(kGroupsPage) + "?" + std::to_string(user_id) + "&0&1"; }

}  // namespace

void group_list(const TagTokens& tokens, PageContext& page) {
  std::string& out = page.out;
  int start = start_argument(token_at(tokens, 3));
  int id = page.user_id();
  std::optional<GroupNames> groups = ask_group_names(page, start);
  // No usable answer prints nothing, while an answer without names still offers the Create button.
  if (!groups) return;
  if (groups->names.empty()) {
    out += "<table class=\"list\">\n<tr class=\"head\"><th>Groups</th></tr>\n<tr><td>";
    create_group_button(out, id, *groups->total);
    out += "</td></tr>\n</table>\n";
    return;
  }
  out += "<table class=\"list\">\n<tr class=\"head\"><th>Group Name</th><th>Edit</th><th>Select</th></tr>\n";
  int row = start;
  for (const std::string& name : groups->names) {
    std::string r = std::to_string(row);
    print_row_start(out, row);
    print_cell(out, row, 1, html_escape(name));
    // The handler gets the group's name, not its row. script_call builds the script text first and
    // html_escape then fits it into the attribute, so the order of the two must stay.
    print_cell(out, row, 2,
               "<input type=\"radio\" name=\"rd" + r + "\" id=\"rd" + r + "\" onclick=\"" +
                   html_escape(script_call("editgrp", {name})) + "\">");
    print_cell(out, row, 3,
               "<input type=\"checkbox\" name=\"list\" value=\"" + html_escape(name) + "\" id=\"list" + r + "\">");
    out += "</tr>\n";
    ++row;
  }
  out += "</table>\n";
  // One past the last row: four names from row 11 give 15.
  hidden_field(out, "no_elements", std::to_string(row));
  out += "<table class=\"buttons\"><tr><td>\n";
  create_group_button(out, id, *groups->total);
  if (groups->names.size() > 1) select_all_box(out);
  button(out, "Delete", "delfrm()");
  out += "</td></tr></table>\n";
  print_page_navigator(out, kGroupsPage, start, *groups->total, id, "0");
}

// Makes the same request as group_list, but for picking: it offers Add and Close instead of
// editing and deleting.
void group_display(const TagTokens& tokens, PageContext& page) {
  std::string& out = page.out;
  int start = start_argument(token_at(tokens, 3));
  int id = page.user_id();
  std::optional<GroupNames> groups = ask_group_names(page, start);
  if (!groups) return;
  if (groups->names.empty()) {
    out += "<table class=\"message\"><tr><td class=\"normal\">No groups present.</td></tr>\n<tr><td>";
    button(out, "Close", "window.close()");
    out += "</td></tr></table>\n";
    return;
  }
  out += "<table class=\"list\">\n<tr class=\"head\"><th>No.</th><th>Name</th><th>Select</th></tr>\n";
  int row = start;
  for (const std::string& name : groups->names) {
    std::string r = std::to_string(row);
    print_row_start(out, row);
    print_cell(out, row, 1, r);
    print_cell(out, row, 2, html_escape(name));
    print_cell(out, row, 3,
               "<input type=\"checkbox\" name=\"list\" value=\"" + html_escape(name) + "\" id=\"list" + r + "\">");
    out += "</tr>\n";
    ++row;
  }
  out += "</table>\n";
  hidden_field(out, "no_elements", std::to_string(row));
  // Counts this page alone, again one past the last: four names from row 11 give 5 here and 15 in
  // no_elements.
  hidden_field(out, "no_pgelements", std::to_string(groups->names.size() + 1));
  out += "<table class=\"buttons\"><tr><td>\n";
  if (groups->names.size() > 1) select_all_box(out);
  button(out, "Add", "post_value()");
  out += "</td></tr></table>\n";
  print_page_navigator(out, "viewGrp.html", start, *groups->total, id, "0");
  out += "<table class=\"buttons\"><tr><td>\n";
  button(out, "Close", "window.close()");
  out += "</td></tr></table>\n";
}

void group(const TagTokens& tokens, PageContext& page) {
  std::string& out = page.out;
  // The name becomes a field of the command, so a token that command_field turns down ends the tag
  // before msgcore is asked.
  std::optional<std::string> name = command_field(token_at(tokens, 2));
  if (!name) return;
  int start = start_argument(token_at(tokens, 3));
  int id = page.user_id();
  std::string delimiter(kFieldDelimiter);
  std::optional<std::string> reply =
      page.clients.gui("get-sms group " + *name + delimiter + std::to_string(start) + delimiter);
  if (!reply || reply->find("ERROR") != std::string::npos) return;

  // msgcore answers "SUCCESS" instead of a path for a group it does not
  // know: a group without members.
  Listing listing;
  // Set by hand, as this function reads the reply itself. After SUCCESS the entries stay empty,
  // and the function returns before the total is used.
  listing.outcome = Listing::Outcome::listed;
  if (std::optional<std::string> path = response_path(*reply)) {
    ResponseFile file = read_response_file(*path);
    if (!file.opened) return;
    for (const std::string& item : file.items) {
      // Further items are dropped, so the page holds at most kRowsPerPage rows, and the fallback
      // total below counts only those kept.
      if (listing.entries.size() == static_cast<size_t>(kRowsPerPage)) break;
      listing.entries.push_back(entry_fields(item));
    }
    listing.total = file.max_elements ? *file.max_elements : start - 1 + static_cast<int>(listing.entries.size());
  } else if (reply->rfind("SUCCESS", 0) != 0) {
    // An answer that is neither a path nor SUCCESS prints nothing, so it is not shown as an empty
    // group.
    return;
  }

  const std::string back = group_list_address(id);
  // Stands outside both forms and keeps the name as loaded, while grpnm in frm1 can be changed by
  // typing.
  hidden_field(out, "groupname", *name);
  out += "<form name=\"frm1\" method=\"post\" action=\"" + std::string(kFormHandler) + "\">\n";
  out += "<table class=\"details\"><tr><td class=\"normal\">Group Name</td>\n";
  out += "<td><input type=\"text\" name=\"grpnm\" maxlength=\"49\" value=\"" + html_escape(*name) + "\"></td>\n";
  out += "<td>\n";
  hidden_field(out, "userid", std::to_string(id));
  // The group list's first page: Cancel loads the same address, and frm2 carries it too.
  hidden_field(out, "fileName", back);
  hidden_field(out, "commandVal1", "");
  button(out, "Save", "editgrpname()");
  button(out, "Cancel", load_page_script(back));
  button(out, "Add Members", "add_members()");
  out += "</td></tr></table>\n</form>\n";

  // Comes after frm1 is closed: a group without members still gets Save and Add Members, but no
  // member table and no Delete.
  if (listing.entries.empty()) {
    out += "<p class=\"normal\">No Members in the group.</p>\n";
    return;
  }
  out += "<p class=\"normal\">The Members of the Group are:</p>\n";
  out += "<form name=\"frm2\" method=\"post\" action=\"" + std::string(kFormHandler) + "\">\n";
  hidden_field(out, "commandVal", "");
  hidden_field(out, "userid", std::to_string(id));
  hidden_field(out, "fileName", back);
  out += "<table class=\"list\">\n<tr class=\"head\"><th>Name</th><th>Phone Number</th><th>Select</th></tr>\n";
  int row = start;
  for (const std::vector<std::string>& entry : listing.entries) {
    const std::string& member = field_at(entry, 0);
    const std::string& number = field_at(entry, 1);
    std::string r = std::to_string(row);
    print_row_start(out, row);
    print_cell(out, row, 1, html_escape(member));
    print_cell(out, row, 2, html_escape(number));
    std::string selection = "<input type=\"checkbox\" name=\"list\" value=\"" + html_escape(member) +
                            "\" id=\"list" + r + "\">\n";
    hidden_field(selection, "usrnm" + r, member);
    hidden_field(selection, "phno" + r, number);
    print_cell(out, row, 3, selection);
    out += "</tr>\n";
    ++row;
  }
  out += "</table>\n";
  hidden_field(out, "no_elements", std::to_string(row));
  out += "<table class=\"buttons\"><tr><td>\n";
  if (listing.entries.size() > 1) select_all_box(out);
  button(out, "Delete", "delelem()");
  out += "</td></tr></table>\n";
  // The group name takes the place of the search text, so that the next page is asked for with the
  // same group.
  print_page_navigator(out, "smsEditgrp.html", start, listing.total, id, *name);
  out += "</form>\n";
}

}  // namespace zept::pagefill
