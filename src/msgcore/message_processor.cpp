/*
 * Sorts transceiver datagrams by their first characters and supplies the processor that takes
 * them. Interface outcomes go to a status recorder the processor owns, and other kinds are written
 * to the log. In both cases the caller gets nullopt, so no broadcast job file comes back from
 * here.
 */
#include "message_processor.h"

#include <algorithm>

#include "api_status.h"
#include "system_log.h"

namespace zept::msgcore {
namespace {

// Stands in until message processing is built: interface outcomes are
// recorded, everything else is logged and ignored.
class IgnoredMessages : public MessageProcessor {
 public:
  std::optional<std::string> process_from_mlink(MlinkMessageKind kind, std::string_view text) override {
    if (kind == MlinkMessageKind::kInterfaceOutcome) {
      process_interface_outcome(*status_, text);
      return std::nullopt;
    }
    // A string_view need not end in a NUL, so the length is passed along, capped at 80 characters.
    log_printf(LOG_DEBUG, "debug: transceiver message not processed: [%.*s]",
               static_cast<int>(std::min<size_t>(text.size(), 80)), text.data());
    return std::nullopt;
  }

 private:
  std::unique_ptr<StatusRecorder> status_ = make_status_recorder();
};

}  // namespace

MlinkMessageKind classify_mlink_message(std::string_view text) {
  if (text.empty() || text.starts_with("P_JB")) return MlinkMessageKind::kNextJob;
  // Must be tested before "SMSG", which is a prefix of it and would claim these datagrams as
  // received messages.
  if (text.starts_with("SMSGapi")) return MlinkMessageKind::kInterfaceOutcome;
  if (text.starts_with("SMSG")) return MlinkMessageKind::kReceivedMessage;
  return MlinkMessageKind::kOther;
}

std::unique_ptr<MessageProcessor> make_message_processor() {
  return std::make_unique<IgnoredMessages>();
}

}  // namespace zept::msgcore
