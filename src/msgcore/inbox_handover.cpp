/*
 * Sends a record to the inbox daemon as two datagrams, the header with type and length before the
 * text it describes.
 */
#include "inbox_handover.h"

#include "big_endian.h"
#include "datagram.h"
#include "system_log.h"

namespace zept::msgcore {

namespace {
constexpr int32_t kTypeReceivedMessage = 1;
}

std::string inbox_header_for(std::string_view record) {
  // The added 1 counts the NUL that with_nul appends: a record of 10 characters is announced as
  // 11.
  return encode_int_pair(kTypeReceivedMessage, static_cast<int32_t>(record.size() + 1));
}

bool hand_to_inbox(int sender_fd, std::string_view record) {
  if (sender_fd < 0) return false;
  // When the header cannot be sent, the record is not tried.
  if (!send_unix(sender_fd, kInboxRequestSocket, inbox_header_for(record)) ||
      !send_unix(sender_fd, kInboxRequestSocket, with_nul(record))) {
    log_printf(LOG_DEBUG, "debug: received message not handed to the inbox (not running?)");
    return false;
  }
  return true;
}

}  // namespace zept::msgcore
