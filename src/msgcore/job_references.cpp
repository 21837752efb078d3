/*
 * Builds the byte strings that name a job file to its receiver, either padded with NULs to a fixed
 * size or ended by a single NUL.
 */
#include "job_references.h"

#include "datagram.h"

namespace zept::msgcore {

std::string job_reference(std::string_view job_path) { return nul_padded(job_path, kJobReferenceSize); }

std::string interface_job_reference(std::string_view job_path) {
  return with_nul("api " + std::string(job_path));
}

std::string queued_broadcast_reference(int modem, std::string_view job_path) {
  std::string text = "ISABROADCASTTRIGGER " + std::to_string(modem) + " " + std::string(job_path);
  return nul_padded(text, kQueuedBroadcastReferenceSize);
}

std::string queued_interface_broadcast_reference(std::string_view job_path) {
  return nul_padded("api " + std::string(job_path), kQueuedBroadcastReferenceSize);
}

// Here the mark follows the path without a blank: "/var/tmp/j1" becomes "/var/tmp/j1api".
std::string distributed_interface_reference(std::string_view job_path) {
  return with_nul(std::string(job_path) + "api");
}

}  // namespace zept::msgcore
