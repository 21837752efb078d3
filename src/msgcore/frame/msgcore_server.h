// Everything msgcore's event loop works with: the modem switches, the job
// queue, the transceiver, the GUI command table and the parts that later
// fill in request expansion, status records and message processing.
#pragma once

#include <memory>
#include <string>

#include "api_status.h"
#include "broadcast_jobs.h"
#include "gui_commands.h"
#include "job_queue.h"
#include "message_processor.h"
#include "msgcore_paths.h"
#include "outlets.h"
#include "send_request.h"
#include "transceiver_supervisor.h"

namespace zept::msgcore {

class MsgcoreServer {
 public:
  explicit MsgcoreServer(std::unique_ptr<Outlets> outlets);

  // 1 when "status" of /var/config/mdm<modem>_initstrings is "enable".
  static bool read_modem_status(int modem);

  // The "send-sms" command: interface trigger requests, queueing while a job
  // is in progress, or conversion and expansion at once. The reply text.
  std::string send_request(std::string_view command);

  int modem_count = 1;
  // The bound sockets msgcore sends from: to txvault ("/var/run/SQL_SMSTEMP")
  // and to rxvault ("/var/run/INBOXSQL_SMSTEMP"); -1 until start-up made them.
  int outbox_sender_fd = -1;
  int inbox_sender_fd = -1;
  bool modem_enabled = false;  // modem 0
  std::unique_ptr<Outlets> outlets;
  std::unique_ptr<SendRequestExpander> requests;
  std::unique_ptr<BroadcastBuilder> broadcasts;
  std::unique_ptr<StatusRecorder> status;
  JobQueue queue;
  std::unique_ptr<MessageProcessor> messages;
  TransceiverSupervisor supervisor;
  GuiCommands commands;
};

// The commands this server runs itself: "send-sms", "CSVFILE", "CSVEXPORT",
// "DialoutRequest", "DialoutRelease" (loop commands), "sms-jobs-cancel" and
// the address book's rows (dispatcher words).
void register_core_commands(MsgcoreServer& server);
// The address book and group rows: "get-sms", "add-sms", "del-sms" and
// "edit-sms" with "phone_book", "phone_number", "groups", "group" and
// "total-entries", "save-address-book" and "sort-address-book".
void register_address_book_commands(GuiCommands& commands);

}  // namespace zept::msgcore
