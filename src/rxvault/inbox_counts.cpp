#include "inbox_counts.h"

#include <fcntl.h>
#include <unistd.h>

#include <limits>
#include <string>

#include "big_endian.h"
#include "file_write.h"
#include "unique_fd.h"
#include "unit_path.h"

namespace zept::rxvault {

bool create_inbox_counts_if_missing(int32_t count) {
  std::string bytes;
  for (int i = 0; i < kInboxCountEntries; ++i) append_be32(bytes, count);
  return create_new_file(kInboxCountsPath, bytes, 0644);
}

bool update_inbox_count(int modem_number, int64_t count) {
  if (modem_number < 1 || modem_number > kInboxCountEntries || count < 0) return false;
  if (count > std::numeric_limits<int32_t>::max()) count = std::numeric_limits<int32_t>::max();
  // Rewritten in place (the pages may read it at any moment); a link planted
  // at the name is not written through.
  UniqueFd fd(::open(unit_path(kInboxCountsPath).c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return false;
  unsigned char bytes[4];
  put_be32_signed(bytes, static_cast<int32_t>(count));
  return ::pwrite(fd.get(), bytes, sizeof bytes, (modem_number - 1) * 4) ==
         static_cast<ssize_t>(sizeof bytes);
}

}  // namespace zept::rxvault
