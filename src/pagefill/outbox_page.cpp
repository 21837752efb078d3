// The outbox page: one page of ten of the current user's sent messages (all
// users' for the administrator) that txvault writes to a page file.
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

#include "message_display.h"
#include "message_pages.h"
#include "page_output.h"
#include "unit_clients.h"
#include "whole_number.h"
#include "wire/endpoints.h"
#include "wire/outbox_page.h"
#include "wire/outbox_request.h"

namespace zept::pagefill {
namespace {

// txvault reads the user as one word; a name holding a blank would ask for
// another user's entries.
bool usable_user_name(const std::string& user) {
  // PageContext::user_name gives "" when no session name is found, so a page without a session
  // stops here.
  if (user.empty()) return false;
  // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative, compare
  // below the blank, and shut out names with such characters.
  for (char c : user)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  return true;
}

// `d_time` ("yyyy/mm/dd:hh:mm:ss") as the date and time cells.
std::pair<std::string, std::string> outbox_date_time(const std::string& d_time, const std::string& format) {
  // Only the first colon divides date from time; the later ones belong to the time. Without a
  // colon the whole text is the date and the time cell is empty.
  size_t colon = d_time.find(':');
  std::string date = d_time.substr(0, colon);
  std::string time = colon == std::string::npos ? "" : d_time.substr(colon + 1);
  size_t first = date.find('/');
  // A missing first slash is carried on as npos, so the one check of `second` covers both slashes.
  size_t second = first == std::string::npos ? first : date.find('/', first + 1);
  // A date without two slashes cannot be rearranged and is shown as stored.
  if (second == std::string::npos) return {html_escape(date), html_escape(time)};
  std::string year = date.substr(0, first);
  std::string month = date.substr(first + 1, second - first - 1);
  std::string day = date.substr(second + 1);
  std::string shown;
  // An empty format, as from an unset file, means day first. A format that is neither of the two
  // named here falls to year-month-day.
  if (format.empty() || format == "dd/mm/yyyy")
    shown = day + "/" + month + "/" + year;
  else if (format == "mm/dd/yyyy")
    shown = month + "/" + day + "/" + year;
  else
    shown = year + "-" + month + "-" + day;
  return {html_escape(shown), html_escape(time)};
}

// The page script shows the value lists of the Unicode forms as the
// characters; it is told which texts are such lists.
std::string typed_form_attribute(int encoding, const std::string& stored) {
  if (encoding != 2 && encoding != 3) return "";
  // The text must be whole groups of four hexadecimal digits, the same shape that ucs2_values in
  // page_output.cpp accepts, though an empty text is turned down here. Otherwise the cell gets no
  // mark, and the script leaves it as text.
  if (stored.empty() || stored.size() % 4 != 0) return "";
  for (char c : stored)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return "";
  return encoding == 2 ? " data-form=\"hex\"" : " data-form=\"decimal\"";
}

// Pads a numeric id to four places, so 7 becomes three blanks and "7", while 12345 keeps all its
// digits. An id that does not parse as an int is shown escaped.
std::string message_id_cell(const std::string& msgid) {
  std::optional<int> id = parse_whole_number<int>(msgid);
  if (!id) return html_escape(msgid);
  char text[16];
  std::snprintf(text, sizeof text, "%4d", *id);
  return text;
}

void print_table_start(std::string& out, const std::string& user, bool admin) {
  // The name is escaped twice, for the script string here and for the attribute below. The browser
  // undoes them in reverse order, so the order must stay.
  std::string call = "cleanOutbox('" + script_string_escape(user) + "')";
  out += "<table class=\"clearbox\">\n<tr><td class=\"normal\">Clear Outbox</td>\n"
         "<td class=\"normal\"><input type=\"button\" name=\"clear\" value=\"Clear\" onclick=\"" +
         html_escape(call) + "\"></td></tr>\n</table>\n";
  out += "<table class=\"outbox\" width=\"100%\">\n<tr>\n<th class=\"tablehead\">Msg ID</th>\n"
         "<th class=\"tablehead\">Handled By</th>\n";
  // This heading, the user cell in print_row and the closing colspan of 7 or 6 hang on the same
  // flag and must change together.
  if (admin) out += "<th class=\"tablehead\">User</th>\n";
  out += "<th class=\"tablehead\">To</th>\n<th class=\"tablehead\">SMS</th>\n"
         "<th class=\"tablehead\">Date</th>\n<th class=\"tablehead\">Time</th>\n</tr>\n";
}

void print_row(std::string& out, const OutboxPageRow& row, bool admin, const std::string& format) {
  int encoding = leading_number_or_zero(row.enc_type);
  auto [date, time] = outbox_date_time(row.d_time, format);
  // -1 is odd, and its remainder is not zero, so each row gets the #EEEEEE background instead of
  // alternating.
  print_row_start(out, -1);
  print_plain_cell(out, message_id_cell(row.msgid));
  print_plain_cell(out, html_escape(row.hdled));
  if (admin) print_plain_cell(out, html_escape(row.user));
  print_plain_cell(out, "<textarea readonly rows=\"2\" cols=\"16\">" + html_escape(row.sms_to) + "</textarea>");
  // typed_form_html goes into the cell as it is, so it has to return text that is already fit for
  // HTML.
  print_plain_cell(out,
                   "<textarea readonly rows=\"3\" cols=\"36\"" + typed_form_attribute(encoding, row.sms_txt) + ">" +
                       typed_form_html(encoding, row.sms_txt) + "</textarea>");
  print_plain_cell(out, date);
  print_plain_cell(out, time);
  out += "</tr>\n";
}

}  // namespace

// Asks the store for one page of entries, reads the page file named in the reply, and prints the
// table and the navigator. The user name is checked before anything is sent.
void get_sms_outbox(const TagTokens& tokens, PageContext& page) {
  std::string& out = page.out;
  const std::string user = page.user_name();
  if (!usable_user_name(user)) return;
  bool admin = page.is_admin();
  int start = leading_number_or_zero(token_at(tokens, 2));
  if (start < 0) start = 0;
  // The page counts entries from 1 and the request from 0: start 11 asks from 10, and both 0 and 1
  // ask from 0.
  StoreReply reply = page.clients.store(endpoints::kOutboxPageReplySocket, endpoints::kOutboxPageSocket,
                                        encode_outbox_display(user, start > 0 ? start - 1 : 0));
  if (reply.status == StoreReply::Status::socket_error) out += "Socket creation error\n";
  if (reply.status == StoreReply::Status::bind_error) out += "Socket bind error\n";
  if (reply.status != StoreReply::Status::ok) return;

  std::optional<std::string> bytes;
  if (!reply.page_path.empty()) bytes = take_page_file(reply.page_path);
  std::vector<OutboxPageRow> rows;
  if (bytes) decode_outbox_page(*bytes, rows);  // a cut file still shows its whole rows
  // Without entries or a page file there is nothing to page through, so this ends before the
  // navigator.
  if (reply.count <= 0 || !bytes) {
    out += "Outbox is Empty.";
    return;
  }
  // The count is positive but this page has no rows, for example start 21 of 12 entries. The
  // navigator still follows, so the user can go to a page that has some.
  if (rows.empty()) {
    out += "Outbox is Empty.";
  } else {
    std::string format = first_line_of("/var/config/date_format");
    print_table_start(out, user, admin);
    for (const OutboxPageRow& row : rows) print_row(out, row, admin, format);
    out += "<tr><td colspan=\"" + std::string(admin ? "7" : "6") +
           "\" class=\"tableclose\">&nbsp;</td></tr>\n</table>\n";
  }
  // The count is capped before it is narrowed to int. The cap also leaves room for the navigator's
  // page sums.
  int total = reply.count > 1000000000 ? 1000000000 : static_cast<int>(reply.count);
  print_page_navigator(out, "/smsSent.html", start < 1 ? 1 : start, total, page.user_id(), "");
}

}  // namespace zept::pagefill
