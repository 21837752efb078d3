/*
 * Passes received messages to the inbox daemon in two ways, first into a spool and then as a
 * header and a record datagram over a UNIX socket. The spool result affects only the logging,
 * while the return value tells whether both datagrams were sent.
 */
#include "inbox_handover.h"

#include <cerrno>
#include <cstring>

#include "datagram.h"
#include "system_log.h"
#include "wire/endpoints.h"
#include "wire/inbox_handover.h"
#include "wire/inbox_spool.h"

namespace zept::msgcore {
namespace {

// One writer for the whole process, built at the first message.
InboxSpoolWriter& inbox_spool() {
  static InboxSpoolWriter spool;
  return spool;
}

}  // namespace

bool hand_to_inbox(int sender_fd, std::string_view record) {
  InboxRecordDatagrams datagrams = encode_inbox_record(record);
  // Spooled first: the inbox takes it from the spool when these datagrams
  // are lost, or die unread with the inbox.
  SpoolResult spooled = inbox_spool().add(datagrams.record);
  if (spooled == SpoolResult::full)
    log_printf(LOG_WARNING, "inbox spool full (%zu records): received message handed over unspooled",
               kInboxSpoolMaxFiles);
  else if (spooled == SpoolResult::failed)
    log_printf(LOG_WARNING, "received message not spooled for the inbox: %s", std::strerror(errno));
  // The header must go first, and if it fails the record is not sent. A negative descriptor skips
  // both, after the spooling is done.
  if (sender_fd < 0 || !send_unix(sender_fd, endpoints::kInboxAddSocket, datagrams.header) ||
      !send_unix(sender_fd, endpoints::kInboxAddSocket, datagrams.record)) {
    log_printf(LOG_DEBUG, spooled == SpoolResult::spooled
                              ? "debug: received message not handed to the inbox now; it waits in the spool"
                              : "debug: received message not handed to the inbox (not running?)");
    return false;
  }
  return true;
}

bool tell_inbox_push_delivery(bool on) {
  return send_unix_once(endpoints::kInboxAddSocket, encode_inbox_push_switch(on));
}

}  // namespace zept::msgcore
