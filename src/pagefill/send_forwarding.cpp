/*
 * Builds one "send-sms" command from the page arguments and returns msgcore's reply, refusing a
 * missing path, a session id that is not a number or an overlong command before anything is sent.
 */
#include "send_forwarding.h"

#include <syslog.h>

#include "cgi_common_api.h"
#include "system_log.h"
#include "whole_number.h"

namespace zept::pagefill {

std::string forward_send_request(const std::vector<std::string>& arguments, int current_user_id) {
  if (arguments.empty()) return "ERROR";
  int id = current_user_id;
  if (arguments.size() > 1) {
    auto given = parse_whole_number<int>(arguments[1]);
    if (!given) {
      log_printf(LOG_WARNING, "/sendmsg: session id \"%s\" is not a number",
                 printable_for_log(arguments[1], 20).c_str());
      return "TIMEOUT";
    }
    id = *given;
  }
  std::string command = "send-sms " + arguments[0];
  // The limit includes the nine characters of "send-sms ", which leaves 1014 for the path.
  if (command.size() > 1023) return "ERROR";
  return cli_set_parameter(command, id);
}

}  // namespace zept::pagefill
