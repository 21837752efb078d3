/*
 * Changes the push delivery settings and passes the change on to the running programs. The two
 * set_sms functions check the value word, store it through write_server_key and reach the push
 * client and inbox daemon through the callbacks in PushControl. write_server_key builds the
 * complete new text in memory, and replace_settings_file swaps it in by renaming a temporary file,
 * so a reader sees either the old file or the new one.
 */
#include "push_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "address_book_commands.h"
#include "big_endian.h"
#include "cli_common_api.h"
#include "datagram.h"
#include "fd_io.h"
#include "inbox_handover.h"
#include "shell.h"
#include "system_log.h"
#include "time_scale.h"
#include "unit_path.h"

namespace zept::msgcore {
namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr double kPushClientStartPause = 2.0;
constexpr int32_t kInboxPushSwitch = 4;

// Writes `content` to a fresh file from the host template and renames it
// over `host_target`. 0 when done, else the errno of the step that failed
// (the temporary file is removed then).
int write_and_rename(std::string host_template, const std::string& host_target, std::string_view content,
                     mode_t mode) {
  // mkostemp writes the chosen name into host_template, which is why the string is taken by value
  // and why rename and unlink below can use it.
  int fd = mkostemp(host_template.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  // errno is saved at once, because the close and unlink that follow may overwrite it.
  if (!write_all(fd, content) || fchmod(fd, mode) != 0) error = errno;
  // A failed close can mean the data did not reach the file, so it also stops the rename. An
  // earlier error is kept in preference to this one.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(host_template.c_str(), host_target.c_str()) != 0) error = errno;
  if (error != 0) unlink(host_template.c_str());
  return error;
}

bool holds_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The value word of a "set-sms-http" row: the text up to its blank.
bool take_value(std::string_view fields, std::string& value) {
  return next_field(fields, " ", value) && !value.empty();
}

}  // namespace

bool replace_settings_file(std::string_view target, std::string_view content,
                           std::string_view temp_template) {
  std::string host_target = unit_path(target);
  struct stat info {};
  // mkostemp creates files with mode 0600, so the target's own permission bits are carried over to
  // the new file. A target that cannot be examined gets 0644.
  mode_t mode = stat(host_target.c_str(), &info) == 0 ? (info.st_mode & 07777) : kNewFileMode;
  int error = write_and_rename(unit_path(temp_template), host_target, content, mode);
  // A temporary directory on another file system cannot be renamed from:
  // the file is prepared beside its target instead.
  if (error == EXDEV) error = write_and_rename(host_target + "-XXXXXX", host_target, content, mode);
  if (error != 0) {
    log_printf(LOG_ERR, "cannot replace %s: %s", host_target.c_str(), std::strerror(error));
    return false;
  }
  return true;
}

bool write_server_key(std::string_view path, std::string_view key, std::string_view value) {
  // Each setting is one line, so a line break in the key or value would add a second line to the
  // file.
  if (key.empty() || holds_line_break(key) || holds_line_break(value)) {
    log_printf(LOG_WARNING, "refused to write key [%.*s] of %.*s: a line break in the key or value",
               static_cast<int>(key.size()), key.data(), static_cast<int>(path.size()), path.data());
    return false;
  }
  std::string new_line = std::string(key) + "=" + std::string(value) + "\n";
  std::string host = unit_path(path);
  std::string content;
  struct stat info {};
  // Only a missing file is started afresh. With any other stat error the read below is tried, and
  // if the open fails the function gives up instead of replacing the settings with one line.
  if (stat(host.c_str(), &info) != 0 && errno == ENOENT) {
    content = new_line;
  } else {
    std::ifstream in(host, std::ios::binary);
    if (!in) {
      log_printf(LOG_ERR, "cannot read %s", host.c_str());
      return false;
    }
    // The "=" belongs to the prefix, so the key "status" does not match a line such as
    // "status2=1".
    std::string prefix = std::string(key) + "=";
    bool replaced = false;
    std::string line;
    while (std::getline(in, line)) {
      // Just the first matching line is replaced, in its old position; later lines with the same
      // key are copied unchanged.
      if (!replaced && line.starts_with(prefix)) {
        content += new_line;
        replaced = true;
      } else {
        content += line + "\n";
      }
    }
    // A read error also ends the loop above. Going on would replace the file with a shortened
    // copy.
    if (in.bad()) return false;
    if (!replaced) content += new_line;
  }
  return replace_settings_file(path, content, kServerKeyTempTemplate);
}

PushControl unit_push_control() {
  PushControl control;
  control.to_push_client = [](std::string_view bytes) {
    UniqueFd fd = unbound_unix_datagram();
    if (fd) send_unix(fd.get(), kPushClientSocket, bytes);
  };
  control.tell_inbox = [](int on) {
    if (!send_unix_once(kInboxRequestSocket, encode_int_pair(kInboxPushSwitch, on)))
      log_printf(LOG_WARNING, "inbox daemon not told push delivery %s: %s", on ? "on" : "off",
                 std::strerror(errno));
  };
  control.stop_push_client = [] { run_shell("killall -TERM pushpost >/dev/null 2>&1"); };
  control.start_push_client = [] {
    // The trailing "&" puts the client in the background, so the shell does not wait for it to
    // end.
    run_shell("(" + shell_quote(unit_path(kPushClientProgram)) + " >/dev/null 2>&1) &");
  };
  return control;
}

std::string set_sms_timer(std::string_view fields, const PushControl& control) {
  std::string timeout;
  if (!take_value(fields, timeout) || holds_line_break(timeout)) return "ERROR";
  control.to_push_client(with_nul("set-sms-timer  " + timeout + "^|^"));
  log_printf(LOG_DEBUG, "debug: %s: %s: After Sending Message", __FILE_NAME__, __func__);
  return write_server_key(kHttpServerConf, "timeout", timeout) ? "SUCCESS" : "ERROR";
}

std::string set_sms_status(std::string_view fields, const PushControl& control) {
  std::string status;
  if (!take_value(fields, status) || (status != "enable" && status != "disable")) return "ERROR";
  // Read before the write below, which overwrites it. The old value decides whether anything has
  // to be started or stopped.
  std::string old_status;
  cli_get_key_value(kHttpServerConf, "status", old_status);
  if (!write_server_key(kHttpServerConf, "status", status)) return "ERROR";
  // Only a real change acts on the programs: "enable" over "enable" rewrites the file and leaves
  // the client running as it was.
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
