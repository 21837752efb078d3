// cfgd-cmd: commands to a running unit's cfgd (UDP 127.0.0.1:32000), as the
// web pages send them; each answer is printed on a line of its own. With
// --file, every line of the file is sent in turn (replaying a saved
// /var/config/buildrun into a unit, say); lines that are empty or begin with
// "#" are skipped, and the exit status is 1 when an answer is not SUCCESS.
//
//   cfgd-cmd 'get sntp status'
//   cfgd-cmd 'set sntp status enable'
//   cfgd-cmd --file saved-buildrun
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "datagram.h"
#include "unique_fd.h"
#include "wire/cfgd_command.h"

using namespace zept;

namespace {

std::optional<std::string> ask(int fd, const std::string& command) {
  if (!send_cfgd_command(fd, command)) {
    std::fprintf(stderr, "cfgd-cmd: cannot send (over 1023 characters?): %s\n", command.c_str());
    return std::nullopt;
  }
  auto answer = receive_cfgd_answer(fd, 30);
  if (!answer) std::fprintf(stderr, "cfgd-cmd: no answer from cfgd\n");
  return answer;
}

}  // namespace

int main(int argc, char** argv) {
  bool from_file = argc == 3 && std::string(argv[1]) == "--file";
  if (argc != 2 && !from_file) {
    std::fprintf(stderr, "usage: cfgd-cmd '<command>' | cfgd-cmd --file FILE\n");
    return 2;
  }
  UniqueFd fd = unbound_udp();
  if (!fd) {
    std::perror("cfgd-cmd: socket");
    return 1;
  }
  if (!from_file) {
    auto answer = ask(fd.get(), argv[1]);
    if (!answer) return 1;
    std::cout << *answer << "\n";
    return 0;
  }
  std::ifstream file(argv[2]);
  if (!file) {
    std::perror(argv[2]);
    return 1;
  }
  int status = 0;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto answer = ask(fd.get(), line);
    if (!answer) return 1;
    std::cout << line << " -> " << *answer << "\n";
    if (*answer != "SUCCESS" && *answer != "success") status = 1;
  }
  return status;
}
