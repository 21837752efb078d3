/*
 * Unpacks the inbox archive into /var, or packs the inbox and writes it to flash, through shell
 * commands with quoted paths.
 */
#include "inbox_archive.h"

#include <string>

#include "shell.h"
#include "unit_path.h"

namespace zept::rxvault {

void restore_inbox_archive() {
  std::string var = shell_quote(unit_path("/var"));
  run_shell("mkdir -p " + shell_quote(unit_path("/var/Inbox")) + " >/dev/null 2>&1; cd " + var +
            " && if [ -f Inbox.tar.gz ]; then tar zxf Inbox.tar.gz; rm -f Inbox.tar.gz; fi "
            ">/dev/null 2>&1");
}

void flash_backup_inbox() {
  std::string var = shell_quote(unit_path("/var"));
  run_shell("cd " + var + " && tar -zcf Inbox.tar.gz Inbox/ >/dev/null 2>&1");
  run_shell(shell_quote(unit_path("/bin/flash")) + " -w -c -f " +
            shell_quote(unit_path("/var/Inbox.tar.gz")) + " -d " +
            shell_quote(unit_path("/dev/mtd5")) + " >/dev/null 2>&1");
  // Comes last because the flash command takes the archive as its input file.
  run_shell("cd " + var + " && rm -f Inbox.tar.gz");
}

}  // namespace zept::rxvault
