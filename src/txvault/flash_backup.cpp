/*
 * Packs and unpacks the outbox directory with shell commands run inside /var, so the archive holds
 * paths relative to it (Outbox/...) and unpacks into the same place.
 */
#include "flash_backup.h"

#include <filesystem>

#include "shell.h"
#include "system_log.h"
#include "unit_path.h"

namespace zept::txvault {
namespace {

std::string in_var(const std::string& command) {
  // "&&": nothing runs elsewhere when /var cannot be entered.
  return "cd " + shell_quote(unit_path("/var")) + " && " + command;
}

}  // namespace

bool restore_archive() {
  if (!std::filesystem::exists(unit_path("/var/Outbox.tar.gz"))) return false;
  log_text(LOG_INFO, "debug: restoring the outbox from Outbox.tar.gz");
  // The braces put the rm behind the "&&" as well; without them it would run in the current
  // directory when cd fails.
  run_shell(in_var("{ tar zxvf Outbox.tar.gz >/dev/null 2>&1; rm -f Outbox.tar.gz; }"));
  return true;
}

void make_flash_backup() {
  log_text(LOG_INFO, "debug: writing the outbox to flash");
  run_shell(in_var("tar -zcvf Outbox.tar.gz Outbox/ >/dev/null 2>&1"));
  // The flash tool reads the archive by its path, so this has to come after the tar and before the
  // rm.
  run_shell(shell_quote(unit_path("/bin/flash")) + " -w -c -f " +
            shell_quote(unit_path("/var/Outbox.tar.gz")) + " -d " +
            shell_quote(unit_path("/dev/mtd6")) + " >/dev/null 2>&1");
  run_shell(in_var("rm -f Outbox.tar.gz"));
}

}  // namespace zept::txvault
