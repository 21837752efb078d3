/*
 * Writes outbox rows as delimited text and reads a page of them back. Each row is joined here and
 * framed by append_page_row; read_page_rows hands the texts back one at a time to decode_row. Only
 * rows that split fully are appended to the caller's vector.
 */
#include "wire/outbox_page.h"

#include "wire/page_file.h"

namespace zept {

std::string encode_outbox_page_row(const OutboxPageRow& row) {
  std::string joined;
  for (const std::string* column :
       {&row.msgid, &row.user, &row.sms_to, &row.sms_txt, &row.d_time, &row.hdled, &row.enc_type}) {
    if (column != &row.msgid) joined += kOutboxPageDelimiter;
    joined += *column;
  }
  std::string out;
  append_page_row(out, joined);
  return out;
}

namespace {

bool decode_row(std::string_view text, OutboxPageRow& row) {
  std::string* head[] = {&row.msgid, &row.user, &row.sms_to};
  for (std::string* column : head) {
    size_t at = text.find(kOutboxPageDelimiter);
    if (at == std::string_view::npos) return false;
    *column = text.substr(0, at);
    text.remove_prefix(at + kOutboxPageDelimiter.size());
  }
  // Taken from the end, so the order is reversed. In "7^|^bob^|^,5^|^a^|^b^|^t^|^1^|^0" enc_type
  // is "0", hdled "1" and d_time "t", which leaves "a^|^b" as sms_txt.
  std::string* tail[] = {&row.enc_type, &row.hdled, &row.d_time};
  for (std::string* column : tail) {
    size_t at = text.rfind(kOutboxPageDelimiter);
    if (at == std::string_view::npos) return false;
    *column = text.substr(at + kOutboxPageDelimiter.size());
    text = text.substr(0, at);
  }
  row.sms_txt = text;
  return true;
}

}  // namespace

bool decode_outbox_page(std::string_view bytes, std::vector<OutboxPageRow>& rows) {
  return read_page_rows(bytes, [&](std::string_view text) {
    OutboxPageRow row;
    if (!decode_row(text, row)) return false;
    rows.push_back(std::move(row));
    return true;
  });
}

}  // namespace zept
