#include "startup_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "wire/mlink_pid_record.h"
#include "msgcore_paths.h"
#include "unit_path.h"

namespace zept::msgcore {
namespace {

// Room for the records of eight modems and more.
constexpr size_t kMlinkPidFileSize = 152;

bool write_bytes(const char* path, const std::string& bytes, int extra_flags) {
  int fd = open(unit_path(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | extra_flags, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return ok;
}

// Creates a file of `size` zero bytes only when it is missing.
void create_zeroed_if_missing(const char* path, size_t size) {
  write_bytes(path, std::string(size, '\0'), O_EXCL);
}

}  // namespace

bool write_wireless_modems(int modem_count) {
  unlink(unit_path(kWirelessModemsFile).c_str());
  std::string text;
  if (modem_count == 1) {
    text = std::string(kFirstModemDevice) + "\n";
  } else {
    for (int modem = 0; modem < modem_count; ++modem)
      text += "/dev/ttyMU1" + std::string(1, static_cast<char>('a' + modem)) + "\n";
  }
  return write_bytes(kWirelessModemsFile, text, O_TRUNC);
}

bool create_mlink_pid_file() {
  return write_bytes(kMlinkPidFile, std::string(kMlinkPidFileSize, '\0'), O_TRUNC);
}

void prepare_startup_files() {
  // The address book's archive, directory and marker are the next step's
  // (load_address_book_at_startup), which keeps an archive tar cannot unpack.
  mkdir(unit_path("/var/Jobs").c_str(), 0755);
  create_zeroed_if_missing(kSmsStatsFile, 24);
  create_zeroed_if_missing(kTriggerStatsFile, 8);
}

}  // namespace zept::msgcore
