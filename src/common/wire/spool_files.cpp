/*
 * Lists the regular files in a directory that belong to the effective user and pass the caller's
 * filter, and tests names made of a prefix and digits. A directory that cannot be opened gives an
 * empty list, the same as one with no match.
 */
#include "wire/spool_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "unique_fd.h"
#include "unit_path.h"

namespace zept {

std::vector<std::string> own_regular_files(std::string_view dir,
                                           const std::function<bool(std::string_view)>& wanted) {
  std::vector<std::string> names;
  UniqueFd dir_fd(::open(unit_path(dir).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir_fd) return names;
  DIR* listing = ::fdopendir(dir_fd.get());
  if (!listing) return names;
  // The stream now owns the descriptor and closedir will close it, so the wrapper must let go.
  // Releasing it before fdopendir succeeded would leak it on failure.
  int fd = dir_fd.release();
  while (dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    struct stat info;
    // A file another user put there is none of ours.
    if (!wanted(name) || ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    names.emplace_back(name);
  }
  ::closedir(listing);
  // readdir promises no order. For names with the same prefix and digit count, this byte order is
  // also numeric order.
  std::sort(names.begin(), names.end());
  return names;
}

bool is_numbered_name(std::string_view name, std::string_view prefix, size_t digits) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  return name.size() == digits &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace zept
