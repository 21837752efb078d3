// The inbox files of older firmware, /var/Inbox/smsinbox.dat (one modem) or
// smsinbox_modem1.dat to smsinbox_modem8.dat: records of a 32-bit
// big-endian length and "sender^|^date^|^time^|^text". They are moved into
// the database once and removed.
#pragma once

#include <string>
#include <vector>

#include "inbox_record.h"

namespace zept::rxvault {

struct InboxService;

// The messages of one legacy file's content for the 0-based modem; reading
// stops at a record whose length runs past the end.
std::vector<InboxMessage> read_legacy_records(const std::string& content, int modem);

// Imports every legacy file into the inbox (unread, class 0). True when a
// file was read (the files are then removed and the inbox saved to flash).
bool import_legacy_inbox(InboxService& service, int modem_count);

}  // namespace zept::rxvault
