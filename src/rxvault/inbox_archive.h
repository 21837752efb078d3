// The saved copy of /var/Inbox: restored from /var/Inbox.tar.gz at start-up
// and written to flash after the inbox file was rewritten.
#pragma once

namespace zept::rxvault {

// Creates /var/Inbox and unpacks /var/Inbox.tar.gz into /var when it
// exists, then removes the archive.
void restore_inbox_archive();

// Packs /var/Inbox into /var/Inbox.tar.gz, writes it to flash and removes
// the archive.
void flash_backup_inbox();

}  // namespace zept::rxvault
