// Hands every received message to the inbox daemon: an 8-byte header (type 1
// and the record's length with its NUL, big-endian) and then the record with
// its NUL, from msgcore's own socket on /var/run/INBOXSQL_SMSTEMP.
#pragma once

#include <string>
#include <string_view>

namespace zept::msgcore {

inline constexpr const char* kInboxRequestSocket = "/var/run/INBOXSQL_SMS";

// The two datagrams of a type-1 hand-over of `record`.
std::string inbox_header_for(std::string_view record);

// Sends `record` (the "SMSG" datagram text) to the inbox. False when the
// inbox is not running or the socket is missing: the message still goes to
// the message processor, the inbox just does not see it.
bool hand_to_inbox(int sender_fd, std::string_view record);

}  // namespace zept::msgcore
