// msgcore-cmd: one GUI command to a running unit's msgcore, as the web pages
// send them (a length datagram, then the command, on 127.0.0.1:20205); the
// reply is printed. With --show, a reply naming a file of the unit (a
// listing in /var/run/RESPONSE_FILE, a trigger table) is followed by that
// file's content.
//
//   msgcore-cmd 'get-sms total-entries phone_book^|^'
//   msgcore-cmd --show 'get-sms trigger sms^|^'
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "datagram.h"
#include "unique_fd.h"
#include "unit_path.h"
#include "wire/gui_frame.h"

using namespace zept;

int main(int argc, char** argv) {
  bool show = false;
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--show") {
    show = true;
    first = 2;
  }
  if (argc != first + 1) {
    std::fprintf(stderr, "usage: msgcore-cmd [--show] '<command>'\n");
    return 2;
  }
  const std::string command = argv[first];
  UniqueFd fd = unbound_udp();
  if (!fd || !send_gui_command(fd.get(), command)) {
    std::perror("msgcore-cmd: send");
    return 1;
  }
  std::optional<std::string> reply = receive_gui_reply(fd.get(), 30);
  if (!reply) {
    std::fprintf(stderr, "msgcore-cmd: no reply from msgcore\n");
    return 1;
  }
  const std::string& text = *reply;
  std::cout << text << "\n";
  if (show && is_plain_absolute_path(text)) {
    std::ifstream file(unit_path(text), std::ios::binary);
    if (file) std::cout << std::string(std::istreambuf_iterator<char>(file), {});
  }
  return 0;
}
