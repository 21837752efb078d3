// What msgcore hands to rxvault on /var/run/INBOXSQL_SMS, from its socket
// /var/run/INBOXSQL_SMSTEMP. Every request starts with an 8-byte header, two
// signed 32-bit big-endian integers: type and value.
//
//   type 1  store a message: value = length of the record datagram that
//           follows (the "SMSG" record of received_message.h with its NUL,
//           at most kInboxRecordMaxBytes)
//   type 4  push delivery: value 0 switches it off, any other value on
//
// rxvault ignores every other type. msgcore spools every record before it
// sends it (inbox_spool.h): the datagrams may be lost, the spool is not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wire/received_message.h"

namespace zept {

inline constexpr int32_t kInboxStoreMessage = 1;
inline constexpr int32_t kInboxSwitchPushDelivery = 4;
inline constexpr size_t kInboxHeaderSize = 8;
// The longest record datagram rxvault takes; a longer one could arrive cut
// and still look whole.
inline constexpr size_t kInboxRecordMaxBytes = 512;

// The two datagrams that store one message: the header and the record.
struct InboxRecordDatagrams {
  std::string header;
  std::string record;
};
// `record` is the received-message record as msgcore got it.
InboxRecordDatagrams encode_inbox_record(std::string_view record);

std::string encode_inbox_push_switch(bool on);

struct InboxHeader {
  int32_t type = 0;
  int32_t value = 0;
};
// None unless the datagram is exactly the 8 bytes of a header.
std::optional<InboxHeader> decode_inbox_header(std::string_view bytes);

// The push state a type-4 header asks for.
inline bool inbox_push_requested(const InboxHeader& header) { return header.value != 0; }

// The record datagram that follows a type-1 header, up to its NUL. None for
// a datagram over kInboxRecordMaxBytes and for a record that
// decode_received_record refuses.
std::optional<ReceivedRecord> decode_inbox_record(std::string_view bytes);

}  // namespace zept
