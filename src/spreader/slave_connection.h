// One request to a slave over TCP and its answer, every wait bounded: the
// connect (10 unit seconds; a slave that never accepts would otherwise hold
// every job of the master), the send and the answer (30 unit seconds).
#pragma once

#include <string>

#include "slave_answer.h"

namespace zept::spreader {

struct ExchangeLimits {
  double connect_seconds = 10;
  double send_seconds = 10;
  double answer_seconds = 30;
};

// What came of a request, with the codes the dispatch counts by.
enum SendCode : int {
  kNoAnswer = 0,         // nothing within the answer wait: taken as accepted
  kLinkFailed = -1,      // connect, send or receive failed
  kErrorAnswer = -2,     // an "Err" answer, or one that gives no load
  kLoginRefused = -3,    // "Err: 601"
};

struct SlaveExchange {
  int code = kLinkFailed;  // above 0: a good answer's length
  SlaveAnswer answer;      // when an answer came
  std::string text;        // the answer as received
};

// Sends one request line to ip:port and reads the answer (up to its line
// end, the peer's close, or the answer limit). Traces the request, the
// answer and any failure.
SlaveExchange send_tcp_msg(const std::string& ip, int port, const std::string& request,
                           const ExchangeLimits& limits = {});

}  // namespace zept::spreader
