// The inbox page of one modem: one page of ten rows that rxvault writes to a
// page file on request.
#include <optional>
#include <vector>

#include "message_display.h"
#include "message_pages.h"
#include "page_output.h"
#include "unit_clients.h"
#include "whole_number.h"
#include "wire/endpoints.h"
#include "wire/inbox_page_request.h"

namespace zept::pagefill {
namespace {

constexpr int kHighestModem = 8;

// Empty parts are kept and there is at least one part, so "" gives one empty string and "24//05"
// gives "24", "" and "05". The size check in inbox_date therefore counts the slashes exactly.
std::vector<std::string> split_at(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t position = 0;
  while (true) {
    size_t at = text.find(separator, position);
    parts.emplace_back(text.substr(position, at == std::string_view::npos ? at : at - position));
    if (at == std::string_view::npos) return parts;
    position = at + 1;
  }
}

// The length must match exactly, so an empty part fails for both sizes used here. Comparing with
// '0' to '9' directly also turns down signs and blanks.
bool all_digits(const std::string& text, size_t size) {
  if (text.size() != size) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The stored "yy/mm/dd" in the unit's date format. The year is the one the
// message carries, so a message of last year does not show this year's.
// Older rows may hold a four-digit year at either end.
std::string inbox_date(const std::string& stored, const std::string& format) {
  std::vector<std::string> parts = split_at(stored, '/');
  std::string year, month, day;
  // Two-digit dates are settled first, so "24/05/09" becomes year 2024, month 05, day 09. The two
  // branches below test only the year part, at whichever end it stands, and take the month and day
  // as stored.
  if (parts.size() == 3 && all_digits(parts[0], 2) && all_digits(parts[1], 2) && all_digits(parts[2], 2)) {
    year = "20" + parts[0];
    month = parts[1];
    day = parts[2];
  } else if (parts.size() == 3 && all_digits(parts[0], 4)) {
    year = parts[0];
    month = parts[1];
    day = parts[2];
  } else if (parts.size() == 3 && all_digits(parts[2], 4)) {
    day = parts[0];
    month = parts[1];
    year = parts[2];
  } else {
    // Text in none of the three forms is shown as it was stored rather than dropped.
    return html_escape(stored);
  }
  std::string date;
  // A unit that was never given a format shows the outbox's default.
  if (format.empty() || format == "dd/mm/yyyy")
    date = day + "/" + month + "/" + year;
  else if (format == "mm/dd/yyyy")
    date = month + "/" + day + "/" + year;
  else if (format == "yyyy-mm-dd")
    date = year + "-" + month + "-" + day;
  // Escaping is needed even for a rebuilt date, because the four-digit branches let the month and
  // day through unchecked.
  return html_escape(date);
}

void print_head(std::string& out) {
  out += "<table class=\"pagehead\" width=\"100%\">\n"
         "<tr><td class=\"heading\">SMS Services &gt;&gt; Inbox</td></tr>\n"
         "<tr><td>&nbsp;</td></tr>\n</table>\n";
}

// The small clear table is complete here, but the inbox table is left open: get_sms_inbox adds the
// rows and then its closing line.
void print_table_start(std::string& out, int modem) {
  std::string m = std::to_string(modem);
  out += "<table class=\"clearbox\">\n<tr><td class=\"normal\">Clear Inbox</td>\n"
         "<td class=\"normal\"><input type=\"button\" name=\"clear\" value=\"Clear\" onclick=\"cleanInbox(" +
         m + ")\"></td></tr>\n</table>\n";
  out += "<table class=\"inbox\" width=\"100%\">\n<tr>\n<th class=\"tablehead\">From</th>\n"
         "<th class=\"tablehead\">SMS</th>\n<th class=\"tablehead\">Date</th>\n"
         "<th class=\"tablehead\">Time</th>\n</tr>\n";
}

void print_row(std::string& out, const InboxPageRow& row, int colour, const std::string& format) {
  // Encodings from 2 up are treated as UCS-2, the same boundary stored_character_count uses.
  int encoding = leading_number_or_zero(row.enc_type);
  std::string text = encoding >= 2 ? ucs2_to_html_references(row.text) : html_escape(row.text);
  print_row_start(out, colour);
  print_plain_cell(out, "<textarea readonly rows=\"2\" cols=\"16\">" + html_escape(row.number) + "</textarea>");
  print_plain_cell(out, "<textarea readonly rows=\"3\" cols=\"40\">" + text + "</textarea>");
  print_plain_cell(out, inbox_date(row.date, format));
  print_plain_cell(out, html_escape(row.time));
  out += "</tr>\n";
}

}  // namespace

// The heading is printed before the store is asked, so each outcome below appears under it. The
// store's answer gives a status, a total count and the path of a page file that holds the rows
// themselves.
void get_sms_inbox(const TagTokens& tokens, PageContext& page) {
  std::string& out = page.out;
  int start = leading_number_or_zero(token_at(tokens, 2));
  // Rows count from 1, and this floor keeps the start - 1 handed to print_row from going negative.
  if (start < 1) start = 1;
  // rxvault answers no other modem; asking it would only cost the wait.
  int modem = leading_number_or_zero(token_at(tokens, 3));
  if (modem < 1 || modem > kHighestModem) modem = 1;

  print_head(out);
  StoreReply reply = page.clients.store(endpoints::kInboxPageReplySocket, endpoints::kInboxPageSocket,
                                        encode_inbox_display(modem, start));
  // These two lines only add detail: either status is also not ok, so the busy message follows and
  // the page ends there.
  if (reply.status == StoreReply::Status::socket_error) out += "Socket creation error\n";
  if (reply.status == StoreReply::Status::bind_error) out += "Socket bind error\n";
  if (reply.status != StoreReply::Status::ok) {
    out += "System is busy processing Inbox. Please retry after few secs...";
    return;
  }
  // Stays empty both when the reply names no file and when the file yields nothing, so one test
  // below covers both cases.
  std::optional<std::string> bytes;
  if (!reply.page_path.empty()) bytes = take_page_file(reply.page_path);
  std::vector<InboxPageRow> rows;
  if (bytes) decode_inbox_page(*bytes, rows);  // a cut file still shows its whole rows
  if (reply.count <= 0 || !bytes) {
    out += "Inbox is Empty.";
    return;
  }
  // A positive count with no decoded rows gets the same message as an empty inbox, but does not
  // return: the navigator is still printed, so the user can move to another page.
  if (rows.empty()) {
    out += "Inbox is Empty.";
  } else {
    std::string format = first_line_of("/var/config/date_format");
    print_table_start(out, modem);
    for (const InboxPageRow& row : rows) print_row(out, row, start - 1, format);
    out += "<tr><td colspan=\"4\" class=\"tableclose\">&nbsp;</td></tr>\n</table>\n";
  }
  // Capped before the cast so that the value fits an int: a count of 3000000000 is passed on as
  // 1000000000.
  int total = reply.count > 1000000000 ? 1000000000 : static_cast<int>(reply.count);
  print_page_navigator(out, "smsInbox.html", start, total, page.user_id(), std::to_string(modem));
}

}  // namespace zept::pagefill
