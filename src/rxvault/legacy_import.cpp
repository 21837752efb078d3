/*
 * Moves messages from the old flat files into the open inbox store: each file is cut into
 * length-prefixed records, and the usable ones are inserted as unread, in one transaction per
 * file. The files are deleted and the inbox saved to flash only after the loop over the modems has
 * ended.
 */
#include "legacy_import.h"

#include <fstream>
#include <sstream>

#include "big_endian.h"
#include "inbox_archive.h"
#include "inbox_counts.h"
#include "inbox_service.h"
#include "shell.h"
#include "unit_path.h"

namespace zept::rxvault {

std::vector<InboxMessage> read_legacy_records(const std::string& content, int modem) {
  std::vector<InboxMessage> messages;
  size_t offset = 0;
  int32_t length = 0;
  while (read_be32(content, offset, length)) {
    offset += 4;
    // A successful read means four bytes were present, so the subtraction cannot wrap. A length of
    // 20 with 12 bytes left ends the reading but keeps the messages found so far.
    if (length < 0 || static_cast<size_t>(length) > content.size() - offset) break;
    std::string record = content.substr(offset, static_cast<size_t>(length));
    offset += static_cast<size_t>(length);
    // A record may carry its C terminator.
    size_t nul = record.find('\0');
    if (nul != std::string::npos) record.resize(nul);
    if (std::optional<InboxMessage> message = parse_legacy_record(record, modem))
      messages.push_back(std::move(*message));
  }
  return messages;
}

bool import_legacy_inbox(InboxService& service, int modem_count) {
  bool any_read = false;
  for (int modem_number = 1; modem_number <= modem_count && modem_number <= 8; ++modem_number) {
    std::string path = modem_count == 1
                           ? std::string("/var/Inbox/smsinbox.dat")
                           : "/var/Inbox/smsinbox_modem" + std::to_string(modem_number) + ".dat";
    std::ifstream file(unit_path(path), std::ios::binary);
    if (!file) continue;
    std::ostringstream content;
    content << file.rdbuf();
    any_read = true;
    service.store.database().exec("begin");
    for (const InboxMessage& message : read_legacy_records(content.str(), modem_number - 1)) {
      // Inserting directly bypasses add_to_table(), so its text length rule is repeated here; the
      // duplicate check and the push queue play no part in the import.
      if (message.text.empty() || message.text.size() > kMaxStoredText) continue;
      service.store.insert(message, "0");
    }
    service.store.database().exec("commit");
    update_inbox_count(modem_number, service.store.count_for_modem(modem_number));
  }
  if (any_read) {
    run_shell("rm -f " + shell_quote(unit_path("/var/Inbox")) + "/*.dat");
    flash_backup_inbox();
  }
  return any_read;
}

}  // namespace zept::rxvault
