/*
 * Carries out cfgd commands that act on the unit as a whole: saving, rebooting, restoring
 * defaults, reporting versions and running ping or traceroute. The handlers look at the verb in
 * words[0], then work through files, signals and scripts, with names passed through unit_path so
 * that they refer to the unit's own root. Steps that change stored settings come before the save
 * script, and the reboot is started last, because a save captures just what is on disk by then.
 * The files are the state shared between handlers, and msgcore is told to write its part by a
 * signal and a flag file.
 */
#include "maintenance_handlers.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <string_view>

#include "buildrun.h"
#include "charset_init_strings.h"
#include "cli_common_api.h"
#include "file_write.h"
#include "handler_support.h"
#include "system_log.h"
#include "unit_path.h"
#include "unit_processes.h"

namespace zept::cfgd {
namespace {

constexpr const char* kArrowImage = "/var/xscale/Images/arrow.png";
constexpr const char* kTopImage = "/var/config/top.jpg";
// A bigger logo is not kept in the saved configuration.
constexpr off_t kTopImageLimit = 30720;
constexpr const char* kSaveFlagFile = "/var/run/save_flag_file";
// How long msgcore may take to write its address book before the save goes
// on with what is on file.
constexpr int kAddressBookSaveWaitSeconds = 60;
constexpr const char* kApiConfFile = "/var/config/api.conf";
constexpr const char* kVersionFile = "/var/config/version";
constexpr const char* kDebugVersionMarker = "/var/config/debugversion.conf";
constexpr const char* kPlatformVersionFile = "/etc/version";
constexpr const char* kUpgradeMarker = "/var/run/init_address_book_upgrade";
constexpr const char* kToolsScript = "/sbin/tools.sh";

// Uses lstat, so a symbolic link counts as present even when its target is gone.
bool unit_name_exists(const char* unit_file) {
  struct stat info {};
  return ::lstat(unit_path(unit_file).c_str(), &info) == 0;
}

void remove_unit_file(const char* unit_file) { ::unlink(unit_path(unit_file).c_str()); }

void run_script(const char* unit_tool) { run_tool({unit_path(unit_tool)}); }

// Goes through start_in_background, not run_tool as the other scripts do, so that the calling
// handler can still return its reply.
void start_reboot() { start_in_background(quoted_tool(kToolsScript) + " reboot"); }

// Every entry of a unit directory but the hidden ones and subdirectories,
// as "rm -f dir/*" takes them.
void remove_files_in(const char* unit_dir) {
  std::string dir = unit_path(unit_dir);
  DIR* listing = opendir(dir.c_str());
  // A directory that cannot be opened counts as having nothing to remove, and no error is logged.
  if (!listing) return;
  while (dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    std::string path = dir + "/" + entry->d_name;
    struct stat info {};
    // Because lstat looks at the entry itself, a link to a directory is unlinked as a link and the
    // directory behind it is left alone.
    if (::lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    if (::unlink(path.c_str()) != 0) log_printf(LOG_ERR, "cannot remove %s/%s", unit_dir, entry->d_name);
  }
  closedir(listing);
}

// msgcore writes its address book and groups on SIGUSR1 and then removes
// the flag file that holds its process number.
void have_address_book_written() {
  // With no msgcore running nobody would remove the flag file, so the function returns before
  // making one.
  std::vector<pid_t> servers = unit_processes_named("msgcore");
  if (servers.empty()) return;
  std::string numbers;
  for (pid_t pid : servers) numbers += (numbers.empty() ? "" : " ") + std::to_string(pid);
  // The flag has to exist before the signal goes out. Written afterwards, it could appear when
  // msgcore has already finished and looked for it, and the loop below would then wait its full
  // time.
  bool flagged = replace_file_whole(kSaveFlagFile, numbers + "\n");
  if (!flagged) log_printf(LOG_ERR, "cannot write %s: the save does not wait for msgcore", kSaveFlagFile);
  // The signal is sent even when the flag could not be written: msgcore still gets to write its
  // data, but there is nothing to wait on.
  for (pid_t pid : servers) ::kill(pid, SIGUSR1);
  if (!flagged) return;
  for (int waited = 0; unit_name_exists(kSaveFlagFile); ++waited) {
    // Checked before the pause, so the loop sleeps at most 60 times and gives up on the 61st look.
    // The flag is then removed here, which keeps a stale one from staying behind.
    if (waited == kAddressBookSaveWaitSeconds) {
      log_printf(LOG_WARNING, "msgcore did not write its address book within %d seconds; saving without it",
                 kAddressBookSaveWaitSeconds);
      remove_unit_file(kSaveFlagFile);
      return;
    }
    pause_seconds(1);
  }
}

bool is_enabled(const char* key) {
  std::string value;
  return cli_get_key_value(kApiConfFile, key, value) == 1 && value == "enable";
}

// The character-set mode chosen as factory default; extended ASCII wins
// when both are marked.
CharsetMode charset_default() {
  // Tested first, which is what gives extended ASCII its precedence. A key that is absent or holds
  // another value than "enable" counts as not marked, and with neither marked the result is plain.
  if (is_enabled("extascii-asdefault")) return CharsetMode::extended_ascii;
  if (is_enabled("unicode-asdefault")) return CharsetMode::unicode;
  return CharsetMode::plain;
}

// Appends a line to buildrun, making the file when the defaults left none.
void add_buildrun_line(const std::string& line) {
  if (append_buildrun_line(line)) return;
  // A new file is made just when none exists. If buildrun is there but the append failed,
  // replacing it would lose the lines it holds, so the failure is logged instead.
  if (unit_name_exists(kBuildrunFile) || !replace_file_whole(kBuildrunFile, line + "\n"))
    log_printf(LOG_ERR, "cannot add \"%s\" to %s", line.c_str(), kBuildrunFile);
}

// Puts the chosen mode back over the factory files: in use now, in the
// running configuration and as the default again.
void keep_charset_default(CharsetMode mode) {
  // Expects unicode or extended_ascii: plain would be handled as extended ASCII here, which is why
  // the caller filters it out.
  const bool unicode = mode == CharsetMode::unicode;
  const std::string name = unicode ? "unicode" : "ext-ascii";
  add_buildrun_line("set sms-settings " + name + " status enable");
  add_buildrun_line("set sms-settings " + name + " asdefault enable");
  bool written = cli_set_key_value(kApiConfFile, unicode ? "unicode-status" : "extendedAscii-status", "enable") == 1;
  // The &= does not short-circuit, so a failed write does not keep the later ones from being
  // tried; one failure is enough for the log line.
  written &= cli_set_key_value(kApiConfFile, unicode ? "unicode-asdefault" : "extascii-asdefault", "enable") == 1;
  written &= write_charset_init_strings(mode);
  if (!written) log_printf(LOG_ERR, "cannot keep the %s default in the settings files", name.c_str());
}

// The first word after "Version :" and one more character.
std::string version_word(const std::string& line) {
  constexpr std::string_view kLabel = "Version :";
  // For "Version : 1.2.3 b4" the label is 9 characters long, so the scan starts at index 10, on
  // the "1", and stops at the blank at index 15, giving "1.2.3". A line that ends before a word
  // begins gives an empty string.
  size_t position = kLabel.size() + 1;
  while (position < line.size() && std::isspace(static_cast<unsigned char>(line[position]))) ++position;
  size_t end = position;
  while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
  return position < line.size() ? line.substr(position, end - position) : "";
}

}  // namespace

std::string save_the_config(const CommandWords& words, CfgdContext&) {
  if (words[0] != "set") return kSuccess;
  struct stat info {};
  // The limit itself is still allowed: 30720 bytes stay, 30721 are removed. A missing image fails
  // the stat and is passed over.
  if (::stat(unit_path(kTopImage).c_str(), &info) == 0 && info.st_size > kTopImageLimit)
    remove_unit_file(kTopImage);
  // Must come before the save script, which would otherwise store the address book as it was last
  // written.
  have_address_book_written();
  run_script("/sbin/save");
  return kSuccess;
}

std::string reboot_the_box(const CommandWords& words, CfgdContext&) {
  if (words[0] != "set") return kSuccess;
  remove_unit_file(kArrowImage);
  start_reboot();
  return kSuccess;
}

std::string save_config_and_reboot(const CommandWords& words, CfgdContext&) {
  if (words[0] != "set") return kSuccess;
  remove_unit_file(kArrowImage);
  run_script("/sbin/save");
  start_reboot();
  return kSuccess;
}

std::string restore_default_config_and_reboot(const CommandWords& words, CfgdContext&) {
  if (words[0] != "set") return kSuccess;
  remove_unit_file(kArrowImage);
  pause_seconds(5);
  // Read before the factory files replace api.conf.
  CharsetMode mode = charset_default();
  run_script("/sbin/defaults_untar");
  // Has to run between the two scripts: earlier, the factory files would overwrite the kept mode,
  // and later, the save would miss it. Plain needs no lines put back.
  if (mode != CharsetMode::plain) keep_charset_default(mode);
  run_script("/sbin/save_config");
  start_reboot();
  return kSuccess;
}

std::string restore_default_sms_config_and_reboot(const CommandWords& words, CfgdContext&) {
  if (words[0] != "set") return kSuccess;
  remove_unit_file(kArrowImage);
  pause_seconds(5);
  // The message and address book directories are emptied before the save, so that the saved state
  // no longer holds their files.
  for (const char* dir : {"/var/Inbox", "/var/Outbox", "/var/AddressBook"}) remove_files_in(dir);
  run_script("/sbin/defaults_untar");
  run_script("/sbin/save");
  start_reboot();
  return kSuccess;
}

std::string get_version_handler(const CommandWords& words, CfgdContext&) {
  if (words[0] != "get") return "";
  std::ifstream in(unit_path(kVersionFile), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The first line with the label decides, even if no word follows it and the answer is empty.
    if (line.starts_with("Version :")) return version_word(line);
  }
  return "";
}

std::string get_debugversion_handler(const CommandWords& words, CfgdContext&) {
  // The marker's presence alone opens this answer; its content is not read.
  if (words[0] != "get" || !unit_name_exists(kDebugVersionMarker)) return "";
  std::ifstream in(unit_path(kPlatformVersionFile), std::ios::binary);
  std::string line;
  if (!std::getline(in, line)) return "";
  // getline drops the newline, and eof is set when the line ended without one, so the first line
  // is returned just as it stands in the file.
  return in.eof() ? line : line + "\n";
}

std::string ping_handler(const CommandWords& words, CfgdContext&) {
  // Words 1 to 5 go to the tool: "ping", the host, then count, size and time-out.
  if (words[0] != "set" || words.size() != 6 || words[1] != "ping" || !is_host_or_address(words[2]))
    return kError;
  for (size_t i = 3; i <= 5; ++i) {
    // The host and the three numbers are checked before anything reaches the script, and each is
    // handed over as an argument of its own.
    if (!is_decimal_in_range(words[i], 0, 65535)) return kError;
  }
  // The tool's outcome does not affect the reply: success means that the words were accepted.
  run_tool({unit_path(kToolsScript), words[1], words[2], words[3], words[4], words[5]});
  return kSuccess;
}

std::string traceroute_handler(const CommandWords& words, CfgdContext&) {
  if (words[0] != "set" || words[1] != "traceroute" || !is_host_or_address(word_at(words, 2))) return kError;
  run_tool({unit_path(kToolsScript), words[1], words[2]});
  return kSuccess;
}

std::string upgrade_stat(const CommandWords&, CfgdContext&) { return unit_name_exists(kUpgradeMarker) ? "0" : "1"; }

}  // namespace zept::cfgd
