// Broadcast jobs: a queued broadcast record turned into a job file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zept::msgcore {

struct BroadcastJob {
  std::string job_path;  // empty: no job was built
  uint32_t message_id = 0;
  bool has_recipients = false;
};

class BroadcastBuilder {
 public:
  virtual ~BroadcastBuilder() = default;
  // Builds the job of the broadcast record at `record_path` (a received
  // trigger when `from_sms`, else an interface broadcast) for local sending
  // (to_lb 0) or for the load balancer (to_lb 1).
  virtual BroadcastJob build_broadcast(const std::string& record_path, bool from_sms,
                                       const std::string& user, int priority, int to_lb) = 0;
  // Under load balancing a received trigger's sender gets a copy of the text,
  // sent locally as a high-priority request.
  virtual void queue_sender_copy(const std::string& record_path) = 0;
};

// The builder this build provides (until broadcasts are built: none).
std::unique_ptr<BroadcastBuilder> make_broadcast_builder();

}  // namespace zept::msgcore
