// The load balancer's words to msgcore (UDP 127.0.0.1:20207, text without
// NUL) and msgcore's answers (UDP 127.0.0.1:20208).
//
//   "LB_UP"                                  the balancer runs (nothing to do)
//   "LB_OK" or "LB_OK request"               hand over the next job
//   "LB_OK request <id> <mode> [<result>]"   the outcome of job <id>, then the next job
//   "LB_OK reply <id> <mode> [<result>]"     the outcome of job <id> only
//
// The outcome (mode and result words): -1 "ERROR" no slave took the job;
// 0 "<IPv4>:<slave>:<id at the slave>" one slave took it with one message id;
// 1 "<slave>" one slave took it with several ids (listed in
// /var/run/slavemsgidinfo_file); 2 several slaves shared it (ids in that file).
//
// msgcore answers a request with a job reference (job_reference.h: the path,
// or the path and "api" with NUL for an interface job) or "NOJOBS" with NUL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wire/job_reference.h"

namespace zept {

inline constexpr std::string_view kLbUp = "LB_UP";
inline constexpr std::string_view kLbOk = "LB_OK";
inline constexpr std::string_view kLbNoJobs = "NOJOBS";

enum LbOutcomeMode : int {
  kLbNoSlave = -1,
  kLbOneSlaveOneId = 0,
  kLbOneSlaveIdsInFile = 1,
  kLbSeveralSlaves = 2,
};

// The outcome of the last distributed job.
struct LbOutcome {
  uint32_t message_id = 0;
  int mode = kLbNoSlave;
  std::optional<std::string> result;  // the word after the mode
};

// What a datagram on 20207 asks for.
struct LbMessage {
  bool take_job = false;  // hand the next job to the balancer
  // Present when the id and the mode are decimal numbers.
  std::optional<LbOutcome> outcome;
};

// The balancer's side.
std::string encode_lb_up();
// "LB_OK", or with an outcome "LB_OK request ..." (the next job is wanted)
// or "LB_OK reply ..." (it is not).
std::string encode_lb_ok(const std::optional<LbOutcome>& outcome, bool take_job = true);
// The result word of mode 0.
std::string encode_lb_slave_result(std::string_view address, int slave_number,
                                   uint32_t slave_message_id);

// msgcore's side. Only the first six blank-separated words count; a datagram
// that is not an "LB_OK" message asks for nothing.
LbMessage decode_lb_message(std::string_view text);

// The pieces of a mode-0 result word; none unless it is an address, ":",
// a slave number, ":" and a message id (both decimal numbers).
struct LbSlaveResult {
  std::string address;
  int slave_number = 0;
  uint32_t slave_message_id = 0;
};
std::optional<LbSlaveResult> decode_lb_slave_result(std::string_view result);

// msgcore's answer when the queue holds no job.
std::string encode_lb_no_jobs();

// The balancer reads an answer: none for "NOJOBS", else the job it names.
std::optional<JobReference> decode_lb_answer(std::string_view answer);

}  // namespace zept
