/*
 * Builds the server's parts and fills its command table. The handlers hold a reference to one
 * server object: "send-sms" goes through send_request, which hands on trigger requests, queues
 * behind a running job or converts and expands at once, while the dial-out words go to the
 * supervisor. The queue and the message processor share one broadcast builder and one status
 * recorder, so the server must stay in place while its commands can run.
 */
#include "msgcore_server.h"

#include <cstdio>

#include "address_book_commands.h"
#include "cli_common_api.h"
#include "csv.h"
#include "gui_fields.h"
#include "interface_triggers.h"
#include "modem_commands.h"
#include "request_name.h"
#include "system_log.h"
#include "trigger_tables.h"
#include "unit_path.h"

namespace zept::msgcore {

// Members are built in the order the class declares them: the queue takes references to the four
// parts before it and the processor takes one to the queue, so moving a declaration could hand out
// a part not yet made. The supervisor keeps a reference to modem_enabled, not its value at this
// moment.
MsgcoreServer::MsgcoreServer(std::unique_ptr<Outlets> outlets_in)
    : outlets(std::move(outlets_in)),
      requests(make_send_request_expander()),
      broadcasts(make_broadcast_builder()),
      status(make_status_recorder()),
      queue(QueueServices{*outlets, *requests, *broadcasts, *status}),
      messages(make_message_processor(ProcessorServices{queue, *broadcasts, *status})),
      supervisor(modem_enabled) {}

bool MsgcoreServer::read_modem_status(int modem) {
  char path[64];
  std::snprintf(path, sizeof path, kModemInitStrings, modem);
  std::string value;
  return cli_get_key_value(path, "status", value) == 1 && value == "enable";
}

std::string MsgcoreServer::send_request(std::string_view command_view) {
  std::string command(command_view);
  if (command.starts_with("send-sms api2 ") || command.starts_with("send-sms api3 ")) {
    // Trigger requests leave before the job check, so they are neither queued nor checked as a
    // request file here.
    api_process_trigs(command, InterfaceTriggerServices{*messages, queue, *status});
    return "OK";
  }
  if (queue.job_in_progress()) return queue.queue_request(command);
  RequestCommand request = parse_request_command(command);
  // The path comes from the command text, so it is checked before the conversion gets to work on
  // that file.
  if (!is_request_file_path(request.path)) {
    log_printf(LOG_WARNING, "send request refused: [%s] is not a temporary file",
               request.path.c_str());
    return "ERROR:Invalid request file";
  }
  // A request that cannot be converted is not expanded, and the reply is empty in both cases.
  if (requests->convert_request(request.path)) queue.expand_and_send(command);
  return "";
}

void register_core_commands(MsgcoreServer& server) {
  server.commands.add_prefix("send-sms", [&server](std::string_view command) {
    return server.send_request(command);
  });
  server.commands.add_prefix("DialoutRequest", [&server](std::string_view command) {
    server.supervisor.dialout_request(command);
    return std::string();
  });
  server.commands.add_prefix("DialoutRelease", [&server](std::string_view command) {
    server.supervisor.dialout_release(command);
    return std::string();
  });
  server.commands.add_word("sms-jobs-cancel", [&server](std::string_view command) {
    // For "sms-jobs-cancel 7" the blank is at 15 and "7" is passed on. Without a blank, npos + 1
    // wraps to 0 and the whole command is passed.
    return server.queue.cancel_jobs(command.substr(command.find(' ') + 1));
  });
  server.commands.add_prefix("CSVFILE", handle_csv_import_command);
  server.commands.add_prefix("CSVEXPORT", handle_csv_export_command);
  register_address_book_commands(server.commands);
  register_modem_commands(server);
}

void register_address_book_commands(GuiCommands& commands) {
  // The pages read a listing from the response file: a "get-sms" that wrote
  // none leaves it empty, so a failed listing never shows the previous one.
  commands.before_word("get-sms", begin_response);
  commands.after_word("get-sms", end_response);
  for (const AddressBookCommand& row : address_book_commands())
    commands.add_row(std::string(row.word), std::string(row.sub_word), row.handler);
  // Contacts and groups, else the trigger tables' counts.
  commands.add_row("get-sms", "total-entries", [](std::string_view fields) {
    // An empty optional means the address book did not answer for these fields, and only then are
    // the trigger tables asked.
    if (std::optional<std::string> total = get_total_entries(fields)) return *total;
    return get_trigger_total_entries(fields).value_or("ERROR");
  });
  register_trigger_commands(commands);
}

}  // namespace zept::msgcore
