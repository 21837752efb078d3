#include "inbox_counts.h"

#include <fcntl.h>
#include <unistd.h>

#include <limits>

#include "big_endian.h"
#include "unique_fd.h"
#include "unit_path.h"

namespace zept::rxvault {

bool create_inbox_counts_if_missing(int32_t count) {
  std::string path = unit_path(kInboxCountsPath);
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd) return false;
  unsigned char bytes[kInboxCountEntries * 4];
  for (int i = 0; i < kInboxCountEntries; ++i) put_be32_signed(bytes + 4 * i, count);
  return ::write(fd.get(), bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
}

bool update_inbox_count(int modem_number, int64_t count) {
  if (modem_number < 1 || modem_number > kInboxCountEntries || count < 0) return false;
  if (count > std::numeric_limits<int32_t>::max()) count = std::numeric_limits<int32_t>::max();
  std::string path = unit_path(kInboxCountsPath);
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return false;
  unsigned char bytes[4];
  put_be32_signed(bytes, static_cast<int32_t>(count));
  return ::pwrite(fd.get(), bytes, sizeof bytes, (modem_number - 1) * 4) ==
         static_cast<ssize_t>(sizeof bytes);
}

}  // namespace zept::rxvault
