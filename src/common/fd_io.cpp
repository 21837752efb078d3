/*
 * Repeats write, pwrite or pread until the whole buffer has moved, since one call may handle only
 * part of it.
 */
#include "fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace zept {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      // The interrupted call moved nothing, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool write_all_at(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
    // Offset and view advance together: after 3 of 10 bytes at offset 100, the remaining 7 go to
    // 103.
    offset += written;
  }
  return true;
}

std::optional<std::string> read_exact_at(int fd, size_t size, off_t offset) {
  std::string bytes(size, '\0');
  size_t got = 0;
  while (got < size) {
    ssize_t done = ::pread(fd, bytes.data() + got, size - got, offset + static_cast<off_t>(got));
    if (done < 0 && errno == EINTR) continue;
    // Zero means end of file, which sets no errno, so errno explains only a real read error.
    if (done <= 0) return std::nullopt;
    got += static_cast<size_t>(done);
  }
  return bytes;
}

}  // namespace zept
