#include "wire/outbox_page.h"

#include "big_endian.h"

namespace zept {

std::string encode_outbox_page_row(const OutboxPageRow& row) {
  std::string joined;
  for (const std::string* column :
       {&row.msgid, &row.user, &row.sms_to, &row.sms_txt, &row.d_time, &row.hdled, &row.enc_type}) {
    if (column != &row.msgid) joined += kOutboxPageDelimiter;
    joined += *column;
  }
  std::string out;
  append_be32(out, static_cast<int32_t>(joined.size()));
  return out + joined;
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
  size_t offset = 0;
  while (offset < bytes.size()) {
    int32_t length = 0;
    if (!read_be32(bytes, offset, length)) return false;
    offset += 4;
    if (length < 0 || static_cast<size_t>(length) > bytes.size() - offset) return false;
    OutboxPageRow row;
    if (!decode_row(bytes.substr(offset, static_cast<size_t>(length)), row)) return false;
    rows.push_back(std::move(row));
    offset += static_cast<size_t>(length);
  }
  return true;
}

}  // namespace zept
