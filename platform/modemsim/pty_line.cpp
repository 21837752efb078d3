/*
 * Sets up a raw pseudo-terminal and publishes its terminal side through a symbolic link. open()
 * configures both descriptors first and makes the link last, so a client that follows it finds a
 * line already in raw mode. link_path_ is set only once the link exists; the destructor relies on
 * that, and on terminal_name_, to decide whether there is a link to remove.
 */
#include "pty_line.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace modemsim {

PtyLine::~PtyLine() {
  if (!link_path_.empty()) {
    // Remove only our own link: the unit may have been given another since.
    char target[256] = {};
    ssize_t n = readlink(link_path_.c_str(), target, sizeof target - 1);
    if (n > 0 && terminal_name_ == std::string(target, static_cast<size_t>(n))) unlink(link_path_.c_str());
  }
}

bool PtyLine::open(const std::string& link_path, std::string* error) {
  auto fail = [error](const std::string& what) {
    *error = what + ": " + strerror(errno);
    return false;
  };
  master_.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master_) return fail("posix_openpt");
  if (grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0) return fail("grantpt/unlockpt");
  char name[128];
  if (ptsname_r(master_.get(), name, sizeof name) != 0) return fail("ptsname");
  terminal_name_ = name;
  terminal_.reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!terminal_) return fail(std::string("open ") + name);
  termios settings{};
  if (tcgetattr(terminal_.get(), &settings) != 0) return fail("tcgetattr");
  cfmakeraw(&settings);
  cfsetispeed(&settings, B115200);
  cfsetospeed(&settings, B115200);
  settings.c_cflag |= CLOCAL | CREAD;
  if (tcsetattr(terminal_.get(), TCSANOW, &settings) != 0) return fail("tcsetattr");
  int flags = fcntl(master_.get(), F_GETFL);
  // The flags read above are kept, since F_SETFL replaces the whole set of status flags.
  if (flags < 0 || fcntl(master_.get(), F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl");

  struct stat existing {};
  if (lstat(link_path.c_str(), &existing) == 0) {
    if (!S_ISLNK(existing.st_mode)) {
      // lstat has just succeeded, so errno holds no reason of its own, and fail() appends one to
      // the message.
      errno = EEXIST;
      return fail(link_path + " exists and is not a link");
    }
    if (unlink(link_path.c_str()) != 0) return fail("unlink " + link_path);
  }
  if (symlink(name, link_path.c_str()) != 0) return fail("symlink " + link_path);
  link_path_ = link_path;
  return true;
}

}  // namespace modemsim
