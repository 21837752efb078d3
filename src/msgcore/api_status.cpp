#include "api_status.h"

#include "system_log.h"

namespace zept::msgcore {
namespace {

// Stands in until the status file is built: the change is logged.
class LoggedStatus : public StatusRecorder {
 public:
  int set_status(uint32_t message_id, int code, const SlaveOutcome*) override {
    log_printf(LOG_DEBUG, "debug: status of message %u: %d", message_id, code);
    return 0;
  }
};

}  // namespace

std::unique_ptr<StatusRecorder> make_status_recorder() { return std::make_unique<LoggedStatus>(); }

}  // namespace zept::msgcore
