/*
 * Runs a trigger for an interface request: the path in the command is checked, the file is parsed
 * into a ProcessorRecord, and the processor's result becomes the status of the request's message
 * id. A broadcast that was built at once also goes to the transceiver through the queue. Once the
 * path is accepted, each way out removes the file; a refused path is left untouched.
 */
#include "interface_triggers.h"

#include <algorithm>

#include "api_status.h"
#include "job_queue.h"
#include "message_processor.h"
#include "request_name.h"
#include "system_log.h"
#include "temp_files.h"
#include "unit_path.h"
#include "wire/job_reference.h"
#include "wire/request_file.h"

namespace zept::msgcore {
namespace {

// The processor takes the encoding as one digit; every value from 2 on is
// UCS-2 text.
char encoding_digit(int32_t encoding) {
  // Without the clamp, 12 would give '<', which the processor reads as encoding 0 and not as
  // UCS-2.
  return static_cast<char>('0' + std::clamp<int32_t>(encoding, 0, 9));
}

}  // namespace

void api_process_trigs(const std::string& command, InterfaceTriggerServices services) {
  log_printf(LOG_DEBUG, "debug: %s: %s:(message:[%s])", __FILE_NAME__, __func__,
             printable_for_log(command).c_str());
  const bool broadcast = command.starts_with("send-sms api2 ");
  // Both command words have the same length, so one prefix size serves api2 and api3. The command
  // must be at least that long, or substr throws.
  std::string path = command.substr(std::string_view("send-sms api2 ").size());
  path = path.substr(0, path.find_first_of("\r\n"));
  if (!is_request_file_path(path)) {
    log_printf(LOG_WARNING, "interface trigger request refused: [%s] is not a temporary file",
               printable_for_log(path).c_str());
    return;
  }
  const JobNameFields name = parse_job_name(path);
  std::string bytes;
  if (!read_regular_file(unit_path(path), kRequestReadLimit, bytes, false)) {
    log_printf(LOG_WARNING, "interface trigger request %s cannot be read", path.c_str());
    remove_request_file(path);
    return;
  }
  std::optional<SendRequest> request = parse_text_request(bytes);
  if (!request) {
    log_printf(LOG_WARNING, "interface trigger request %s is malformed", path.c_str());
    services.status.set_status(name.message_id, broadcast ? kStatusBroadcastError
                                                          : kStatusInvalidActionTrigger);
    remove_request_file(path);
    return;
  }

  ProcessorRecord record;
  record.from_modem = false;
  record.modem = static_cast<uint8_t>(name.modem);
  record.encoding = encoding_digit(request->encoding);
  // getactionobject() reads this digit as the kind of trigger wanted and refuses a keyword of the
  // other kind.
  record.sender.assign(1, broadcast ? '2' : '3');
  record.text = std::move(request->text);
  record.message_id = name.message_id;
  record.user = std::move(request->user);
  ProcessorResult result = services.processor.process_received(record);

  if (!broadcast) {
    // Done means that an action was chosen, not that it changed something: deleting a contact that
    // does not exist also ends here.
    services.status.set_status(name.message_id, result.code == kActionNothing
                                                    ? kStatusInvalidActionTrigger
                                                    : kStatusDone);
  } else if (result.code != kActionBroadcast || (!result.parked && result.broadcast.job_path.empty())) {
    services.status.set_status(name.message_id, kStatusBroadcastError);
  } else if (!result.parked) {
    // A parked broadcast gets no status here; its message id went to the queue with it.
    services.status.set_status(name.message_id, kStatusInProgress);
    services.queue.send_to_transceiver(result.broadcast.modem_index,
                                       interface_job_reference(result.broadcast.job_path));
  }
  remove_request_file(path);
}

}  // namespace zept::msgcore
