// The web programs' side of the unit: the session check and the command
// client through which a logged-in user's commands reach cfgd (settings) and
// msgcore (GUI commands).
#pragma once

#include <syslog.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/session_record.h"

namespace zept {

// Unit seconds the client waits for a reply before it answers "TIMEOUT".
inline constexpr double kCommandReplyWait = 10;

// 1 when a session of this user id is in the session file, else -1.
int check_userid(int id);

// True when a session of this user id was recorded for the client address
// `ip`: a page address used from another client opens nothing.
bool session_of_client(int id, std::string_view ip);

// The user name of the first session with this id; false (and `out`
// unchanged) when there is none or the id is negative.
bool get_username_for_userid(int id, std::string& out);

// True for the commands that go to msgcore's GUI port ("get-sms", "add-sms",
// "send-sms", ...); everything else goes to cfgd.
bool is_gui_command(std::string_view command);

// Sends one command on behalf of user `id` and returns the reply: "TIMEOUT"
// when the id has no session (nothing is sent) or no reply comes in time.
// GUI commands have every "*^*" turned into a space first. With `no_wait` a
// configuration command is only sent and "SUCCESS" returned. A
// configuration command longer than cfgd takes is not sent: "ERROR:Command
// too long".
std::string cli_set_parameter(std::string_view command, int id, bool no_wait = false);

// Every occurrence of `mark` in `text` replaced by one space.
std::string replace_percent_with_space(std::string_view text, std::string_view mark);

// The administrator's password file ("admin:<stored>:") and the web users'
// file (name, stored password, level, ... each followed by "^|^"; an empty
// line ends the list). Both keep passwords in their stored (hashed) form.
inline constexpr const char* kAdminPasswordFile = "/var/config/password";
inline constexpr const char* kWebUsersFile = "/var/config/user-sms";
inline constexpr const char* kStartPage = "/var/xscale/index.html";

// 1 when `user` and `password` are the administrator's, else 0 (also when
// the password file is missing or malformed).
int authenticate_user(std::string_view user, std::string_view password);

// The level of a web user whose name and password match: 1 for "Sender"
// (may only send), 2 for any other level, 0 when no line matches.
int configured_user_level(std::string_view user, std::string_view password);

// What update_session_file_user did.
enum SessionUpdate : int {
  kSessionWriteFailed = -1,
  kSessionAdded = 0,
  kSessionReplaced = 2,  // the user's own earlier session
  kSessionTableFull = 3,  // nothing written, except for "admin", who took the first place
};

// What a login does to the session records read from the file.
struct SessionChange {
  int result = kSessionAdded;
  bool written = true;  // false: the records stay as they were
  std::optional<SessionRecord> replaced;
};
// Applies the login to `records`: the user's own record is replaced in
// place; a new user is appended while fewer than kMaxSessions are held;
// into a full table only "admin" comes, in the first place.
SessionChange apply_login(std::vector<SessionRecord>& records, const SessionRecord& login);

// Records a login of `user` from `ip` under `id` in the session file at the
// unit path `path` (created when missing). One record per user name, at most
// kMaxSessions. The record a login pushed out is copied to `replaced`. Logs
// "Logged in" unless the table was full.
int update_session_file_user(std::string_view path, std::string_view ip, std::string_view user,
                             int16_t auth, int32_t id, SessionRecord* replaced = nullptr);

// Tells the web server about the login of `id` through its named pipe (one
// 128-byte "login <id>" record). Nothing is written when nobody reads it.
// False when nothing was written.
bool update_fifo_file(int32_t id);

// Points the start page's "url=" lines at `page`; a switch to "home.html"
// only rewrites lines that point at the login page. 0, or -1 when the start
// page cannot be read or replaced.
int replace_url_in_index_html(std::string_view page);

// The fields of `text` that `delimiter` ends, in order; the piece after the
// last delimiter is no field.
std::vector<std::string_view> cgi_custom_strtok(std::string_view text, std::string_view delimiter);

// A web event ("system: Web: [admin] : Logged in") under the web server's
// identity "boa" (facility local0, info); the caller's identity and facility
// are set again afterwards.
void log_web_event(std::string_view text, std::string_view caller_ident = "formgate", int caller_facility = LOG_USER);

}  // namespace zept
