/*
 * Builds and parses the short texts that point to a job file, and the number fields in job names.
 * A transceiver's reference shows its kind by how it begins, a load balancer's by how it ends, so
 * each has its own decoder. Both decoders cut at the first NUL, which also drops the padding of
 * the fixed-size forms.
 */
#include "wire/job_reference.h"

#include <vector>

#include "datagram.h"
#include "whole_number.h"

namespace zept {

std::string job_reference(std::string_view job_path) { return nul_padded(job_path, kJobReferenceSize); }

std::string interface_job_reference(std::string_view job_path) {
  return with_nul(std::string(kInterfaceJobPrefix) + std::string(job_path));
}

std::string queued_broadcast_reference(int modem, std::string_view job_path) {
  std::string text =
      std::string(kQueuedBroadcastTag) + " " + std::to_string(modem) + " " + std::string(job_path);
  return nul_padded(text, kQueuedBroadcastReferenceSize);
}

std::string queued_interface_broadcast_reference(std::string_view job_path) {
  return nul_padded(std::string(kInterfaceJobPrefix) + std::string(job_path), kQueuedBroadcastReferenceSize);
}

std::string distributed_interface_reference(std::string_view job_path) {
  return with_nul(std::string(job_path) + std::string(kDistributedInterfaceSuffix));
}

std::optional<JobReference> decode_job_reference(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  JobReference reference;
  // Plain and queued interface references share this prefix, so queued_broadcast stays false for
  // both.
  if (text.starts_with(kInterfaceJobPrefix)) {
    reference.interface_job = true;
    reference.path = text.substr(kInterfaceJobPrefix.size());
    return reference;
  }
  if (text.starts_with(kQueuedBroadcastTag)) {
    std::string_view rest = text.substr(kQueuedBroadcastTag.size());
    if (!rest.starts_with(' ')) return std::nullopt;
    rest.remove_prefix(1);
    // "ISABROADCASTTRIGGER 3 /a/b" gives modem 3 and path "/a/b". The path is everything after the
    // second blank, further blanks included.
    size_t blank = rest.find(' ');
    if (blank == std::string_view::npos || !parse_whole_number(rest.substr(0, blank), reference.broadcast_modem))
      return std::nullopt;
    reference.queued_broadcast = true;
    reference.path = rest.substr(blank + 1);
    return reference;
  }
  reference.path = text;
  return reference;
}

JobReference decode_distributed_reference(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  JobReference reference;
  if (text.ends_with(kDistributedInterfaceSuffix)) {
    reference.interface_job = true;
    text.remove_suffix(kDistributedInterfaceSuffix.size());
  }
  reference.path = text;
  return reference;
}

// The whole path is split, so dashes in a directory or stem count as well. For "x-17-2-1" the
// pieces are x, 17, 2 and 1: message id 17, modem 2, priority 1.
JobNameFields parse_job_name(std::string_view path) {
  std::vector<std::string_view> pieces;
  for (size_t start = 0;;) {
    size_t dash = path.find('-', start);
    pieces.push_back(path.substr(start, dash == std::string_view::npos ? dash : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  JobNameFields fields;
  if (pieces.size() > 1) parse_whole_number(pieces[1], fields.message_id);
  if (pieces.size() > 2) parse_whole_number(pieces[2], fields.modem);
  // Parsed into a local first, so that an out-of-range priority such as 7 never reaches the
  // result, which keeps its 2.
  int priority = 2;
  if (pieces.size() > 3 && parse_whole_number(pieces[3], priority) && priority >= 1 && priority <= 3)
    fields.priority = priority;
  return fields;
}

// Message id 17, modem 2 and priority 1 give "-17-2-1"; without an id the suffix is "-2-1".
std::string job_name_suffix(std::optional<uint32_t> message_id, int modem, int priority) {
  std::string suffix;
  if (message_id) suffix = "-" + std::to_string(*message_id);
  return suffix + "-" + std::to_string(modem) + "-" + std::to_string(priority);
}

}  // namespace zept
