// The load balancer's datagrams on UDP 20207 ("LB_UP", "LB_OK ...").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zept::msgcore {

struct LbMessage {
  bool take_job = false;     // hand the next job to the load balancer
  bool has_outcome = false;  // the outcome of the last distributed job follows
  uint32_t message_id = 0;
  bool mode_valid = false;   // the mode word is a decimal number
  int mode = 0;
  bool has_result = false;
  std::string result;
};

// Reads a datagram (at most the first six blank-separated words are used).
// Anything that is not an "LB_OK" message comes back with nothing to do.
LbMessage parse_lb_message(std::string_view text);

}  // namespace zept::msgcore
