/*
 * Writes the next-job and outcome reports, sorts an incoming text by its opening characters, and
 * reads the two numbers out of an outcome. Sorting checks only the start, so a text classed as
 * interface_outcome can still decode to none.
 */
#include "wire/transceiver_report.h"

#include "whole_number.h"
#include "wire/received_message.h"

namespace zept {
namespace {

// The blank belongs to the marker, so what follows it starts at the message id.
constexpr std::string_view kOutcomeMarker = "api ";

std::string_view trimmed(std::string_view word) {
  while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
  while (!word.empty() && (word.back() == ' ' || word.back() == '\t' || word.back() == '\r' || word.back() == '\n'))
    word.remove_suffix(1);
  return word;
}

}  // namespace

std::string next_job_request() { return std::string(kNextJobRequest); }

std::string interface_outcome_report(uint32_t message_id, int status) {
  return std::string(kInterfaceOutcomeTag) + " " + std::to_string(message_id) + " " + std::to_string(status);
}

TransceiverReportKind classify_transceiver_report(std::string_view text) {
  // An empty text starts with no tag, so it needs its own test to count as a request for the next
  // job.
  if (text.empty() || text.starts_with(kNextJobRequest)) return TransceiverReportKind::next_job;
  if (text.starts_with(kInterfaceOutcomeTag)) return TransceiverReportKind::interface_outcome;
  if (text.starts_with(kReceivedMessageTag)) return TransceiverReportKind::received_message;
  return TransceiverReportKind::other;
}

std::optional<InterfaceOutcome> decode_interface_outcome(std::string_view text) {
  size_t marker = text.find(kOutcomeMarker);
  if (marker == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(marker + kOutcomeMarker.size());
  rest = rest.substr(0, rest.find('\0'));
  // For "SMSGapi 17 -1", `rest` is "17 -1" and `blank` is 2, which gives id "17" and status "-1".
  // Words after the status are dropped.
  size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  std::string_view status = rest.substr(blank + 1);
  status = status.substr(0, status.find(' '));
  InterfaceOutcome outcome;
  // The id may already be stored when the status fails to parse; returning none discards the
  // half-filled outcome.
  if (!parse_whole_number(trimmed(rest.substr(0, blank)), outcome.message_id) ||
      !parse_whole_number(trimmed(status), outcome.status))
    return std::nullopt;
  return outcome;
}

}  // namespace zept
