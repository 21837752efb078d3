// Hands every received message to the inbox daemon (wire/inbox_handover.h),
// from msgcore's own socket on /var/run/INBOXSQL_SMSTEMP, and tells it when
// push delivery is switched.
#pragma once

#include <string_view>

namespace zept::msgcore {

// Spools `record` (the "SMSG" datagram text, wire/inbox_spool.h), then sends
// it to the inbox. False when the inbox did not get the datagrams now: the
// inbox takes the record from the spool when it is back. The message goes
// to the message processor either way.
bool hand_to_inbox(int sender_fd, std::string_view record);

// Tells the inbox that push delivery is now on or off (no reply comes).
// False when the inbox did not get it.
bool tell_inbox_push_delivery(bool on);

}  // namespace zept::msgcore
