// The outbox's copy on the flash partition: the archive /var/Outbox.tar.gz of
// /var/Outbox, written to /dev/mtd6 by the platform's flash tool.
#pragma once

namespace zept::txvault {

// Unpacks an archive that the start-up scripts left in /var, then removes it.
// False when there was none.
bool restore_archive();

// Archives /var/Outbox, writes the archive to flash and removes it.
void make_flash_backup();

}  // namespace zept::txvault
