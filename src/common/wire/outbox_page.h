// The outbox page file: txvault writes one page of outbox rows for a
// "display" request, the page renderer (and outbox-list) reads and removes it.
// Per row: a 32-bit big-endian length, then the row's seven column values in
// table order joined by "^|^" (the length counts the joined text).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zept {

inline constexpr std::string_view kOutboxPageDelimiter = "^|^";

// One row as text, in table order.
struct OutboxPageRow {
  std::string msgid;
  std::string user;
  std::string sms_to;
  std::string sms_txt;
  std::string d_time;
  std::string hdled;
  std::string enc_type;
};

std::string encode_outbox_page_row(const OutboxPageRow& row);

// Decodes every row of a page. A text holding the delimiter itself stays
// whole: the first three and the last three columns are taken from the ends.
// False (rows so far kept) when the bytes end inside a row or a row has
// fewer than seven columns.
bool decode_outbox_page(std::string_view bytes, std::vector<OutboxPageRow>& rows);

}  // namespace zept
