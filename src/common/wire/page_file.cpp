/*
 * Encodes and decodes the page reply datagram and the length-prefixed rows of a page file. Rows
 * are appended back to back and later walked from the front, each length telling where the next
 * row starts.
 */
#include "wire/page_file.h"

#include "big_endian.h"
#include "datagram.h"
#include "whole_number.h"

namespace zept {

std::string encode_page_reply(const PageReply& reply) {
  return with_nul(std::to_string(reply.count) + " " + reply.page_path);
}

std::optional<PageReply> decode_page_reply(std::string_view bytes) {
  std::string_view text = bytes.substr(0, bytes.find('\0'));
  PageReply reply;
  size_t blank = text.find(' ');
  // Only the first blank separates, so the path may hold blanks itself: "3 /a b" gives 3 and "/a
  // b".
  if (blank == std::string_view::npos || blank + 1 == text.size() ||
      !parse_whole_number(text.substr(0, blank), reply.count))
    return std::nullopt;
  reply.page_path = text.substr(blank + 1);
  return reply;
}

void append_page_row(std::string& page, std::string_view row_text) {
  append_be32(page, static_cast<int32_t>(row_text.size()));
  page += row_text;
}

bool read_page_rows(std::string_view page, const std::function<bool(std::string_view)>& take) {
  size_t offset = 0;
  while (offset < page.size()) {
    int32_t length = 0;
    if (!read_be32(page, offset, length)) return false;
    offset += 4;
    // Comparing with the bytes left avoids a sum that could wrap; the sign is tested first because
    // the cast would turn -1 into a huge size.
    if (length < 0 || static_cast<size_t>(length) > page.size() - offset) return false;
    if (!take(page.substr(offset, static_cast<size_t>(length)))) return false;
    offset += static_cast<size_t>(length);
  }
  return true;
}

}  // namespace zept
