#include "cgi_common_api.h"

#include <syslog.h>

#include "datagram.h"
#include "system_log.h"
#include "wire/cfgd_command.h"
#include "wire/endpoints.h"
#include "wire/gui_frame.h"
#include "wire/session_record.h"

namespace zept {

int check_userid(int id) {
  for (const SessionRecord& record : read_session_file()) {
    if (record.id == id) return 1;
  }
  return -1;
}

bool get_username_for_userid(int id, std::string& out) {
  if (id < 0) return false;
  for (const SessionRecord& record : read_session_file()) {
    if (record.id == id) {
      out = record.user;
      return true;
    }
  }
  return false;
}

bool is_gui_command(std::string_view command) {
  for (std::string_view prefix : {"get-sms", "add-sms", "del-sms", "send-sms", "edit-sms", "sms-modem-reset",
                                  "CSVFILE", "CSVEXPORT", "set-sms-http", "sms-jobs-cancel"}) {
    if (command.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

std::string replace_percent_with_space(std::string_view text, std::string_view mark) {
  if (mark.empty()) return std::string(text);
  std::string replaced;
  size_t position = 0;
  while (true) {
    size_t found = text.find(mark, position);
    replaced += text.substr(position, found == std::string_view::npos ? found : found - position);
    if (found == std::string_view::npos) return replaced;
    replaced += ' ';
    position = found + mark.size();
  }
}

namespace {

// The first two words only: commands may carry a password.
std::string command_for_log(std::string_view command) {
  size_t first = command.find(' ');
  size_t second = first == std::string_view::npos ? first : command.find(' ', first + 1);
  return printable_for_log(command.substr(0, second), 60);
}

}  // namespace

std::string cli_set_parameter(std::string_view command, int id, bool no_wait) {
  static const std::string kTimeout = "TIMEOUT";
  if (check_userid(id) == -1) return kTimeout;
  UniqueFd fd = unbound_udp();
  if (!fd) return kTimeout;
  if (is_gui_command(command)) {
    std::string text = replace_percent_with_space(command, "*^*");
    log_printf(LOG_DEBUG, "debug: cgi_common_api: cli_set_parameter: sendto msgcore size_of_buffer:[%zu]",
               text.size());
    if (!send_gui_command(fd.get(), text)) return kTimeout;
    log_printf(LOG_DEBUG, "debug: cgi_common_api: cli_set_parameter: sendto msgcore buff:[%s]",
               command_for_log(text).c_str());
    auto reply = receive_gui_reply(fd.get(), kCommandReplyWait);
    return reply ? *reply : kTimeout;
  }
  log_printf(LOG_DEBUG, "debug: cgi_common_api: cli_set_parameter: sendto cfgd buff:[%s]",
             command_for_log(command).c_str());
  if (!send_udp_loopback(fd.get(), endpoints::kCfgdPort, encode_cfgd_padded_command(command))) return kTimeout;
  if (no_wait) return "SUCCESS";
  auto reply = receive_cfgd_answer(fd.get(), kCommandReplyWait);
  return reply ? *reply : kTimeout;
}

}  // namespace zept
