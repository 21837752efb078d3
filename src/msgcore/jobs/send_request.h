// Turning a "send-sms" request file into a job for the transceiver.
//
// The job queue and the event loop drive the flow; the work on the request
// file itself (conversion to the binary form, recipient expansion, the job
// file and the outbox record) sits behind this interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "job_destination.h"
#include "outbox_handover.h"

namespace zept::msgcore {

class AddressBook;
class StatusRecorder;

// Fixed files of the expansion (unit paths).
inline constexpr const char* kRequestScratchFile = "/var/run/file_to_mlink";

// What an expansion produced.
struct ExpandResult {
  std::string job_path;            // empty: no job was made, nothing is sent
  bool invalid_recipient = false;  // a named recipient or group does not exist
};

class SendRequestExpander {
 public:
  virtual ~SendRequestExpander() = default;
  // The text request at `request_path` to the binary form, in place. False
  // when there is nothing to send (the request file is gone then).
  virtual bool convert_request(const std::string& request_path) = 0;
  // Expands the request that `command` names ("send-sms <path>" or
  // "send-sms api <path>") into a job for `destination`.
  virtual ExpandResult expand_request(const std::string& command, JobDestination destination) = 0;
  // The load balancer's outcome for the last distributed job: write the
  // distribution value into the kept-back outbox record and hand it to the
  // outbox, or delete it.
  virtual void complete_distribution(int distribution_value) = 0;
  virtual void discard_distribution() = 0;
};

// The expander over the process's address book, recording statuses in the
// status file.
std::unique_ptr<SendRequestExpander> make_send_request_expander();
// The same over a given book and recorder (both outlive the expander).
std::unique_ptr<SendRequestExpander> make_send_request_expander(const AddressBook& book,
                                                                StatusRecorder& status);

}  // namespace zept::msgcore
