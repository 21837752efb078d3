/*
 * Each helper resolves its path with unit_path, does one whole operation on the file and leaves no
 * descriptor open. Failures come back as an empty optional or false, without a log line. A file
 * can be written in two ways: swapped in by rename, or truncated and filled in place.
 */
#include "address_book_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "fd_io.h"
#include "unit_path.h"

namespace zept::msgcore {

std::optional<std::string> read_unit_file(std::string_view path) {
  int fd = ::open(unit_path(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

std::optional<std::string> read_first_line(std::string_view path, size_t max_length) {
  auto content = read_unit_file(path);
  if (!content) return std::nullopt;
  // Without a newline find gives npos, so the whole content is the line.
  std::string line = content->substr(0, content->find('\n'));
  if (line.size() > max_length) line.resize(max_length);
  return line;
}

bool replace_unit_file(std::string_view path, std::string_view content) {
  std::string target = unit_path(path);
  // It sits beside the target because rename cannot cross file systems; mkostemp writes the real
  // name over the X's.
  std::string temporary = target + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write_all(fd, content);
  // mkostemp creates the file with mode 0600, which would shut other users out after the rename.
  ok = (::fchmod(fd, 0644) == 0) && ok;
  // close stands left of && so that it runs even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

bool write_unit_file(std::string_view path, std::string_view content) {
  int fd = ::open(unit_path(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write_all(fd, content);
  return (::close(fd) == 0) && ok;
}

bool unit_file_exists(std::string_view path) {
  struct stat info;
  return ::stat(unit_path(path).c_str(), &info) == 0;
}

bool remove_unit_file(std::string_view path) {
  return ::unlink(unit_path(path).c_str()) == 0 || errno == ENOENT;
}

bool rename_unit_file(std::string_view from, std::string_view to) {
  return ::rename(unit_path(from).c_str(), unit_path(to).c_str()) == 0;
}

}  // namespace zept::msgcore
