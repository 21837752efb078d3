// The datagrams that hand a job file to the transceiver or to the load
// balancer (job file paths are unit paths).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zept::msgcore {

inline constexpr size_t kJobReferenceSize = 100;
inline constexpr size_t kQueuedBroadcastReferenceSize = 120;

// A web-form job or a broadcast started at once: the path, 100 bytes NUL-padded.
std::string job_reference(std::string_view job_path);
// An interface job: "api " and the path, with its NUL.
std::string interface_job_reference(std::string_view job_path);
// A broadcast trigger taken from the queue: "ISABROADCASTTRIGGER %d %s", 120 bytes.
std::string queued_broadcast_reference(int modem, std::string_view job_path);
// An interface broadcast taken from the queue: "api " and the path, 120 bytes.
std::string queued_interface_broadcast_reference(std::string_view job_path);
// To the load balancer, an interface job: the path and "api", with NUL.
std::string distributed_interface_reference(std::string_view job_path);

}  // namespace zept::msgcore
