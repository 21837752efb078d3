/*
 * Runs the trigger named by a command whose request waits in a temporary file. The file's name
 * gives the message id and modem, its content the user, encoding and text, and together they go to
 * the message processor as a record that did not come from a modem. The processor's result decides
 * the status set for that id and, for a broadcast, whether a job reference goes to the transceiver
 * at once. Once the path has been accepted, every way out removes the request file.
 */
#include "interface_triggers.h"

#include <unistd.h>

#include <charconv>

#include "api_status.h"
#include "job_queue.h"
#include "wire/job_reference.h"
#include "message_processor.h"
#include "outlets.h"
#include "wire/request_file.h"
#include "request_name.h"
#include "system_log.h"
#include "temp_files.h"
#include "unit_path.h"

namespace zept::msgcore {
namespace {

constexpr size_t kRequestUserLength = 51;

struct TriggerRequest {
  std::string user;
  char encoding = '0';
  std::string text;
};

// User, encoding and text of a text-form request. The text is cut by its
// stated length when that fits (so ")|(" inside it survives), else it ends
// at the next field end.
std::optional<TriggerRequest> read_trigger_request(std::string_view bytes) {
  // The third field is the stated length and the text follows it: "ops)|(0)|(5)|(hello)|(" gives
  // user "ops", encoding '0', length 5 and text "hello".
  std::string_view fields[3];
  for (std::string_view& field : fields) {
    size_t end = bytes.find(kRequestFieldEnd);
    if (end == std::string_view::npos) return std::nullopt;
    field = bytes.substr(0, end);
    bytes.remove_prefix(end + kRequestFieldEnd.size());
  }
  TriggerRequest request;
  request.user = std::string(fields[0].substr(0, kRequestUserLength));
  request.encoding = fields[1].empty() ? '0' : fields[1][0];
  size_t length = 0;
  auto [end, error] = std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), length);
  // The length counts only if the whole field is a number, stays within the remaining bytes
  // (substr would throw beyond them) and lands exactly on a field end. With "a)|(b)|(" remaining,
  // 5 gives "a)|(b", while 9 exceeds the 8 bytes and the text falls back to "a".
  bool length_fits = error == std::errc() && end == fields[2].data() + fields[2].size() &&
                     length <= bytes.size() &&
                     bytes.substr(length, kRequestFieldEnd.size()) == kRequestFieldEnd;
  request.text = std::string(length_fits ? bytes.substr(0, length)
                                         : bytes.substr(0, bytes.find(kRequestFieldEnd)));
  return request;
}

}  // namespace

void api_process_trigs(const std::string& command, InterfaceTriggerServices services) {
  log_printf(LOG_DEBUG, "debug: %s: %s:(message:[%s])", __FILE_NAME__, __func__,
             printable_for_log(command).c_str());
  const bool broadcast = command.starts_with("send-sms api2 ");
  // The path is cut at the same offset for both kinds of trigger, so the other command's prefix
  // must also be 14 characters long.
  std::string path = command.substr(std::string_view("send-sms api2 ").size());
  path = path.substr(0, path.find_first_of("\r\n"));
  if (!is_request_file_path(path)) {
    log_printf(LOG_WARNING, "interface trigger request refused: [%s] is not a temporary file",
               printable_for_log(path).c_str());
    return;
  }
  const RequestNameFields name = parse_request_name(path);
  std::string bytes;
  if (!read_regular_file(unit_path(path), kRequestReadLimit, bytes, false)) {
    log_printf(LOG_WARNING, "interface trigger request %s cannot be read", path.c_str());
    remove_request_file(path);
    return;
  }
  std::optional<TriggerRequest> request = read_trigger_request(bytes);
  if (!request) {
    log_printf(LOG_WARNING, "interface trigger request %s is malformed", path.c_str());
    // The id comes from the file name, so even a request with unreadable content gets its status.
    services.status.set_status(name.message_id, broadcast ? kStatusBroadcastError
                                                          : kStatusInvalidActionTrigger);
    remove_request_file(path);
    return;
  }

  ProcessorRecord record;
  record.from_modem = false;
  record.modem = static_cast<uint8_t>(name.modem);
  record.encoding = request->encoding;
  record.sender.assign(1, broadcast ? '2' : '3');
  record.text = std::move(request->text);
  record.message_id = name.message_id;
  record.user = std::move(request->user);
  ProcessorResult result = services.processor.process_received(record);

  if (!broadcast) {
    services.status.set_status(name.message_id, result.code == kActionNothing
                                                    ? kStatusInvalidActionTrigger
                                                    : kStatusDone);
  } else if (result.code != kActionBroadcast || (!result.parked && result.broadcast.job_path.empty())) {
    services.status.set_status(name.message_id, kStatusBroadcastError);
  } else if (!result.parked) {
    // A parked broadcast reaches neither this branch nor the error above, so no status is set for
    // it here.
    services.status.set_status(name.message_id, kStatusInProgress);
    const int modem_number = name.modem >= 0 && name.modem < kMaxModems ? name.modem + 1 : 1;
    if (services.outlets.to_mlink(modem_number, interface_job_reference(result.broadcast.job_path))) {
      // The queue is told only after the datagram has gone out; a failed send leaves its state
      // unchanged.
      services.queue.set_job_in_progress(true);
      services.queue.note_job_to_mlink();
    } else {
      log_printf(LOG_WARNING, "broadcast job %s not handed to the transceiver",
                 result.broadcast.job_path.c_str());
    }
  }
  remove_request_file(path);
}

}  // namespace zept::msgcore
