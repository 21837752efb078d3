/*
 * Stores the push settings in a key=value file and passes changes on to the push client and the
 * inbox daemon through the functions of PushControl. Both commands take one blank-ended value and
 * save it with write_server_key. The timer command notifies the client before saving; the status
 * command saves first and switches delivery only if the stored value really changed from one state
 * to the other.
 */
#include "push_settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "cli_common_api.h"
#include "datagram.h"
#include "fields.h"
#include "file_write.h"
#include "gui_fields.h"
#include "inbox_handover.h"
#include "shell.h"
#include "system_log.h"
#include "time_scale.h"
#include "unit_path.h"
#include "wire/endpoints.h"

namespace zept::msgcore {
namespace {

constexpr double kPushClientStartPause = 2.0;

bool holds_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The value word of a "set-sms-http" row: the text up to its blank.
bool take_value(std::string_view fields, std::string& value) {
  // `fields` is a copy of the view, so cutting the value off does not move the caller's text.
  return next_field(fields, " ", value) && !value.empty();
}

}  // namespace

bool write_server_key(std::string_view path, std::string_view key, std::string_view value) {
  if (key.empty() || holds_line_break(key) || holds_line_break(value)) {
    log_printf(LOG_WARNING, "refused to write key [%.*s] of %.*s: a line break in the key or value",
               static_cast<int>(key.size()), key.data(), static_cast<int>(path.size()), path.data());
    return false;
  }
  std::string new_line = std::string(key) + "=" + std::string(value) + "\n";
  std::string host = unit_path(path);
  std::string content;
  struct stat info {};
  // Only a file that does not exist starts out empty. Any other stat error leads to the read
  // below, whose failure returns false instead of replacing existing settings with a single line.
  if (stat(host.c_str(), &info) != 0 && errno == ENOENT) {
    content = new_line;
  } else {
    std::ifstream in(host, std::ios::binary);
    if (!in) {
      log_printf(LOG_ERR, "cannot read %s", host.c_str());
      return false;
    }
    // The "=" belongs to the comparison, so the key "time" does not match a line "timeout=30".
    std::string prefix = std::string(key) + "=";
    bool replaced = false;
    std::string line;
    while (std::getline(in, line)) {
      if (!replaced && line.starts_with(prefix)) {
        content += new_line;
        replaced = true;
      } else {
        // getline drops the line end, and adding it back also completes a last line that had none,
        // so an appended key starts on its own line. Later lines with the same key are kept as
        // they are.
        content += line + "\n";
      }
    }
    // Reaching the end of the file does not set bad(), a read error does. Returning here keeps a
    // partly read file from replacing the full one.
    if (in.bad()) return false;
    if (!replaced) content += new_line;
  }
  if (!replace_file_whole(path, content)) {
    log_printf(LOG_ERR, "cannot replace %s: %s", host.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

PushControl unit_push_control() {
  PushControl control;
  control.to_push_client = [](std::string_view bytes) {
    UniqueFd fd = unbound_unix_datagram();
    if (fd) send_unix(fd.get(), endpoints::kPushpostSocket, bytes);
  };
  control.tell_inbox = [](int on) {
    if (!tell_inbox_push_delivery(on != 0))
      log_printf(LOG_WARNING, "inbox daemon not told push delivery %s: %s", on ? "on" : "off",
                 std::strerror(errno));
  };
  control.stop_push_client = [] { run_shell("killall -TERM pushpost >/dev/null 2>&1"); };
  control.start_push_client = [] {
    // The "&" lets the shell return while the client keeps running, and the quoting keeps the path
    // one word.
    run_shell("(" + shell_quote(unit_path(kPushClientProgram)) + " >/dev/null 2>&1) &");
  };
  return control;
}

std::string set_sms_timer(std::string_view fields, const PushControl& control) {
  std::string timeout;
  if (!take_value(fields, timeout) || holds_line_break(timeout)) return "ERROR";
  // A timeout of "30" is sent as "set-sms-timer  30^|^" and a NUL.
  control.to_push_client(with_nul("set-sms-timer  " + timeout + std::string(kFieldDelimiter)));
  log_printf(LOG_DEBUG, "debug: %s: %s: After Sending Message", __FILE_NAME__, __func__);
  return write_server_key(kHttpServerConf, "timeout", timeout) ? "SUCCESS" : "ERROR";
}

std::string set_sms_status(std::string_view fields, const PushControl& control) {
  std::string status;
  if (!take_value(fields, status) || (status != "enable" && status != "disable")) return "ERROR";
  std::string old_status;
  // Has to be read before the write below, or old and new would be equal and nothing would be
  // switched. An old value that is neither word switches nothing either.
  cli_get_key_value(kHttpServerConf, "status", old_status);
  if (!write_server_key(kHttpServerConf, "status", status)) return "ERROR";
  if (old_status == "enable" && status == "disable") {
    control.tell_inbox(0);
    control.stop_push_client();
  } else if (old_status == "disable" && status == "enable") {
    control.tell_inbox(1);
    // The inbox daemon binds its answer socket before the client starts.
    scaled_sleep(kPushClientStartPause);
    control.start_push_client();
  }
  return "SUCCESS";
}

}  // namespace zept::msgcore
