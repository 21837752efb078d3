/*
 * Gives finished record files a numbered pending name and finds such files again. The number comes
 * from the clock, and the rename itself refuses a name that is taken. Recognising one path and
 * listing the directory share the same name test, so both accept the same names.
 */
#include "wire/outbox_pending.h"

#include <fcntl.h>
#include <stdio.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "unit_path.h"
#include "wire/spool_files.h"

namespace zept {
namespace {

// Enough for the largest 64-bit value, 18446744073709551615; the zero padding in pending_path
// makes text order equal number order.
constexpr size_t kNumberDigits = 20;
// Tries at names that turn out taken (planted there) before giving up.
constexpr int kNameAttempts = 8;

std::string_view pending_dir() {
  return kPendingOutboxRecordPrefix.substr(0, kPendingOutboxRecordPrefix.rfind('/') + 1);
}

std::string_view pending_stem() {
  return kPendingOutboxRecordPrefix.substr(kPendingOutboxRecordPrefix.rfind('/') + 1);
}

bool is_pending_name(std::string_view name) {
  return is_numbered_name(name, pending_stem(), kNumberDigits);
}

// Nanoseconds of the wall clock, never the same twice in this process, so
// that the names sort in the order the records were made.
uint64_t next_number() {
  static uint64_t last = 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t number = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
  // If the clock stands still or steps back, counting goes on from the last number: after 500, a
  // reading of 480 gives 501.
  last = std::max(number, last + 1);
  return last;
}

std::string pending_path(uint64_t number) {
  char digits[kNumberDigits + 1];
  std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(number));
  return std::string(kPendingOutboxRecordPrefix) + digits;
}

}  // namespace

std::string make_outbox_record_pending(std::string_view record_path) {
  std::string from = unit_path(record_path);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string to = pending_path(next_number());
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, unit_path(to).c_str(), RENAME_NOREPLACE) == 0)
      return to;
    // Only a taken name is worth another number; other errors would not change with the name.
    if (errno != EEXIST) return "";
  }
  return "";
}

bool is_pending_outbox_record(std::string_view path) {
  return path.starts_with(pending_dir()) && is_pending_name(path.substr(pending_dir().size()));
}

std::vector<std::string> pending_outbox_records() {
  std::vector<std::string> paths;
  for (const std::string& name : own_regular_files(pending_dir(), is_pending_name))
    paths.push_back(std::string(pending_dir()) + name);
  return paths;
}

}  // namespace zept
