/*
 * Fills the load table from settings text, whole at start and one line at a time on a change. Both
 * paths decode a slave line and hand it to take_slave, which applies it, disables the slave or
 * leaves the table alone. The results tell the caller whether to go on; a start needs the master
 * and at least one slave enabled.
 */
#include "settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "debug_log.h"
#include "system_log.h"
#include "unique_fd.h"
#include "unit_path.h"

namespace zept::spreader {
namespace {

void log_unusable(const LbSlaveLineRead& read, std::string_view line) {
  std::string name(lb_line_name(line));
  log_printf(LOG_ERR, "lb_conf line of \"%s\" not used: %s", printable_for_log(name, 40).c_str(),
             lb_line_error_text(read.error));
}

// Takes a slave line; false when the line is no slave line at all.
bool take_slave(LoadTable& table, const LbSlaveLineRead& read, std::string_view line) {
  if (read.slave) {
    apply_slave_line(table, *read.slave);
    return true;
  }
  log_unusable(read, line);
  // A bad address or port: the slave stays known by name, never used.
  if (read.number != 0 && read.error != LbLineError::word_count) {
    disable_slave(table, read.number);
    return true;
  }
  // The table is untouched here. At start such a line is merely skipped, while as a change it ends
  // the balancer.
  return false;
}

std::optional<std::string> read_own_file(const char* unit_file) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path. The checks below use fstat on
  // the open descriptor, so they describe the very file that is read, even if the name is replaced
  // meanwhile.
  UniqueFd fd(open(unit_path(unit_file).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    log_printf(LOG_ERR, "%s is not a plain file of this user; ignored", unit_file);
    return std::nullopt;
  }
  std::string text;
  char buffer[512];
  // Stops once the text is longer than kLbLineLimit, so a huge file costs at most one buffer of
  // 512 bytes beyond it.
  while (text.size() <= kLbLineLimit) {
    ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

}  // namespace

StartSettings apply_lb_conf_text(LoadTable& table, std::string_view text) {
  LbConf conf = decode_lb_conf(text);
  if (conf.empty) {
    debug_log("debug: Nothing to be read\n");
    return StartSettings::empty;
  }
  if (!conf.master || !conf.master->enabled) {
    debug_log("debug: Master is not enabled\n");
    return StartSettings::master_off;
  }
  table[kMasterEntry].status = 1;
  std::vector<std::string_view> lines = lb_conf_lines(text);
  // Starts after the master line. The raw lines serve only the log text and are paired with the
  // decoded slaves by skipping blank ones; if they run out, an empty line is logged.
  size_t at = 1;
  for (const LbSlaveLineRead& read : conf.slaves) {
    while (at < lines.size() && lb_conf_words(lines[at]).empty()) ++at;
    std::string_view line = at < lines.size() ? lines[at++] : std::string_view{};
    take_slave(table, read, line);
  }
  if (!any_slave_enabled(table)) {
    debug_printf("debug: %s: %d: %s: Ending load balancer...", __FILE_NAME__, __LINE__, __func__);
    return StartSettings::no_slave;
  }
  return StartSettings::usable;
}

StartSettings load_lb_conf(LoadTable& table) {
  std::ifstream file(unit_path(kLbConfFile), std::ios::binary);
  if (!file) {
    debug_printf("debug: %s: %d: %s: Ending load balancer...", __FILE_NAME__, __LINE__, __func__);
    return StartSettings::missing;
  }
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return apply_lb_conf_text(table, text);
}

bool apply_lb_change_line(LoadTable& table, std::string_view line) {
  line = line.substr(0, line.find('\n'));
  std::optional<LbMasterLine> master = decode_lb_master_line(line);
  // The master form is tried first; such a line leaves the slaves and their counters as they were.
  if (master) {
    if (!master->enabled) return false;
    debug_log("debug: MASTER\n");
    table[kMasterEntry].status = 1;
    debug_log("debug: Master is Enabled\n");
    return true;
  }
  if (lb_conf_words(line).empty()) return false;
  if (!take_slave(table, decode_lb_slave_line(line), line)) return false;
  // A line that disables the last enabled slave is still applied, and then ends the balancer.
  return any_slave_enabled(table);
}

bool apply_lb_change(LoadTable& table) {
  std::optional<std::string> text = read_own_file(kLbChangeFile);
  bool go_on = text && apply_lb_change_line(table, *text);
  if (!go_on) debug_log("debug: Ending load balancer...\n");
  return go_on;
}

}  // namespace zept::spreader
