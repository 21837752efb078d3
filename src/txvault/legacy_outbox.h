// Outbox files of earlier releases in /var/Outbox, converted into the table
// once at start-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outbox_store.h"

namespace zept::txvault {

enum class LegacyLayout {
  header_msgid_handler,  // "admin_outbox.dat", "<user>_outbox.dat": 4-byte header; L, msgid,
                         // handler, text
  msgid,                 // "smsoutbox_new.dat": L, msgid, text
  text_only,             // "smsoutbox.dat": L, text
};

// The entries of one legacy file's bytes, owned by `owner`. A record whose
// text lacks its fields is skipped; a length running past the end, or a
// negative one, ends the file (`complete` false).
std::vector<OutboxEntry> parse_legacy_outbox(std::string_view bytes, LegacyLayout layout,
                                             std::string_view owner, bool& complete);

// One entry from a record text "recipients^|^date^|^time^|^message" (the
// recipients' last character dropped; the closing "^|^" optional). False for
// fewer than four fields.
bool parse_legacy_text(std::string_view text, OutboxEntry& entry);

// Web users named in /var/config/user-sms (first field of each line) that
// can name a file in /var/Outbox.
std::vector<std::string> legacy_user_names();

// Converts every legacy file present; when at least one was converted they
// are all removed and the flash backup is made. Returns the number of files
// converted.
int convert_legacy_files(OutboxStore& store);

}  // namespace zept::txvault
