/*
 * Converts a received message between its struct and one delimited record. The encoder writes the
 * tag and five ended fields; the decoder fixes the outer fields by position from both ends and
 * rejoins what lies between as the text.
 */
#include "wire/received_message.h"

#include <vector>

#include "fields.h"

namespace zept {

std::string encode_received_record(const ReceivedRecord& record) {
  std::string bytes(kReceivedMessageTag);
  // Index 0 is told by the missing byte, which the decoder reads as 0.
  if (record.modem != 0) bytes.push_back(static_cast<char>(record.modem));
  bytes += kFieldDelimiter;
  bytes += join_ended_fields({record.sender, record.date, record.time, record.text, record.enc_class});
  return bytes;
}

std::optional<ReceivedRecord> decode_received_record(std::string_view bytes) {
  std::vector<std::string_view> fields = split_separated_fields(bytes);
  if (fields.size() < 6) return std::nullopt;
  std::string_view tag = fields[0];
  if (!tag.starts_with(kReceivedMessageTag) || tag.size() > kReceivedMessageTag.size() + 1)
    return std::nullopt;
  ReceivedRecord record;
  if (tag.size() > kReceivedMessageTag.size()) {
    // Read as unsigned, so a byte above 127 cannot turn negative and pass the range check.
    record.modem = static_cast<unsigned char>(tag[kReceivedMessageTag.size()]);
    if (record.modem > kHighestModemIndex) return std::nullopt;
  }
  std::string_view enc_class = fields.back();
  if (enc_class.empty() || enc_class.size() > 3) return std::nullopt;
  for (char c : enc_class)
    if (c < '0' || c > '9') return std::nullopt;
  record.sender = fields[1];
  record.date = fields[2];
  record.time = fields[3];
  // The end index is exclusive. A text "a^|^b" gives seven fields, and 4 and 5 are rejoined; with
  // six fields it is field 4 alone.
  record.text = join_separated_fields(fields, 4, fields.size() - 1);
  record.enc_class = enc_class;
  return record;
}

}  // namespace zept
