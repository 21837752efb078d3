/*
 * Keeps received records as numbered files in one directory: a writer class adds them, and free
 * functions list, read and remove them. A record gets its final name only after its part file was
 * written, by a rename that refuses to replace another file. The writer scans the directory once,
 * at its first successful start, to settle leftovers and find the next number; from then on the
 * counter lives in memory.
 */
#include "wire/inbox_spool.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "file_write.h"
#include "unique_fd.h"
#include "unit_path.h"
#include "whole_number.h"
#include "wire/inbox_handover.h"
#include "wire/spool_files.h"

namespace zept {
namespace {

constexpr size_t kNumberDigits = 16;
constexpr std::string_view kPartPrefix = "part-";
// Tries at names that turn out taken before a write is given up.
constexpr int kNameAttempts = 8;

bool is_record_name(std::string_view name) { return is_numbered_name(name, "", kNumberDigits); }

bool is_part_name(std::string_view name) { return is_numbered_name(name, kPartPrefix, kNumberDigits); }

bool is_spool_name(std::string_view name) { return is_record_name(name) || is_part_name(name); }

// Zero padding makes text order equal number order: 42 becomes 0000000000000042. The width in the
// format must match kNumberDigits, which sizes the buffer and decides which names are recognised.
std::string record_name(uint64_t number) {
  char name[kNumberDigits + 1];
  std::snprintf(name, sizeof name, "%016llu", static_cast<unsigned long long>(number));
  return name;
}

std::string spool_path(std::string_view name) {
  return unit_path(std::string(kInboxSpoolDir) + "/" + std::string(name));
}

// The spool directory itself, never through a link.
UniqueFd open_spool() {
  return UniqueFd(::open(unit_path(kInboxSpoolDir).c_str(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

uint64_t number_of(std::string_view name) {
  if (is_part_name(name)) name.remove_prefix(kPartPrefix.size());
  return parse_whole_number<uint64_t>(name).value_or(0);
}

// With RENAME_NOREPLACE a taken target fails with EEXIST, where a plain rename would silently
// replace a spooled record.
bool move_without_replacing(std::string_view from, std::string_view to) {
  return ::renameat2(AT_FDCWD, spool_path(from).c_str(), AT_FDCWD, spool_path(to).c_str(),
                     RENAME_NOREPLACE) == 0;
}

}  // namespace

bool InboxSpoolWriter::start() {
  // msgcore may run before rxvault ever made the inbox directory.
  ::mkdir(unit_path("/var/Inbox").c_str(), 0755);
  ::mkdir(unit_path(kInboxSpoolDir).c_str(), 0700);
  // The mkdir results are ignored because the directories usually exist; whether the spool opens
  // is what counts.
  if (!open_spool()) return false;
  uint64_t highest = 0;
  for (const std::string& name : own_regular_files(kInboxSpoolDir, is_spool_name)) {
    // Part files count too: with record 7 and part 9 on disk the next number is 10. An empty
    // directory gives 1.
    highest = std::max(highest, number_of(name));
    if (!is_part_name(name)) continue;
    // Left by a crash between writing and renaming: a whole record still
    // goes to the inbox, anything else is dropped.
    std::string bytes;
    if (read_inbox_spool_record(name, bytes) && decode_inbox_record(bytes) &&
        move_without_replacing(name, name.substr(kPartPrefix.size())))
      continue;
    remove_inbox_spool_record(name);
  }
  next_number_ = highest + 1;
  started_ = true;
  return true;
}

SpoolResult InboxSpoolWriter::add(std::string_view record_datagram) {
  if (!started_ && !start()) return SpoolResult::failed;
  // Records and part files both count towards the limit. The directory is listed anew for each
  // add, since the reader removes files in the meantime.
  if (own_regular_files(kInboxSpoolDir, is_spool_name).size() >= max_files_)
    return SpoolResult::full;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // The number advances with each attempt, so a taken name is passed over and not tried again.
    std::string name = record_name(next_number_++);
    std::string part = std::string(kPartPrefix) + name;
    if (!create_new_file(std::string(kInboxSpoolDir) + "/" + part, record_datagram, 0600)) {
      if (errno == EEXIST) continue;
      return SpoolResult::failed;
    }
    if (move_without_replacing(part, name)) return SpoolResult::spooled;
    // Saved before the removal, whose own system calls may change errno.
    int error = errno;
    remove_inbox_spool_record(part);
    if (error != EEXIST) return SpoolResult::failed;
  }
  return SpoolResult::failed;
}

std::vector<std::string> inbox_spool_names() {
  return own_regular_files(kInboxSpoolDir, is_record_name);
}

bool read_inbox_spool_record(std::string_view name, std::string& bytes) {
  UniqueFd dir = open_spool();
  if (!dir) return false;
  // O_NONBLOCK keeps a FIFO with a record's name from blocking the open before the type check
  // below refuses it.
  UniqueFd fd(::openat(dir.get(), std::string(name).c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // One byte more than a record datagram may hold tells a longer file.
  bytes.assign(kInboxRecordMaxBytes + 1, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return got <= kInboxRecordMaxBytes;
}

void remove_inbox_spool_record(std::string_view name) {
  UniqueFd dir = open_spool();
  if (dir) ::unlinkat(dir.get(), std::string(name).c_str(), 0);
}

}  // namespace zept
