// The SMS web user list. The user file also holds each user's password
// hash: only the name field ever reaches the page.
#include <fstream>
#include <string>
#include <vector>

#include "address_book_pages.h"
#include "address_book_support.h"
#include "fields.h"
#include "page_output.h"
#include "unit_path.h"

namespace zept::pagefill {

using namespace address_book;

namespace {

// The lines of a user file up to its first empty line.
std::vector<std::string> user_file_lines(const char* unit_file) {
  std::vector<std::string> lines;
  std::ifstream file(unit_path(unit_file), std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    lines.push_back(line);
  }
  return lines;
}

// The user names of the user file, in its order. A line without a closed
// name field is damaged and left out, so no other field can pass as a name.
std::vector<std::string> user_names() {
  std::vector<std::string> names;
  for (const std::string& line : user_file_lines("/var/config/user-sms")) {
    size_t end = line.find(kFieldDelimiter);
    if (end == std::string::npos || end == 0) continue;
    names.push_back(line.substr(0, end));
  }
  return names;
}

void trace_tokens(const TagTokens& tokens) {
  std::ofstream trace(unit_path("/var/run/mypagefill"), std::ios::app);
  trace << "sms_users\n";
  for (size_t i = 0; i < tokens.size(); ++i) trace << "argv[" << i << "] -  " << tokens[i] << "\n";
}

void add_user_button(std::string& out, int user_id, size_t user_count) {
  if (user_count >= static_cast<size_t>(kMaxSmsUsers)) {
    button(out, "Add", "alert('Maximum Configurable SMS Users(" + std::to_string(kMaxSmsUsers) + ") is reached')");
  } else {
    button(out, "Add", load_page_script("smsAdduser.html?" + std::to_string(user_id)));
  }
}

}  // namespace

void sms_users(const TagTokens& tokens, PageContext& page) {
  trace_tokens(tokens);
  std::string& out = page.out;
  int start = start_argument(token_at(tokens, 2));
  int id = page.user_id();
  size_t user_count = user_file_lines("/var/config/sms-users").size();
  std::vector<std::string> names = user_names();

  if (names.empty()) {
    out += "<table class=\"list\">\n<tr class=\"head\"><th>Users</th></tr>\n<tr><td>";
    add_user_button(out, id, user_count);
    out += "</td></tr>\n</table>\n";
    return;
  }
  out += "<table class=\"list\">\n<tr class=\"head\"><th>User Name</th><th>Select</th></tr>\n";
  int k = 0;
  for (size_t i = static_cast<size_t>(start - 1); i < names.size() && k < kRowsPerPage; ++i) {
    ++k;
    std::string row = std::to_string(k);
    // Every row of a page takes the colour of the page's start.
    print_row_start(out, start - 1);
    print_plain_cell(out, html_escape(names[i]));
    print_plain_cell(out, "<input type=\"checkbox\" name=\"list" + row + "\" id=\"list" + row + "\" onclick=\"" +
                              html_escape(script_call("delelem", {names[i], row})) + "\">");
    out += "</tr>\n";
  }
  out += "</table>\n";
  out += "<table class=\"buttons\"><tr><td>\n";
  add_user_button(out, id, user_count);
  out += "</td></tr></table>\n";
  print_page_links(out, "smsUsers.html", id, start, static_cast<int>(names.size()));
}

}  // namespace zept::pagefill
