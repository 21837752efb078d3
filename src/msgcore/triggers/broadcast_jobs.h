// Broadcast jobs: a broadcast trigger's message for the members of its
// groups (and first for the SMS sender), written as a job file for the
// transceiver with its outbox record; the text record that keeps a
// broadcast waiting in the job queue; and the copy for the sender when the
// load balancer sends the broadcast elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "job_destination.h"

namespace zept::msgcore {

class AddressBook;

// What the message processor leaves for a broadcast trigger.
struct BroadcastAction {
  uint32_t message_id = 0;  // 0 for a received SMS, the request's id otherwise
  uint8_t modem = 0;
  int32_t encoding = 0;     // the trigger's
  int32_t priority = 2;     // the trigger's
  std::string text;         // the trigger's message
  std::string sender;       // "0" for interface requests
  std::string groups;       // "name]|[name]|["
};

struct BroadcastJob {
  std::string job_path;  // empty: no job was built
  uint32_t message_id = 0;
  int modem_index = 0;  // the modem the broadcast goes out on (0-based)
  bool has_recipients = false;
};

// The queued form: "%d)|(%d)|(%d)|(%d)|(%s)|(%s)|(%s" with message id,
// modem, encoding, text length, sender, text and group list.
std::string encode_broadcast_record(const BroadcastAction& action);
// None when a number is missing or the text length does not fit. The
// priority is not part of the record.
std::optional<BroadcastAction> parse_broadcast_record(std::string_view record);

inline constexpr const char* kPendingBroadcastStem = "/var/run/pending_jobs";

class BroadcastBuilder {
 public:
  virtual ~BroadcastBuilder() = default;
  // Builds the job for `destination` (sent here, a received SMS's sender is
  // the first recipient). No recipients: no job, no record.
  virtual BroadcastJob build_broadcast(const BroadcastAction& action, const std::string& user,
                                       JobDestination destination) = 0;
  // The same for a broadcast record taken from the queue (the file at
  // `record_path`).
  virtual BroadcastJob build_queued_broadcast(const std::string& record_path, bool from_sms,
                                              const std::string& user, int priority,
                                              JobDestination destination) = 0;
  // Writes the record of a broadcast that must wait for the job in
  // progress; its path, or "" when it cannot be written.
  virtual std::string write_pending_record(const BroadcastAction& action) = 0;
  // Under load balancing a received trigger's sender gets a copy of the
  // text, sent locally as a high-priority request: writes that request file
  // (text form) and returns its path, or "" when there is none to write.
  virtual std::string write_sender_copy(const std::string& record_path) = 0;
};

// The builder over the server's address book.
std::unique_ptr<BroadcastBuilder> make_broadcast_builder();
std::unique_ptr<BroadcastBuilder> make_broadcast_builder(const AddressBook& book);

}  // namespace zept::msgcore
