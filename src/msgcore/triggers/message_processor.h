// Datagrams from the transceiver other than "P_JB": received messages
// ("SMSG") and interface outcomes ("SMSGapi"), and the message processor
// that decides whether a text is a trigger, whether its sender may use it,
// and runs its action. Interface trigger requests use the same processor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "broadcast_jobs.h"
#include "trigger_actions.h"
#include "wire/transceiver_report.h"

namespace zept::msgcore {

class JobQueue;
class StatusRecorder;

inline constexpr size_t kSenderLength = 50;
inline constexpr size_t kProcessedTextLength = 281;

// The processor's input: a received message, or an interface request (sender
// "2": run a broadcast trigger, "3": run an action trigger).
struct ProcessorRecord {
  bool from_modem = false;
  uint8_t modem = 0;
  char encoding = '0';
  std::string sender;
  std::string text;
  uint32_t message_id = 0;  // interface requests
  std::string user = "admin";
};

struct ProcessorResult {
  int code = kActionNothing;
  BroadcastJob broadcast;  // code 0, built at once
  bool parked = false;     // code 0 while a job was in progress: queued
};

// The sender value rule: a sender whose leading number is 3 or less (the
// interface codes, an empty or alphanumeric sender) gets '0' as its first
// character.
std::string changed_sender(std::string_view sender);

class MessageProcessor {
 public:
  virtual ~MessageProcessor() = default;
  // Handles one datagram of the kinds other than next_job
  // (classify_transceiver_report). Returns the job of a broadcast that was
  // built at once (to be sent to the transceiver).
  virtual std::optional<BroadcastJob> process_from_mlink(TransceiverReportKind kind,
                                                         std::string_view text) = 0;
  // The processor and the action of one record (process_received).
  virtual ProcessorResult process_received(const ProcessorRecord& record) = 0;
};

struct ProcessorServices {
  JobQueue& queue;
  BroadcastBuilder& broadcasts;
  StatusRecorder& status;
};

std::unique_ptr<MessageProcessor> make_message_processor(ProcessorServices services);

}  // namespace zept::msgcore
