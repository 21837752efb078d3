/*
 * Splits a command into the path of its request file and the interface mark, and deletes such a
 * file once its path passes the request file rule.
 */
#include "request_name.h"

#include <unistd.h>

#include "system_log.h"
#include "unit_path.h"

namespace zept::msgcore {

RequestCommand parse_request_command(std::string_view command) {
  RequestCommand out;
  size_t blank = command.find(' ');
  if (blank == std::string_view::npos) return out;
  std::string_view rest = command.substr(blank + 1);
  // For "send-sms api P\r\n" this leaves "api P", and the prefix test then leaves P.
  rest = rest.substr(0, rest.find_first_of("\r\n"));
  if (rest.substr(0, 4) == "api ") {
    out.interface_job = true;
    rest.remove_prefix(4);
  }
  out.path = std::string(rest);
  return out;
}

bool remove_request_file(const std::string& path) {
  if (!is_request_file_path(path)) {
    log_printf(LOG_WARNING, "refused request file name [%s]: not a temporary file", path.c_str());
    return false;
  }
  return unlink(unit_path(path).c_str()) == 0;
}

}  // namespace zept::msgcore
