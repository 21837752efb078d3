// What the two stores share in their answers to the page renderer: the reply
// datagram ("<count> <page file path>" with its NUL) and the page file's
// framing (per row a 32-bit big-endian length, then the row's text). The rows
// themselves are each store's own (inbox_page_request.h, outbox_page.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zept {

struct PageReply {
  int64_t count = 0;      // entries the page's owner may see
  std::string page_path;  // unit path of the page file
};

std::string encode_page_reply(const PageReply& reply);
// Reads a reply up to its NUL. None unless it is a whole number, one blank
// and a non-empty path.
std::optional<PageReply> decode_page_reply(std::string_view bytes);

// Appends one row of a page file.
void append_page_row(std::string& page, std::string_view row_text);
// Hands each row's text to `take` in order. False when the bytes end inside
// a row or `take` refuses a row (the rows before it were handed on).
bool read_page_rows(std::string_view page, const std::function<bool(std::string_view)>& take);

}  // namespace zept
