/*
 * Keeps event counts in files, so each call reads the stored number, adds one and writes it back.
 * The two trigger totals share one eight-byte file that is replaced whole, while a refusal counter
 * is changed in place among its neighbours. Failures return nothing to the caller.
 */
#include "trigger_counters.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "big_endian.h"
#include "file_write.h"
#include "msgcore_paths.h"
#include "trigger_actions.h"
#include "unique_fd.h"
#include "unit_path.h"

namespace zept::msgcore {
namespace {

constexpr size_t kTriggerStatsSize = 8;

bool counts_as_action(int code) {
  return (code >= kActionDeleteEntry && code <= kActionAddPreconf) || code == kActionDeleteNumber ||
         code == kActionDeleteName;
}

}  // namespace

void count_trigger(int action_code) {
  size_t offset;
  if (action_code == kActionBroadcast)
    offset = 0;
  else if (counts_as_action(action_code))
    offset = 4;
  else
    return;
  const std::string path = unit_path(kTriggerStatsFile);
  unsigned char stats[kTriggerStatsSize] = {};
  {
    UniqueFd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // An unreadable file starts again from zero.
    if (!in.valid() || read(in.get(), stats, sizeof stats) != static_cast<ssize_t>(sizeof stats))
      std::fill(std::begin(stats), std::end(stats), 0);
  }
  // The other half goes back as it was read: code 3 has offset 4, so bytes 0 to 3 keep the
  // broadcast count.
  put_be32(stats + offset, get_be32(stats + offset) + 1);
  // The pages read the counters at any moment: replaced whole.
  if (!replace_file_whole(kTriggerStatsFile, std::string_view(reinterpret_cast<char*>(stats), sizeof stats)))
    std::fprintf(stderr, "cannot rewrite %s\n", path.c_str());
}

void count_refusal(size_t offset) {
  std::fprintf(stderr, "1 - %d\n", static_cast<int>(offset));
  UniqueFd file(open(unit_path(kSmsStatsFile).c_str(), O_RDWR | O_CLOEXEC));
  if (!file.valid()) return;
  unsigned char counter[4] = {};
  // A file that ends before offset + 4 gives a short read and is left as it is, so the write below
  // replaces four existing bytes and does not lengthen the file.
  if (pread(file.get(), counter, sizeof counter, static_cast<off_t>(offset)) != 4) return;
  uint32_t value = get_be32(counter) + 1;
  std::fprintf(stderr, "2 - %d\n", static_cast<int>(value));
  put_be32(counter, value);
  std::fprintf(stderr, "3 - %d\n", static_cast<int>(value));
  bool written = pwrite(file.get(), counter, sizeof counter, static_cast<off_t>(offset)) == 4;
  std::fprintf(stderr, "4 - %d\n", written ? 1 : 0);
}

}  // namespace zept::msgcore
