// The records msgcore spooled for the inbox (wire/inbox_spool.h): rxvault
// takes them at its start and with every hand-over it handles, so a message
// whose datagrams never reached it, or died unread in its socket, is stored
// once it is back.
#pragma once

#include <string_view>

#include "inbox_service.h"

namespace zept::rxvault {

// Stores every spooled record, oldest first, and removes its file once the
// inbox holds it (stored now, or already there: the duplicate check). A
// record that cannot be stored for now (the database failed) stays, with
// every later one, for the next time. `handed` is the record datagram being
// handled, if any; true when the spool held it too.
bool store_spooled_records(InboxService& service, std::string_view handed = {});

}  // namespace zept::rxvault
