#include "broadcast_jobs.h"

#include "system_log.h"

namespace zept::msgcore {
namespace {

// Stands in until broadcast jobs are built: a broadcast finds no recipients.
class NoBroadcasts : public BroadcastBuilder {
 public:
  BroadcastJob build_broadcast(const std::string& record_path, bool, const std::string&, int,
                               int) override {
    log_printf(LOG_INFO, "broadcast not built: %s", record_path.c_str());
    return {};
  }
  void queue_sender_copy(const std::string&) override {}
};

}  // namespace

std::unique_ptr<BroadcastBuilder> make_broadcast_builder() { return std::make_unique<NoBroadcasts>(); }

}  // namespace zept::msgcore
