// recvapi-client: fetches received messages from a running unit through its
// polling receive interface, as an application's gateway would.
//
//   recvapi-client [--http|--tcp] [--timeout S] [-v] querycount [NUMBER DFROM DTO TFROM TTO TEXT]
//   recvapi-client [--http|--tcp] [--timeout S] [-v] recvmsg [MAX [NUMBER DFROM DTO TFROM TTO
//   TEXT]] recvapi-client [--timeout S] [-v] --raw REQUEST
//
// Missing or empty fields are sent as "Nil" (no condition). Each answer's
// text goes to standard output; -v tells each answer's status on standard
// error. Under ZEPT_ROOT the unit's paths are taken inside that root.
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "big_endian.h"
#include "datagram.h"
#include "unit_path.h"

using namespace zept;

namespace {

constexpr const char* kRequestPath = "/var/run/SQL_RECVAPI";
constexpr const char* kReplyPath = "/var/run/SQL_RECVAPI_TEMP";
constexpr int kLastAnswer = 3;

int usage() {
  std::fputs(
      "usage: recvapi-client [--http|--tcp] [--timeout SECONDS] [-v] querycount "
      "[NUMBER DATE_FROM DATE_TO TIME_FROM TIME_TO TEXT]\n"
      "       recvapi-client [--http|--tcp] [--timeout SECONDS] [-v] recvmsg "
      "[MAX [NUMBER DATE_FROM DATE_TO TIME_FROM TIME_TO TEXT]]\n"
      "       recvapi-client [--timeout SECONDS] [-v] --raw REQUEST\n"
      "Dates are yy/mm/dd, times hh:mm:ss; a missing or empty field is Nil.\n",
      stderr);
  return 2;
}

// A wait on the client's own clock: the tool is used by people, not scaled.
bool wait_for(int fd, double seconds) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  timeval timeout{static_cast<time_t>(seconds),
                  static_cast<suseconds_t>((seconds - static_cast<long>(seconds)) * 1e6)};
  return select(fd + 1, &readable, nullptr, nullptr, &timeout) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string prefix;
  double timeout = 5;
  bool verbose = false;
  std::string raw;
  bool have_raw = false;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--http") {
      prefix = "http^|^";
    } else if (arg == "--tcp") {
      prefix = "tcp^|^";
    } else if (arg == "-v") {
      verbose = true;
    } else if (arg == "--timeout" && i + 1 < argc) {
      timeout = std::atof(argv[++i]);
    } else if (arg == "--raw" && i + 1 < argc) {
      raw = argv[++i];
      have_raw = true;
    } else if (arg == "-h" || arg == "--help") {
      return usage();
    } else {
      break;
    }
  }

  std::string request;
  if (have_raw) {
    if (i != argc) return usage();
    request = raw;
  } else {
    if (i >= argc) return usage();
    std::string command = argv[i++];
    size_t fields;
    if (command == "querycount")
      fields = 6;
    else if (command == "recvmsg")
      fields = 7;
    else
      return usage();
    std::vector<std::string> values(argv + i, argv + argc);
    if (values.size() > fields) return usage();
    values.resize(fields);
    request = prefix + command;
    for (const std::string& value : values) request += "^|^" + (value.empty() ? "Nil" : value);
  }

  UniqueFd socket = bind_unix_datagram(kReplyPath);
  if (!socket) {
    std::perror(("recvapi-client: cannot bind " + unit_path(kReplyPath)).c_str());
    return 1;
  }
  int status = 1;
  if (!send_unix(socket.get(), kRequestPath, request)) {
    std::perror(("recvapi-client: cannot send to " + unit_path(kRequestPath)).c_str());
  } else {
    while (true) {
      Datagram header;
      int32_t answer_status = 0;
      int32_t length = 0;
      if (!wait_for(socket.get(), timeout) || receive_datagram(socket.get(), 64, header) < 0 ||
          !decode_int_pair(header.bytes, answer_status, length)) {
        std::fputs("recvapi-client: no (complete) answer\n", stderr);
        break;
      }
      Datagram text;
      if (!wait_for(socket.get(), timeout) || receive_datagram(socket.get(), 65536, text) < 0) {
        std::fputs("recvapi-client: answer text missing\n", stderr);
        break;
      }
      if (verbose)
        std::fprintf(stderr, "-- answer: status %d, length %d%s\n", answer_status, length,
                     answer_status == kLastAnswer ? " (last)" : " (more follows)");
      std::string_view shown = text.text();
      std::fwrite(shown.data(), 1, shown.size(), stdout);
      if (!shown.empty() && shown.back() != '\n') std::fputc('\n', stdout);
      if (answer_status == kLastAnswer) {
        status = 0;
        break;
      }
    }
  }
  unlink(unit_path(kReplyPath).c_str());
  return status;
}
