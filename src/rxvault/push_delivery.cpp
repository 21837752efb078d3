#include "push_delivery.h"

#include <string>

#include "diagnostics.h"

namespace zept::rxvault {
namespace {

constexpr const char* kSource = "nonpolling_recv_api";

class QueueOnlyPushDelivery final : public PushDelivery {
 public:
  void deliver_unread() override {
    debug_log(kSource, "nonpolling_deliver_unread",
              "Deliver Unread Non-Polling Messages: kept queued, no delivery client");
  }

  void handle_pushpost_message(std::string_view text, int) override {
    debug_log(kSource, "validate_req_from_pushpost",
              "Pushpost Message ignored: " + std::string(text.substr(0, 64)));
  }

  void reset() override {}
};

}  // namespace

std::unique_ptr<PushDelivery> make_queue_only_push_delivery() {
  return std::make_unique<QueueOnlyPushDelivery>();
}

}  // namespace zept::rxvault
