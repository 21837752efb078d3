/*
 * Wraps the plain file calls so that callers pass unit paths and get an empty optional or false on
 * failure.
 */
#include "unit_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "unique_fd.h"
#include "unit_path.h"

namespace zept::msgcore {

std::optional<std::string> read_unit_file(std::string_view path) {
  UniqueFd fd(::open(unit_path(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      // A signal that interrupts the read is no error; the same read is tried again.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  return content;
}

std::optional<std::string> read_first_line(std::string_view path, size_t max_length) {
  auto content = read_unit_file(path);
  if (!content) return std::nullopt;
  // Without a newline find() gives npos and the whole content is the line. An empty file gives an
  // empty string, not an empty optional.
  std::string line = content->substr(0, content->find('\n'));
  if (line.size() > max_length) line.resize(max_length);
  return line;
}

bool unit_file_exists(std::string_view path) {
  struct stat info;
  // stat follows links, so a dangling link counts as missing, and a directory counts as present.
  return ::stat(unit_path(path).c_str(), &info) == 0;
}

bool remove_unit_file(std::string_view path) {
  return ::unlink(unit_path(path).c_str()) == 0 || errno == ENOENT;
}

bool rename_unit_file(std::string_view from, std::string_view to) {
  // An existing target is replaced in one step.
  return ::rename(unit_path(from).c_str(), unit_path(to).c_str()) == 0;
}

}  // namespace zept::msgcore
