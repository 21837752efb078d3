// What a transceiver sends to msgcore on "/var/run/UNIXSOCKET" besides the
// received-message record (received_message.h). mlink writes them, msgcore
// reads them; both go as text without NUL:
//
//   "P_JB"                       the job is done: the next one, please
//   "SMSGapi <id> <status>"      the outcome of interface message <id>
//                                (unsigned decimal; status decimal, -1: none)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zept {

inline constexpr std::string_view kNextJobRequest = "P_JB";
inline constexpr std::string_view kInterfaceOutcomeTag = "SMSGapi";

std::string next_job_request();
std::string interface_outcome_report(uint32_t message_id, int status);

// What a datagram on the socket is, by its first characters. An empty one
// (or a failed read) asks for the next job too.
enum class TransceiverReportKind { next_job, interface_outcome, received_message, other };
TransceiverReportKind classify_transceiver_report(std::string_view text);

struct InterfaceOutcome {
  uint32_t message_id = 0;
  int status = -1;
};

// The two numbers after the first "api " of a text: the whole report, or its
// part from "api" on. Each word may carry blanks and tabs around it and a
// line end after it; none when either is no number.
std::optional<InterfaceOutcome> decode_interface_outcome(std::string_view text);

}  // namespace zept
