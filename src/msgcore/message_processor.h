// Datagrams from the transceiver other than "P_JB": received messages
// ("SMSG") and interface outcomes ("SMSGapi").
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zept::msgcore {

enum class MlinkMessageKind { kNextJob, kInterfaceOutcome, kReceivedMessage, kOther };

// What a datagram from the transceiver is, by its beginning. An empty
// datagram (or a read error) asks for the next job.
MlinkMessageKind classify_mlink_message(std::string_view text);

class MessageProcessor {
 public:
  virtual ~MessageProcessor() = default;
  // Handles one datagram of the kinds other than kNextJob. Returns the job
  // file of a broadcast that was built at once (to be sent to the transceiver).
  virtual std::optional<std::string> process_from_mlink(MlinkMessageKind kind,
                                                        std::string_view text) = 0;
};

// The processor this build provides (until message processing is built: the
// datagram is logged and ignored).
std::unique_ptr<MessageProcessor> make_message_processor();

}  // namespace zept::msgcore
