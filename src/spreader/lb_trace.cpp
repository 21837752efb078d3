/*
 * Writes the traffic with slaves to syslog under facility local0. trace() builds a heading from
 * the direction and address, cuts the text into pieces of at most kTracePiece characters, and logs
 * each under that same heading.
 */
#include "lb_trace.h"

#include <syslog.h>

#include "slave_request.h"
#include "system_log.h"
#include "time_scale.h"

namespace zept::spreader {

std::string trace_direction_text(TraceDirection direction, std::string_view ip) {
  std::string address(ip);
  switch (direction) {
    case TraceDirection::to_slave: return std::string(kProductName) + " to Slave(" + address + ")";
    case TraceDirection::from_slave: return "Slave(" + address + ") to " + std::string(kProductName);
    case TraceDirection::error: return "ERROR(" + address + ")";
  }
  return "";
}

std::vector<std::string> trace_entries(std::string_view direction_text, std::string_view text) {
  std::vector<std::string> entries;
  std::string head = "lblog: " + std::string(direction_text) + ": \n";
  // The body runs once even for empty text, which gives a single entry holding only the heading.
  do {
    std::string_view piece = text.substr(0, kTracePiece);
    entries.push_back(head + std::string(piece));
    text.remove_prefix(piece.size());
  } while (!text.empty());
  return entries;
}

void trace(TraceDirection direction, std::string_view ip, std::string_view text) {
  std::vector<std::string> entries = trace_entries(trace_direction_text(direction, ip), text);
  for (const std::string& entry : entries) log_text(LOG_LOCAL0 | LOG_INFO, entry);
  // Only text that needed several entries is followed by a pause.
  if (entries.size() > 1) scaled_sleep(1);
}

// The whole line is masked before it is cut, so the pieces are taken from the masked text.
void trace_request(std::string_view ip, std::string_view request_line) {
  trace(TraceDirection::to_slave, ip, masked_request(request_line));
}

}  // namespace zept::spreader
