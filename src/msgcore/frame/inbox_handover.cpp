#include "inbox_handover.h"

#include "datagram.h"
#include "system_log.h"
#include "wire/endpoints.h"
#include "wire/inbox_handover.h"

namespace zept::msgcore {

bool hand_to_inbox(int sender_fd, std::string_view record) {
  if (sender_fd < 0) return false;
  InboxRecordDatagrams datagrams = encode_inbox_record(record);
  if (!send_unix(sender_fd, endpoints::kInboxAddSocket, datagrams.header) ||
      !send_unix(sender_fd, endpoints::kInboxAddSocket, datagrams.record)) {
    log_printf(LOG_DEBUG, "debug: received message not handed to the inbox (not running?)");
    return false;
  }
  return true;
}

bool tell_inbox_push_delivery(bool on) {
  return send_unix_once(endpoints::kInboxAddSocket, encode_inbox_push_switch(on));
}

}  // namespace zept::msgcore
