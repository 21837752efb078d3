/*
 * Turns the text of one old-format record into the message type the inbox inserts, keeping the
 * modem 0-based because the store adds one when it binds it.
 */
#include "inbox_record.h"

#include <vector>

#include "fields.h"

namespace zept::rxvault {

std::optional<InboxMessage> parse_legacy_record(std::string_view record, int modem) {
  std::vector<std::string_view> fields = split_separated_fields(record);
  if (fields.size() < 4) return std::nullopt;
  InboxMessage message;
  message.modem = modem;
  message.sender = fields[0];
  message.date = fields[1];
  message.time = fields[2];
  message.text = fields[3];
  message.enc_class = "0";
  return message;
}

}  // namespace zept::rxvault
