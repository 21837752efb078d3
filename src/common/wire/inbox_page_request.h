// The web pages' requests to rxvault on /var/run/INBOXSQL_HTML_CM, its reply
// and the page file the reply names. Requests and the reply are text with
// their NUL.
//
//   pagefill -> rxvault  "display <modem> <start>"   modem 1 to 8, start the
//                        1-based position of the page's first row
//   cfgd     -> rxvault  "clear <modem>"
//   rxvault  -> /var/run/INBOXSQL_HTML_CM_TEMP  "<count> <page path>": the
//                        modem's row count and the page file (display only)
//
// The page file holds at most kInboxPageRows rows, newest first; per row a
// 32-bit big-endian length, then the row's seven columns in table order
// joined by "^|^" (no delimiter after the last column, no terminator).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/page_file.h"

namespace zept {

inline constexpr size_t kInboxPageRequestMaxBytes = 512;
// What the page renderer reads of a reply.
inline constexpr size_t kInboxPageReplyMaxBytes = 100;
inline constexpr int kInboxPageRows = 10;

std::string encode_inbox_display(int modem, int64_t start);
std::string encode_inbox_clear(int modem);

struct InboxPageRequest {
  enum class Kind { display, clear };
  Kind kind = Kind::display;
  int modem = 1;      // 1-based
  int64_t start = 1;  // display only; a start of 0 is the first row
};

// Reads a request up to its NUL. The modem and the start are digits only
// (no sign, no blank), the modem 1 to 8, the start within 32 bits; none for
// anything else.
std::optional<InboxPageRequest> decode_inbox_page_request(std::string_view bytes);

// The reply: the row count and the page file (wire/page_file.h).
using InboxPageReply = PageReply;

// One row of the page file, its columns as text in table order.
struct InboxPageRow {
  std::string modem_index;
  std::string number;
  std::string date;
  std::string time;
  std::string text;
  std::string status;
  std::string enc_type;
};

std::string encode_inbox_page_row(const InboxPageRow& row);

// Decodes every row of a page file. A text holding the delimiter stays
// whole: the columns before it are taken from the front, those after it from
// the back. False (rows so far kept) when the bytes end inside a row or a
// row has fewer than seven columns.
bool decode_inbox_page(std::string_view bytes, std::vector<InboxPageRow>& rows);

}  // namespace zept
