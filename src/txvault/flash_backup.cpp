#include "flash_backup.h"

#include <filesystem>

#include "shell.h"
#include "system_log.h"
#include "unit_path.h"

namespace txvault {
namespace {

std::string in_var(const std::string& command) {
  // "&&": nothing runs elsewhere when /var cannot be entered.
  return "cd " + zept::shell_quote(zept::unit_path("/var")) + " && " + command;
}

}  // namespace

bool restore_archive() {
  if (!std::filesystem::exists(zept::unit_path("/var/Outbox.tar.gz"))) return false;
  zept::log_text(LOG_INFO, "debug: restoring the outbox from Outbox.tar.gz");
  zept::run_shell(in_var("{ tar zxvf Outbox.tar.gz >/dev/null 2>&1; rm -f Outbox.tar.gz; }"));
  return true;
}

void make_flash_backup() {
  zept::log_text(LOG_INFO, "debug: writing the outbox to flash");
  zept::run_shell(in_var("tar -zcvf Outbox.tar.gz Outbox/ >/dev/null 2>&1"));
  zept::run_shell(zept::shell_quote(zept::unit_path("/bin/flash")) + " -w -c -f " +
                  zept::shell_quote(zept::unit_path("/var/Outbox.tar.gz")) + " -d " +
                  zept::shell_quote(zept::unit_path("/dev/mtd6")) + " >/dev/null 2>&1");
  zept::run_shell(in_var("rm -f Outbox.tar.gz"));
}

}  // namespace txvault
