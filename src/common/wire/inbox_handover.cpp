/*
 * Builds and reads the hand-over datagrams, leaving integer pairs to big_endian.h and record
 * fields to decode_received_record.
 */
#include "wire/inbox_handover.h"

#include "big_endian.h"
#include "datagram.h"

namespace zept {

InboxRecordDatagrams encode_inbox_record(std::string_view record) {
  InboxRecordDatagrams datagrams;
  // The NUL goes on first, so that the length in the header counts it.
  datagrams.record = with_nul(record);
  datagrams.header =
      encode_int_pair(kInboxStoreMessage, static_cast<int32_t>(datagrams.record.size()));
  return datagrams;
}

std::string encode_inbox_push_switch(bool on) {
  return encode_int_pair(kInboxSwitchPushDelivery, on ? 1 : 0);
}

std::optional<InboxHeader> decode_inbox_header(std::string_view bytes) {
  InboxHeader header;
  if (!decode_int_pair(bytes, header.type, header.value)) return std::nullopt;
  return header;
}

std::optional<ReceivedRecord> decode_inbox_record(std::string_view bytes) {
  // The limit is on the whole datagram, including whatever follows the NUL.
  if (bytes.size() > kInboxRecordMaxBytes) return std::nullopt;
  return decode_received_record(bytes.substr(0, bytes.find('\0')));
}

}  // namespace zept
