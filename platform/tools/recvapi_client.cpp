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

#include "datagram.h"
#include "unit_path.h"
#include "whole_number.h"
#include "wire/endpoints.h"
#include "wire/recv_api_frame.h"

using namespace zept;

namespace {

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
  RecvApiRequest fetch;
  double timeout = 5;
  bool verbose = false;
  std::string raw;
  bool have_raw = false;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--http") {
      fetch.presentation = RecvApiPresentation::xml;
    } else if (arg == "--tcp") {
      fetch.presentation = RecvApiPresentation::line;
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
    if (command == "querycount")
      fetch.kind = RecvApiRequest::Kind::querycount;
    else if (command == "recvmsg")
      fetch.kind = RecvApiRequest::Kind::recvmsg;
    else
      return usage();
    std::vector<std::string> values(argv + i, argv + argc);
    if (fetch.kind == RecvApiRequest::Kind::recvmsg && !values.empty()) {
      std::string maximum = values.front();
      values.erase(values.begin());
      if (!maximum.empty() && maximum != kRecvApiNil) {
        uint32_t count = 0;
        if (!parse_whole_number(maximum, count)) return usage();
        fetch.maximum = count;
      }
    }
    std::optional<std::string>* filter[] = {&fetch.filter.number,  &fetch.filter.date_from,
                                            &fetch.filter.date_to, &fetch.filter.time_from,
                                            &fetch.filter.time_to, &fetch.filter.text};
    if (values.size() > std::size(filter)) return usage();
    for (size_t field = 0; field < values.size(); ++field)
      if (values[field] != kRecvApiNil) *filter[field] = values[field];
    request = encode_recv_api_request(fetch);
  }

  UniqueFd socket = bind_unix_datagram(endpoints::kRecvApiReplySocket);
  if (!socket) {
    std::perror(
        ("recvapi-client: cannot bind " + unit_path(endpoints::kRecvApiReplySocket)).c_str());
    return 1;
  }
  int status = 1;
  if (!send_unix(socket.get(), endpoints::kRecvApiSocket, request)) {
    std::perror(("recvapi-client: cannot send to " + unit_path(endpoints::kRecvApiSocket)).c_str());
  } else {
    while (true) {
      Datagram header_datagram;
      std::optional<RecvApiAnswerHeader> header;
      if (wait_for(socket.get(), timeout) &&
          receive_datagram(socket.get(), 64, header_datagram) >= 0)
        header = decode_recv_api_answer_header(header_datagram.bytes);
      if (!header) {
        std::fputs("recvapi-client: no (complete) answer\n", stderr);
        break;
      }
      Datagram text;
      if (!wait_for(socket.get(), timeout) || receive_datagram(socket.get(), 65536, text) < 0) {
        std::fputs("recvapi-client: answer text missing\n", stderr);
        break;
      }
      if (verbose)
        std::fprintf(stderr, "-- answer: status %d, length %d%s\n", header->status, header->length,
                     header->status == kRecvApiAnswerLast ? " (last)" : " (more follows)");
      std::string_view shown = text.text();
      std::fwrite(shown.data(), 1, shown.size(), stdout);
      if (!shown.empty() && shown.back() != '\n') std::fputc('\n', stdout);
      if (header->status == kRecvApiAnswerLast) {
        status = 0;
        break;
      }
    }
  }
  unlink(unit_path(endpoints::kRecvApiReplySocket).c_str());
  return status;
}
