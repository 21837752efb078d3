/*
 * Makes unique names under /var/tmp and reads files that others may have put in place.
 */
#include "temp_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "unique_fd.h"
#include "unit_path.h"

namespace zept::msgcore {
std::string new_temporary_name(const char* stem) {
  std::string pattern = unit_path(std::string("/var/tmp/") + stem + "XXXXXX");
  // mkstemp fills in the six X characters in the string itself and creates the file exclusively,
  // so an existing name is not reused.
  int fd = mkstemp(pattern.data());
  if (fd < 0) return "";
  close(fd);
  return unit_path_of_host(pattern);
}

std::string new_suffixed_name(const char* stem, std::string_view suffix) {
  std::string base = new_temporary_name(stem);
  if (base.empty()) return "";
  // The bare file only served to find an unused name. The suffixed file is not created here, that
  // is left to the caller.
  unlink(unit_path(base).c_str());
  return base + std::string(suffix);
}

bool read_regular_file(const std::string& host_path, size_t limit, std::string& out,
                       bool whole_only) {
  UniqueFd fd(open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return false;
  struct stat info;
  // The check is made on the open descriptor, so a file swapped in under the name afterwards is
  // not what gets read.
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (whole_only && static_cast<size_t>(info.st_size) > limit) return false;
  out.assign(limit, '\0');
  size_t got = 0;
  while (got < limit) {
    ssize_t n = ::read(fd.get(), out.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  // Cuts off the zero bytes left over when the file is shorter than the limit.
  out.resize(got);
  return true;
}

}  // namespace zept::msgcore
