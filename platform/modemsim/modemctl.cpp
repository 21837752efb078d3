// modemctl: sends one command to modemsim's control socket and prints the
// reply. Exit status 0 for OK, 1 for ERROR, 2 when the socket cannot be used.
//   modemctl [--control SOCKET] COMMAND [ARGS...]
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "unit_path.h"

int main(int argc, char** argv) {
  std::string path = zept::unit_path("/var/run/modemsim.ctl");
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--control") {
    path = argv[2];
    first = 3;
  }
  if (first >= argc) {
    fprintf(stderr, "usage: modemctl [--control SOCKET] COMMAND [ARGS...]   (modemctl help)\n");
    return 2;
  }
  std::string command;
  for (int i = first; i < argc; ++i) {
    if (i > first) command += ' ';
    command += argv[i];
  }
  command += '\n';
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    fprintf(stderr, "modemctl: socket path too long\n");
    return 2;
  }
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    fprintf(stderr, "modemctl: cannot connect to %s: %s\n", path.c_str(), strerror(errno));
    return 2;
  }
  if (send(fd, command.data(), command.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(command.size())) {
    fprintf(stderr, "modemctl: send failed: %s\n", strerror(errno));
    return 2;
  }
  std::string reply;
  size_t line_start = 0;
  char buffer[4096];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    reply.append(buffer, static_cast<size_t>(n));
    // The reply ends with its first line that begins with OK or ERROR.
    size_t end;
    while ((end = reply.find('\n', line_start)) != std::string::npos) {
      std::string line = reply.substr(line_start, end - line_start);
      line_start = end + 1;
      if (line.rfind("OK", 0) == 0 || line.rfind("ERROR", 0) == 0) {
        fwrite(reply.data(), 1, line_start, stdout);
        close(fd);
        return line[0] == 'O' ? 0 : 1;
      }
    }
  }
  fwrite(reply.data(), 1, reply.size(), stdout);
  fprintf(stderr, "modemctl: connection closed before the reply ended\n");
  close(fd);
  return 2;
}
