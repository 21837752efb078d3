// The datagrams that hand a job file to a transceiver (its command port) or
// to the load balancer (127.0.0.1:20208), and the fields job and request
// file names carry. Job file paths are unit paths.
//
//   job                      the path, 100 bytes NUL-padded
//   interface job            "api " and the path, with its NUL
//   queued broadcast         "ISABROADCASTTRIGGER <modem> <path>", 120 bytes NUL-padded
//   queued interface bcast   "api " and the path, 120 bytes NUL-padded
//   to the load balancer     a job reference, or the path and "api" with NUL for an
//                            interface job
//
// Names: "<stem>-<message id>-<modem>-<priority>" for interface requests and
// jobs, "<stem>-<modem>-<priority>" for the others (their message id is 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zept {

inline constexpr size_t kJobReferenceSize = 100;
inline constexpr size_t kQueuedBroadcastReferenceSize = 120;
inline constexpr std::string_view kInterfaceJobPrefix = "api ";
inline constexpr std::string_view kQueuedBroadcastTag = "ISABROADCASTTRIGGER";
inline constexpr std::string_view kDistributedInterfaceSuffix = "api";

std::string job_reference(std::string_view job_path);
std::string interface_job_reference(std::string_view job_path);
std::string queued_broadcast_reference(int modem, std::string_view job_path);
std::string queued_interface_broadcast_reference(std::string_view job_path);
std::string distributed_interface_reference(std::string_view job_path);

// A reference as the transceiver reads it (the text up to its NUL).
struct JobReference {
  std::string path;
  bool interface_job = false;
  bool queued_broadcast = false;
  int broadcast_modem = 0;  // the modem word of a queued broadcast
};
// None for a queued broadcast without its modem word and path.
std::optional<JobReference> decode_job_reference(std::string_view text);

// A reference as the load balancer reads it: the path, and whether it
// names an interface job.
JobReference decode_distributed_reference(std::string_view text);

struct JobNameFields {
  uint32_t message_id = 0;
  int modem = 0;
  int priority = 2;
};
// The "-"-separated pieces 2, 3 and 4 of a name. A missing or non-numeric
// piece keeps its default (0, 0, 2); a priority outside 1 to 3 becomes 2.
JobNameFields parse_job_name(std::string_view path);
// The suffix of a new name; without a message id for jobs that are not
// interface jobs.
std::string job_name_suffix(std::optional<uint32_t> message_id, int modem, int priority);

}  // namespace zept
