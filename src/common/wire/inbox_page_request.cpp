/*
 * Encodes and decodes the requests for an inbox page and the rows of the page file. A request is
 * recognised by its leading word, and its numbers must pass their checks before anything is
 * returned. Row encoding and decoding both go by the kColumns table, which keeps their column
 * order the same, while the framing of rows is left to append_page_row and read_page_rows.
 */
#include "wire/inbox_page_request.h"

#include <array>

#include "big_endian.h"
#include "datagram.h"
#include "fields.h"
#include "whole_number.h"

namespace zept {
namespace {

constexpr std::string_view kDisplayWord = "display ";
constexpr std::string_view kClearWord = "clear ";
constexpr unsigned kHighestModem = 8;

// The page row layout, in table order; the text is the one column that may
// hold the delimiter.
constexpr std::array<std::string InboxPageRow::*, 7> kColumns{
    &InboxPageRow::modem_index, &InboxPageRow::number, &InboxPageRow::date,    &InboxPageRow::time,
    &InboxPageRow::text,        &InboxPageRow::status, &InboxPageRow::enc_type};
// The index of the text in kColumns; decode_row splits on both sides of it, so it must move with
// the table.
constexpr size_t kTextColumn = 4;

std::string_view up_to_nul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

std::optional<int> modem_number(std::string_view text) {
  unsigned modem = 0;
  if (!parse_whole_number(text, modem) || modem < 1 || modem > kHighestModem) return std::nullopt;
  return static_cast<int>(modem);
}

// Cuts four columns off the front and two off the back; what remains is the text. In
// "1^|^55^|^d^|^t^|^a^|^b^|^0^|^1" the front gives 1, 55, d and t, the back gives enc_type 1 and
// status 0, and the text is "a^|^b".
bool decode_row(std::string_view text, InboxPageRow& row) {
  for (size_t column = 0; column < kTextColumn; ++column) {
    size_t at = text.find(kFieldDelimiter);
    if (at == std::string_view::npos) return false;
    row.*kColumns[column] = text.substr(0, at);
    text.remove_prefix(at + kFieldDelimiter.size());
  }
  for (size_t column = kColumns.size() - 1; column > kTextColumn; --column) {
    size_t at = text.rfind(kFieldDelimiter);
    if (at == std::string_view::npos) return false;
    row.*kColumns[column] = text.substr(at + kFieldDelimiter.size());
    text = text.substr(0, at);
  }
  row.*kColumns[kTextColumn] = text;
  return true;
}

}  // namespace

// Nothing is checked here: decode_inbox_page_request refuses a modem outside 1 to 8 and a start
// that is negative or over 32 bits.
std::string encode_inbox_display(int modem, int64_t start) {
  return with_nul(std::string(kDisplayWord) + std::to_string(modem) + " " + std::to_string(start));
}

std::string encode_inbox_clear(int modem) {
  return with_nul(std::string(kClearWord) + std::to_string(modem));
}

std::optional<InboxPageRequest> decode_inbox_page_request(std::string_view bytes) {
  std::string_view text = up_to_nul(bytes);
  InboxPageRequest request;
  if (text.starts_with(kDisplayWord)) {
    text.remove_prefix(kDisplayWord.size());
    size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::optional<int> modem = modem_number(text.substr(0, blank));
    uint32_t start = 0;
    if (!modem || !parse_whole_number(text.substr(blank + 1), start)) return std::nullopt;
    request.kind = InboxPageRequest::Kind::display;
    request.modem = *modem;
    request.start = start < 1 ? 1 : start;
    return request;
  }
  if (text.starts_with(kClearWord)) {
    std::optional<int> modem = modem_number(text.substr(kClearWord.size()));
    if (!modem) return std::nullopt;
    request.kind = InboxPageRequest::Kind::clear;
    request.modem = *modem;
    return request;
  }
  return std::nullopt;
}

std::string encode_inbox_page_row(const InboxPageRow& row) {
  std::string joined;
  for (size_t column = 0; column < kColumns.size(); ++column) {
    if (column > 0) joined += kFieldDelimiter;
    joined += row.*kColumns[column];
  }
  std::string out;
  append_page_row(out, joined);
  return out;
}

// Rows are appended to what the vector already holds; a row that cannot be split is not added.
bool decode_inbox_page(std::string_view bytes, std::vector<InboxPageRow>& rows) {
  return read_page_rows(bytes, [&](std::string_view text) {
    InboxPageRow row;
    if (!decode_row(text, row)) return false;
    rows.push_back(std::move(row));
    return true;
  });
}

}  // namespace zept
