/*
 * Walks the spool in the order the names are listed, decodes each record, hands it to the inbox
 * service and then deletes its file. A message record's file goes only after add_to_table did not
 * fail, so a crash in between leaves it to be met again.
 */
#include "spool_intake.h"

#include <string>

#include "diagnostics.h"
#include "wire/inbox_handover.h"
#include "wire/inbox_spool.h"

namespace zept::rxvault {
namespace {

constexpr const char* kSource = "rxvault";

// A datagram's text: what follows its NUL was never part of it.
std::string_view up_to_nul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace

bool store_spooled_records(InboxService& service, std::string_view handed) {
  bool handed_seen = false;
  for (const std::string& name : inbox_spool_names()) {
    std::string bytes;
    std::optional<InboxMessage> message;
    if (read_inbox_spool_record(name, bytes)) message = decode_inbox_record(bytes);
    if (!message) {
      debug_log(kSource, "add_to_table", "Removed spooled record " + name + ": not a message record.");
      remove_inbox_spool_record(name);
      continue;
    }
    bool is_handed = !handed.empty() && up_to_nul(bytes) == up_to_nul(handed);
    handed_seen = handed_seen || is_handed;
    // The loop ends here with the file still in place; the comparison comes first, so a handed
    // record that fails to store still counts as seen.
    if (service.add_to_table(*message) == AddResult::failed) break;
    remove_inbox_spool_record(name);
  }
  return handed_seen;
}

}  // namespace zept::rxvault
