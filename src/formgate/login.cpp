/*
 * Checks the name and password of a login form, draws a session id, enters it in the session file
 * and sets the start page the browser will find. The administrator and web users share these steps
 * but treat the result of the session update differently. An id is drawn only after the password
 * was accepted, and open_session runs only after the update succeeded. Failures go through
 * back_to_login_page, and the returned text says why.
 */
#include "login.h"

#include <sys/random.h>

#include <limits>

#include "cgi_common_api.h"
#include "file_write.h"
#include "post_rights.h"
#include "shell.h"
#include "system_log.h"
#include "unit_path.h"
#include "wire/session_record.h"

namespace zept::formgate {
namespace {

constexpr const char* kUserIdFile = "/var/run/user_id";
constexpr const char* kLoggedOutFile = "/var/run/logged_out";
constexpr const char* kRefusalFlag = "/var/run/tmp_flag";
constexpr const char* kInvalidLoginNotice = "/var/run/invalidlogin";
constexpr const char* kMailTool = "/bin/smtpmail";

std::string shown(std::string_view text) { return printable_for_log(text, kSessionTextRoom - 1); }

// The files and notices of an accepted login.
void open_session(int32_t id, std::string_view first_page) {
  replace_file_whole(kUserIdFile, "id=" + std::to_string(id) + "\n");
  update_fifo_file(id);
  // With id 3000 the administrator's start page becomes "home.html?3000".
  replace_url_in_index_html(std::string(first_page) + "?" + std::to_string(id));
}

void back_to_login_page() {
  replace_url_in_index_html("login.html");
  replace_file_whole(kRefusalFlag, "");
}

std::string refuse(std::string_view user, std::string_view remote_address) {
  back_to_login_page();
  // The notice names the address and the user, never the password typed.
  std::string notice = "Invalid_Web_Login TelvoraZept " + shown(remote_address) + " " + shown(user) + "\n";
  // The mail tool runs only if this notice was written; otherwise it could be given the one from
  // an earlier refusal.
  if (replace_file_whole(kInvalidLoginNotice, notice, 0600)) {
    run_shell(shell_join({unit_path(kMailTool), "-f", unit_path(kInvalidLoginNotice)}) + " >/dev/null 2>&1");
  }
  log_web_event("system: [" + shown(user) + "] : Invalid Web Login");
  // The leading colon is needed: redirect_document shows only what follows the first one, and
  // without it no alert appears.
  return ":Authentication Failed, Relogin";
}

std::string administrator_login(const std::string& user, std::string_view remote_address, int32_t id) {
  SessionRecord old;
  // The record in old is used only in the two cases where another session gives way, for the log
  // and the message.
  switch (update_session_file_user(kSessionFile, remote_address, user, 0, id, &old)) {
    case kSessionTableFull:
      log_web_event("system: Web: [" + shown(old.user) + "] : Logged out");
      log_web_event("system: Web: [" + shown(user) + "] : Logged in");
      open_session(id, "home.html");
      // Written only when a full table cost another session its place; the replaced case leaves
      // this file alone.
      replace_file_whole(kLoggedOutFile, std::to_string(old.id) + "\n");
      return ":User " + old.user + " from " + old.ip + " will be logged out.";
    case kSessionReplaced:
      log_web_event("system: Web: [" + shown(old.user) + "] : Logged out");
      open_session(id, "home.html");
      return ":" + old.user + " from " + old.ip + " will be logged out.";
    case kSessionAdded:
      open_session(id, "home.html");
      return "";
    default:
      back_to_login_page();
      return ":Login failed, please try again";
  }
}

std::string web_user_login(const std::string& user, std::string_view remote_address, int32_t id) {
  switch (update_session_file_user(kSessionFile, remote_address, user, 0, id)) {
    case kSessionAdded:
    case kSessionReplaced:
      open_session(id, "smsSend.html");
      return "";
    // A web user is turned away from a full table, whereas the administrator gets in at the
    // expense of another session.
    case kSessionTableFull:
      back_to_login_page();
      return ":Max users have logged in.";
    default:
      back_to_login_page();
      return ":Login failed, please try again";
  }
}

}  // namespace

std::optional<int32_t> draw_session_id() {
  // Counts the ids from 2985 to 2147483647, both included, which makes 2147480663. The largest
  // remainder is one less, so adding kFirstSessionId reaches the int32_t maximum without
  // overflowing.
  constexpr uint32_t kSpan = static_cast<uint32_t>(std::numeric_limits<int32_t>::max() - kFirstSessionId) + 1;
  for (int attempt = 0; attempt < 8; ++attempt) {
    uint32_t random = 0;
    // Fewer bytes than asked for count as a failure, so no id is built from a partly filled
    // number.
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return std::nullopt;
    int32_t id = kFirstSessionId + static_cast<int32_t>(random % kSpan);
    // Here -1 means that the id is free. A taken id uses up one of the eight attempts, and after
    // the last the caller gets none.
    if (check_userid(id) == -1) return id;
  }
  return std::nullopt;
}

std::string handle_login(const std::vector<FormEntry>& entries, std::string_view remote_address) {
  const std::string user = last_value(entries, "userName");
  const std::string password = last_value(entries, "password");
  // An overlong field skips both password checks below, which leaves level at 0, and the login is
  // refused just like one with a wrong password.
  const bool fits = user.size() <= kLongestLoginField && password.size() <= kLongestLoginField;

  const bool administrator = fits && authenticate_user(user, password) == 1;
  // The web users are looked up only when the administrator check failed; level 0 stands for no
  // match.
  int level = fits && !administrator ? configured_user_level(user, password) : 0;
  // A web user's line under the administrator's name would open a session
  // with the administrator's rights.
  if (!administrator && level_of_user(user) == WebLevel::administrator) level = 0;
  if (!administrator && level == 0) return refuse(user, remote_address);

  std::optional<int32_t> id = draw_session_id();
  if (!id) {
    log_printf(LOG_ERR, "formgate: no session id could be drawn");
    back_to_login_page();
    return ":Login failed, please try again";
  }
  return administrator ? administrator_login(user, remote_address, *id) : web_user_login(user, remote_address, *id);
}

}  // namespace zept::formgate
