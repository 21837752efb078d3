// The outbox records waiting in /var/tmp (wire/outbox_pending.h): txvault
// takes them at its start and with every "add" it handles, so a record whose
// "add" never reached it, or died unread in its socket, is stored once it is
// back.
#pragma once

#include "requests.h"

namespace zept::txvault {

// Stores every pending record, oldest first, removing each file (serve_add).
// When the database fails, that record and every later one wait for the
// next time. Returns the number of rows stored.
int store_pending_records(ServeContext& context);

}  // namespace zept::txvault
