// Start-up of txvault: restore a flash archive, open or create the outbox,
// bring older layouts and files of earlier releases into it, publish the
// entry count.
#pragma once

#include "outbox_store.h"

namespace zept::txvault {

// 0 when the store is open and ready; otherwise the exit status (1 when the
// database cannot be opened, with "Can't open database: %s\n" printed).
int start_store(OutboxStore& store);

}  // namespace zept::txvault
