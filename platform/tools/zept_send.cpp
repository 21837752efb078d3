// zept-send: send a message by hand through a running unit.
//
// Writes a request file as the web form handler does (under /var/tmp of the
// unit root, ZEPT_ROOT), sends "send-sms <path>" (or "send-sms api <path>")
// to msgcore's GUI port and prints the reply.
//
//   zept-send --to +447700900001[,+447700900002] --text "hello"
//             [--name NAME]... [--pair NUMBER:NAME]... [--group GROUP]...
//             [--user admin] [--enc 0] [--modem 0] [--priority 2]
//             [--api MESSAGE_ID]
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "datagram.h"
#include "unit_path.h"
#include "wire/endpoints.h"
#include "wire/gui_frame.h"
#include "wire/request_file.h"

using namespace zept;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: zept-send --to NUMBER[,NUMBER...] --text TEXT [--name NAME]...\n"
               "                 [--pair NUMBER:NAME]... [--group GROUP]... [--user USER]\n"
               "                 [--enc N] [--modem N] [--priority 1-3] [--api MESSAGE_ID]\n"
               "  --to __ALL__ sends to every contact, --group __GALL__ to every group member.\n");
  return 2;
}

// The separator goes between items and not before the first, so callers can append without
// checking whether the list is empty.
void append_item(std::string& list, std::string_view item) {
  if (!list.empty()) list += kRequestItemSeparator;
  list += item;
}

// Accepts a number only if it fills the whole argument and lies within both bounds: an empty text
// and "12x" fail. On failure the output keeps its earlier value.
bool parse_int(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!*text || *end || value < low || value > high) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  SendRequest request;
  request.user = "admin";
  long modem = 0, priority = 2, message_id = 0, encoding = 0;
  bool interface_job = false, have_text = false;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") return usage();
    // Apart from help, each option takes a value, so the last argument cannot be an option by
    // itself.
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    if (option == "--to") {
      std::string_view list(value);
      while (!list.empty()) {
        size_t comma = list.find(',');
        // Empty pieces are skipped, so "A,,B," adds just A and B. Without a comma left, the piece
        // is the whole rest of the list.
        if (!list.substr(0, comma).empty()) append_item(request.numbers, list.substr(0, comma));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
      }
    } else if (option == "--text") {
      request.text = value;
      have_text = true;
    } else if (option == "--name") {
      // The list holds number and name in turn. A name given alone gets "0" in the number's place,
      // which keeps the pairs in step: "--pair 12:Bob --name Ann" gives 12, Bob, 0, Ann.
      append_item(request.names, "0");
      request.names += kRequestItemSeparator;
      request.names += value;
    } else if (option == "--pair") {
      std::string_view pair(value);
      size_t colon = pair.find(':');
      // The number before the colon is required. Splitting at the first colon leaves later ones in
      // the name.
      if (colon == std::string_view::npos || colon == 0) return usage();
      append_item(request.names, pair.substr(0, colon));
      request.names += kRequestItemSeparator;
      request.names += pair.substr(colon + 1);
    } else if (option == "--group") {
      append_item(request.groups, value);
    } else if (option == "--user") {
      request.user = value;
    } else if (option == "--enc") {
      if (!parse_int(value, 0, 6, encoding)) return usage();
    } else if (option == "--modem") {
      if (!parse_int(value, 0, 7, modem)) return usage();
    } else if (option == "--priority") {
      if (!parse_int(value, 1, 3, priority)) return usage();
    } else if (option == "--api") {
      // Starts at 1, so the 0 in a request file's name is left for jobs sent without --api.
      if (!parse_int(value, 1, 4294967295L, message_id)) return usage();
      interface_job = true;
    } else {
      return usage();
    }
  }
  // An empty text is allowed if --text was given, but at least one kind of recipient is needed.
  if (!have_text || (request.numbers.empty() && request.names.empty() && request.groups.empty()))
    return usage();
  request.encoding = static_cast<int32_t>(encoding);

  // The name ends in message id, modem and priority.
  char suffix[64];
  // With the default values this gives "-0-0-2".
  std::snprintf(suffix, sizeof suffix, "-%ld-%ld-%ld", message_id, modem, priority);
  std::string pattern = unit_path("/var/tmp/sendXXXXXX") + suffix;
  // The X's must stand directly before the suffix, whose length tells mkstemps where to find them.
  // It writes the chosen name into the string, which from then on is the file's real host path.
  int fd = mkstemps(pattern.data(), static_cast<int>(std::strlen(suffix)));
  if (fd < 0) {
    std::fprintf(stderr, "zept-send: cannot create a request file under %s: %s\n",
                 unit_path("/var/tmp").c_str(), std::strerror(errno));
    return 1;
  }
  std::string bytes = encode_text_request(request);
  // A short write counts as a failure too, so msgcore is not pointed at a cut-off request.
  bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  if (!written) {
    std::fprintf(stderr, "zept-send: cannot write %s\n", pattern.c_str());
    unlink(pattern.c_str());
    return 1;
  }
  // msgcore is given the path as the unit sees it; the host path is kept for deleting the file.
  const std::string path = unit_path_of_host(pattern);
  const std::string command = std::string("send-sms ") + (interface_job ? "api " : "") + path;

  UniqueFd socket = unbound_udp();
  if (!socket.valid() || !send_gui_command(socket.get(), command)) {
    std::fprintf(stderr, "zept-send: cannot send to msgcore on UDP 127.0.0.1:%u\n", endpoints::kGuiPort);
    unlink(pattern.c_str());
    return 1;
  }
  std::printf("request %s\n", path.c_str());
  std::optional<std::string> reply = receive_gui_reply(socket.get(), 10.0);
  // The file is left in place here, because the command was sent and msgcore may already be
  // working on it.
  if (!reply) {
    std::fprintf(stderr, "zept-send: no reply from msgcore\n");
    return 1;
  }
  std::string_view text = *reply;
  if (text.empty())
    std::printf("reply: (empty: the job was handed to the transceiver)\n");
  else
    std::printf("reply: %.*s\n", static_cast<int>(text.size()), text.data());
  // An empty reply counts as success; only a text beginning with "ERROR" changes the exit status.
  return text.starts_with("ERROR") ? 1 : 0;
}
