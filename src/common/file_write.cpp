#include "file_write.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "fd_io.h"
#include "unit_path.h"

namespace zept {
namespace {

// Writes and closes `fd`; on failure the file at `host_path` is removed and
// errno holds the first error.
bool write_and_close(int fd, const std::string& host_path, std::string_view bytes) {
  bool ok = write_all(fd, bytes);
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(host_path.c_str());
    errno = error;
  }
  return ok;
}

}  // namespace

bool replace_file_whole(std::string_view path, std::string_view bytes, mode_t new_file_mode) {
  std::string target = unit_path(path);
  struct stat info {};
  mode_t mode = ::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? (info.st_mode & 07777)
                                                                              : new_file_mode;
  // Beside the target, so that the rename never crosses file systems.
  std::string temporary = target + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  if (::fchmod(fd, mode) != 0) {
    int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = error;
    return false;
  }
  if (!write_and_close(fd, temporary, bytes)) return false;
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return false;
  }
  return true;
}

bool create_new_file(std::string_view path, std::string_view bytes, mode_t mode) {
  std::string host = unit_path(path);
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  return write_and_close(fd, host, bytes);
}

bool recreate_file(std::string_view path, std::string_view bytes, mode_t mode) {
  if (::unlink(unit_path(path).c_str()) != 0 && errno != ENOENT) return false;
  return create_new_file(path, bytes, mode);
}

std::string create_file_under_new_name(std::string_view name_template, std::string_view bytes,
                                       mode_t mode) {
  // mkostemp only finds a name nobody holds; the file is then made afresh
  // without following whatever may have been put there meanwhile.
  std::string host = unit_path(name_template);
  int fd = ::mkostemp(host.data(), O_CLOEXEC);
  if (fd < 0) return "";
  ::close(fd);
  std::string path = unit_path_of_host(host);
  return recreate_file(path, bytes, mode) ? path : "";
}

}  // namespace zept
