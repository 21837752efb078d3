// The address book page, its pop-up pickers, the compact list and the one-
// contact views, all from msgcore's listing of ten contacts.
#include <string>

#include "address_book_pages.h"
#include "address_book_support.h"
#include "fields.h"
#include "page_output.h"
#include "whole_number.h"
#include "wire/gui_frame.h"

namespace zept::pagefill {

using namespace address_book;

namespace {

constexpr const char* kAddressBookPage = "smsPhone.html";

std::string row_text(int row) { return std::to_string(row); }

// Serves both no_reply and refused. The callers pass an address with the search "[null]", which
// stands for no search, and start 1, so Back opens the unfiltered first page.
void search_unsuccessful(std::string& out, const std::string& back_address) {
  out += "<table class=\"message\"><tr><td class=\"normal\">Search is Unsuccessful.</td></tr>\n<tr><td>";
  button(out, "Back", load_page_script(back_address));
  out += "</td></tr></table>\n";
}

std::string search_label() { return keyed_by_number() ? "Starting with Number:" : "Starting with Name:"; }

// The name check box and the hidden name and number of a row, which the
// page scripts read back when the row is picked or deleted.
void row_selection(std::string& out, int row, const std::string& name, const std::string& number) {
  // The row number ties a row's fields together: row 12 gives list12, usrnm12 and phno12. The
  // check boxes share the name "list", so only the id tells them apart.
  std::string r = row_text(row);
  out += "<input type=\"checkbox\" name=\"list\" value=\"" + html_escape(name) + "\" id=\"list" + r + "\">\n";
  hidden_field(out, "usrnm" + r, name);
  hidden_field(out, "phno" + r, number);
}

void add_contact_button(std::string& out, int user_id, int total) {
  if (total >= kMaxContacts) {
    button(out, "Add", "alert('Maximum of 20,000 entries in Address Book has reached.')");
  } else {
    button(out, "Add", load_page_script("smsAddno.html?" + std::to_string(user_id)));
  }
}

// The sort selector's handler: a switch reloads the book in the other key
// mode, after a warning on big books; never while send jobs wait.
void sort_script(std::string& out, int user_id, int total) {
  // The trailing 5 is neither 0 nor 1, so phone_book sends no sort command on this reload and the
  // key mode stays as it is.
  std::string keep = std::string(kAddressBookPage) + "?" + std::to_string(user_id) + "&[null]&1&5";
  out += "<script type=\"text/javascript\">\nfunction changesort() {\n";
  // While jobs wait, changesort() is written without a submit. The reload after the alert puts the
  // selector back, as the browser has already moved it to the picked option.
  if (!sorting_allowed()) {
    out += "  alert(\"Sorting can't be done now as there are send SMS pending jobs. Sorting can be performed "
           "after jobs are done\");\n";
    out += "  window.location.href = \"" + keep + "\";\n}\n</script>\n";
    return;
  }
  out += "  var frm = document.getElementsByName(\"sortopt\")[0].form;\n";
  // The larger limit is tested first: a total of 12000 warns of minutes, 1000 to 9999 of seconds,
  // and 999 or fewer switches without asking.
  const char* question = total >= 10000 ? "Sorting will take few minutes"
                         : total >= 1000 ? "Sorting will take few seconds"
                                         : nullptr;
  if (question != nullptr) {
    out += "  if (!confirm(\"" + std::string(question) + "\")) {\n";
    out += "    window.location.href = \"" + keep + "\";\n    return;\n  }\n";
  }
  // Picking Number submits smsPhone.html?[null]&1&1: no search, start 1, key mode 1.
  out += "  frm.fileName.value = \"smsPhone.html?\" + \"[null]\" + \"&1\" + \"&\" + frm.sortopt.value;\n";
  out += "  submitTheForm(frm);\n}\n</script>\n";
}

void sort_selector(std::string& out, bool by_number) {
  out += "<select name=\"sortopt\" onchange=\"changesort()\">\n";
  out += std::string("<option value=\"0\"") + (by_number ? "" : " selected") + ">Name</option>\n";
  out += std::string("<option value=\"1\"") + (by_number ? " selected" : "") + ">Number</option>\n";
  out += "</select>\n";
}

// Leaves the table row open: the caller adds its own last cell, the sort selector or a Close
// button, and then closes row and table.
void search_row_start(std::string& out) {
  out += "<table class=\"search\"><tr>\n<td class=\"normal\">" + search_label() + "</td>\n";
  out += "<td><input type=\"text\" name=\"searchtxt\"></td>\n<td>";
  button(out, "Search", "searchval()");
  out += "</td>\n";
}

// The tag name decides which page the picker's Back button and navigator lead to; a name not
// listed here gets viewPhoneBook.html.
const char* picker_page(std::string_view tag) {
  if (tag == "phone_book_display_add") return "viewPhone.html";
  if (tag == "phone_book_display_authusr") return "viewPhAuthusrs.html";
  return "viewPhoneBook.html";
}

// The entry of the last listing that an index names: its place on its page.
std::optional<std::vector<std::string>> listed_entry(std::string_view index_token) {
  std::optional<int> index = parse_leading_number(decode_space_marks(index_token));
  // A negative index must stop here: its remainder could be negative and would turn into a huge
  // unsigned position below.
  if (!index || *index < 0) return std::nullopt;
  // With ten rows to a page, index 23 gives position 3, and index 20 gives remainder 0, which
  // means the tenth place. Index 0 is also read as the last place.
  int position = *index % kRowsPerPage;
  if (position == 0) position = kRowsPerPage;
  // No command goes to msgcore here, so the result is right only while the file still holds the
  // page from which the index was taken.
  ResponseFile file = read_response_file(kGuiResponseFile);
  // A short last page has fewer items than positions: with four items, index 17 asks for the
  // seventh and yields nothing.
  if (!file.opened || file.items.size() < static_cast<size_t>(position)) return std::nullopt;
  return entry_fields(file.items[static_cast<size_t>(position - 1)]);
}

}  // namespace

void phone_book(const TagTokens& tokens, PageContext& page) {
  std::string& out = page.out;
  const std::string& search = token_at(tokens, 2);
  int start = start_argument(token_at(tokens, 3));
  const std::string& sort = token_at(tokens, 4);
  int id = page.user_id();

  // The switch is sent before the listing is asked for, so that the listing can come in the new
  // order. The reply is not looked at, and a token such as 5 sends nothing.
  if (sort == "0" || sort == "1") page.clients.gui("sort-address-book " + sort + std::string(kFieldDelimiter));

  Listing listing = ask_listing(page, contact_listing_command(search, start), start);
  if (listing.outcome == Listing::Outcome::no_reply || listing.outcome == Listing::Outcome::refused) {
    search_unsuccessful(out, std::string(kAddressBookPage) + "?" + std::to_string(id) + "&[null]&1&5");
    return;
  }
  // An outcome other than listed, no_reply or refused prints nothing at all.
  if (listing.outcome != Listing::Outcome::listed) return;

  if (listing.entries.empty()) {
    out += "<table class=\"list\">\n<tr class=\"head\"><th>Address Book</th></tr>\n<tr><td>";
    add_contact_button(out, id, listing.total);
    out += "</td></tr>\n</table>\n";
    return;
  }

  out += "<table class=\"list\">\n<tr class=\"head\"><th>Name</th><th>Phone Number</th><th>Description</th>"
         "<th>Edit</th><th>Select</th></tr>\n";
  // Numbering goes on from the page's first row instead of restarting at 1, which lets
  // listed_entry turn a row number back into a place on its page.
  int row = start;
  for (const std::vector<std::string>& entry : listing.entries) {
    const std::string& name = field_at(entry, 0);
    const std::string& number = field_at(entry, 1);
    std::string r = row_text(row);
    print_row_start(out, row);
    print_cell(out, row, 1, html_escape(name));
    print_cell(out, row, 2, html_escape(number));
    print_cell(out, row, 3, "<a href=\"" + html_escape("javascript:" + script_call("viewdesc", {r})) + "\">View</a>");
    print_cell(out, row, 4,
               "<input type=\"radio\" name=\"rd" + r + "\" id=\"rd" + r + "\" onclick=\"" +
                   html_escape(script_call("replace_space", {"smsEditno.html?" + std::to_string(id), "&" + r})) +
                   "\">");
    std::string selection;
    row_selection(selection, row, name, number);
    print_cell(out, row, 5, selection);
    out += "</tr>\n";
    ++row;
  }
  out += "</table>\n";
  // One past the last row: ten rows from 11 give 21. Together with start_cnt it bounds the rows,
  // from 11 up to but not including 21.
  hidden_field(out, "no_elements", row_text(row));
  hidden_field(out, "start_cnt", row_text(start));

  out += "<table class=\"buttons\"><tr><td>\n";
  add_contact_button(out, id, listing.total);
  if (listing.entries.size() > 1) select_all_box(out);
  button(out, "Delete", "delelem()");
  out += "</td></tr></table>\n";

  sort_script(out, id, listing.total);
  search_row_start(out);
  out += "<td>";
  sort_selector(out, keyed_by_number());
  out += "</td>\n</tr></table>\n";
  // An empty search is handed on as "[null]", the same mark the other addresses of this page use
  // for no search.
  print_page_navigator(out, kAddressBookPage, start, listing.total, id, search.empty() ? "[null]" : search);
}

// Works as phone_book does but never sends a sort command, so a picker takes the key mode as it
// finds it. Token 1, the tag's own name, picks the page.
void phone_book_display(const TagTokens& tokens, PageContext& page) {
  std::string& out = page.out;
  const std::string page_name = picker_page(token_at(tokens, 1));
  const std::string& search = token_at(tokens, 2);
  int start = start_argument(token_at(tokens, 3));
  int id = page.user_id();

  Listing listing = ask_listing(page, contact_listing_command(search, start), start);
  if (listing.outcome == Listing::Outcome::no_reply || listing.outcome == Listing::Outcome::refused) {
    search_unsuccessful(out, page_name + "?" + std::to_string(id) + "&[null]&1");
    return;
  }
  if (listing.outcome != Listing::Outcome::listed) return;

  if (listing.entries.empty()) {
    out += "<table class=\"message\"><tr><td class=\"normal\">Address Book is Empty.</td></tr>\n<tr><td>";
    button(out, "Close", "window.close()");
    out += "</td></tr></table>\n";
    return;
  }

  hidden_field(out, "strtcount", row_text(start));
  // Token 4, which is the sort in phone_book, is the group name here and is handed on in a hidden
  // field.
  hidden_field(out, "groupname", token_at(tokens, 4));
  out += "<table class=\"list\">\n<tr class=\"head\"><th>Name</th><th>Phone Number</th><th>Select</th></tr>\n";
  int row = start;
  for (const std::vector<std::string>& entry : listing.entries) {
    const std::string& name = field_at(entry, 0);
    const std::string& number = field_at(entry, 1);
    print_row_start(out, row);
    print_cell(out, row, 1, html_escape(name));
    print_cell(out, row, 2, html_escape(number));
    std::string selection;
    row_selection(selection, row, name, number);
    print_cell(out, row, 3, selection);
    out += "</tr>\n";
    ++row;
  }
  out += "</table>\n";
  hidden_field(out, "no_elements", row_text(row));

  out += "<table class=\"buttons\"><tr><td>\n";
  if (listing.entries.size() > 1) select_all_box(out);
  button(out, "Add", "post_value()");
  out += "</td></tr></table>\n";

  search_row_start(out);
  out += "<td>";
  button(out, "Close", "window.close()");
  out += "</td>\n</tr></table>\n";
  print_page_navigator(out, page_name, start, listing.total, id, search.empty() ? "[null]" : search);
}

// Ignores the search token and prints nothing when the listing fails, where the other two lists
// offer a Back button. An empty listing gives a table without rows.
void phone_book_list(const TagTokens& tokens, PageContext& page) {
  std::string& out = page.out;
  int start = start_argument(token_at(tokens, 3));
  Listing listing = ask_listing(page, contact_listing_command("[null]", start), start);
  if (listing.outcome != Listing::Outcome::listed) return;
  // Derived from the start and the page size, not from the rows found: with ten rows to a page,
  // start 11 gives 21 even when three contacts are listed.
  std::string lines = std::to_string(start + kRowsPerPage);
  out += "Index " + std::to_string(start) + ", no_of_line " + lines + "\n";
  out += "<table class=\"list\">\n";
  int row = start;
  for (const std::vector<std::string>& entry : listing.entries) {
    const std::string& name = field_at(entry, 0);
    std::string r = row_text(row);
    out += "no of lines " + lines + "\n";
    print_row_start(out, row);
    print_plain_cell(out, r);
    print_plain_cell(out, html_escape(name));
    print_plain_cell(out, html_escape(field_at(entry, 1)));
    print_plain_cell(out, "<input type=\"checkbox\" name=\"list\" value=\"" + html_escape(name) + "\" id=\"list" +
                              r + "\">");
    out += "</tr>\n";
    ++row;
  }
  out += "</table>\n";
}

void phone_book_name(const TagTokens& tokens, PageContext& page) {
  // Relies on the file an earlier listing left; without a usable entry the tag prints nothing.
  std::optional<std::vector<std::string>> entry = listed_entry(token_at(tokens, 2));
  if (!entry) return;
  std::string& out = page.out;
  out += "<table class=\"details\">\n";
  out += "<tr><td class=\"normal\">Name</td><td class=\"normal\">" + html_escape(field_at(*entry, 0)) +
         "</td></tr>\n";
  out += "<tr><td class=\"normal\">Phone Number</td><td class=\"normal\">" + html_escape(field_at(*entry, 1)) +
         "</td></tr>\n";
  out += "<tr><td class=\"normal\">Description</td><td><textarea name=\"newdescrp\" cols=\"40\" rows=\"3\" "
         "readonly>" +
         html_escape(field_at(*entry, 2)) + "</textarea></td></tr>\n";
  out += "</table>\n";
}

// Finds its contact as phone_book_name does, from the index in token 2, but puts the values into
// fields that can be changed.
void phone_book_edit(const TagTokens& tokens, PageContext& page) {
  std::optional<std::vector<std::string>> entry = listed_entry(token_at(tokens, 2));
  if (!entry) return;
  std::string& out = page.out;
  const char* required = "<span class=\"required\" style=\"color:red\">*</span>";
  out += "<table class=\"details\">\n";
  out += std::string("<tr><td class=\"normal\">Name") + required +
         "</td><td><input type=\"text\" name=\"newname\" maxlength=\"50\" value=\"" +
         html_escape(field_at(*entry, 0)) + "\"></td></tr>\n";
  out += std::string("<tr><td class=\"normal\">Phone Number") + required +
         "</td><td><input type=\"text\" name=\"newphno\" maxlength=\"50\" value=\"" +
         html_escape(field_at(*entry, 1)) + "\"></td></tr>\n";
  // textCounter and maxdesc must be defined by the page's scripts; the name and number are bounded
  // by maxlength instead.
  out += "<tr><td class=\"normal\">Description</td><td><textarea name=\"newdescrp\" cols=\"40\" rows=\"3\" "
         "onkeydown=\"textCounter(this.form.newdescrp,maxdesc)\" "
         "onkeyup=\"textCounter(this.form.newdescrp,maxdesc)\">" +
         html_escape(field_at(*entry, 2)) + "</textarea></td></tr>\n";
  out += "</table>\n";
}

}  // namespace zept::pagefill
