#include "startup_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "file_write.h"
#include "msgcore_paths.h"
#include "system_log.h"
#include "unit_path.h"
#include "wire/mlink_pid_record.h"

namespace zept::msgcore {
namespace {

// Room for the records of eight modems and more.
constexpr size_t kMlinkPidFileSize = 152;

// Creates a file of `size` zero bytes only when it is missing. Anything but
// a file at its name (a link somebody planted) is no such file: it is made
// afresh.
void create_zeroed_if_missing(const char* path, size_t size) {
  struct stat info;
  if (lstat(unit_path(path).c_str(), &info) == 0 && S_ISREG(info.st_mode)) return;
  if (!recreate_file(path, std::string(size, '\0'), 0644))
    log_printf(LOG_WARNING, "cannot create %s: %s", path, std::strerror(errno));
}

}  // namespace

bool write_wireless_modems(int modem_count) {
  std::string text;
  if (modem_count == 1) {
    text = std::string(kFirstModemDevice) + "\n";
  } else {
    for (int modem = 0; modem < modem_count; ++modem)
      text += "/dev/ttyMU1" + std::string(1, static_cast<char>('a' + modem)) + "\n";
  }
  return recreate_file(kWirelessModemsFile, text, 0644);
}

bool create_mlink_pid_file() {
  return recreate_file(kMlinkPidFile, std::string(kMlinkPidFileSize, '\0'), 0644);
}

void prepare_startup_files() {
  // The address book's archive, directory and marker are the next step's
  // (load_address_book_at_startup), which keeps an archive tar cannot unpack.
  mkdir(unit_path("/var/Jobs").c_str(), 0755);
  create_zeroed_if_missing(kSmsStatsFile, 24);
  create_zeroed_if_missing(kTriggerStatsFile, 8);
}

}  // namespace zept::msgcore
