/*
 * Provides the web programs with session checks, the command path to msgcore and cfgd, password
 * checks, login records and the start page's redirect. A command is sent only for an id found in
 * the session file, and its prefix decides which daemon gets it over loopback UDP. Logins are kept
 * in that same file, which is read afresh for each check and rewritten under a lock, so separate
 * processes share their sessions through it.
 */
#include "cgi_common_api.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "datagram.h"
#include "fields.h"
#include "file_write.h"
#include "password_hash.h"
#include "system_log.h"
#include "wire/cfgd_command.h"
#include "wire/endpoints.h"
#include "wire/gui_frame.h"
#include "wire/login_notice.h"
#include "wire/session_record.h"
#include "unique_fd.h"
#include "unit_path.h"

namespace zept {

// The result is 1 or -1, never 0, so it must be compared and not used as a truth value.
int check_userid(int id) {
  for (const SessionRecord& record : read_session_file()) {
    if (record.id == id) return 1;
  }
  return -1;
}

bool session_of_client(int id, std::string_view ip) {
  // Without this an unknown client address would match a record whose address is empty.
  if (ip.empty()) return false;
  for (const SessionRecord& record : read_session_file()) {
    if (record.id == id) return record.ip == ip;
  }
  return false;
}

// `out` is left untouched when the result is false.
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
    // Only the beginning is compared, so "get-sms" covers every longer command that starts with
    // it. A new cfgd command must not begin with one of these prefixes, or it would go to msgcore.
    if (command.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

std::string replace_percent_with_space(std::string_view text, std::string_view mark) {
  // An empty mark would be found at the same position again and again, and the loop would never
  // end.
  if (mark.empty()) return std::string(text);
  std::string replaced;
  size_t position = 0;
  while (true) {
    size_t found = text.find(mark, position);
    // After the last mark the length is npos, which copies the rest of the text. With the mark
    // "*^*", "a*^*b" becomes "a b".
    replaced += text.substr(position, found == std::string_view::npos ? found : found - position);
    if (found == std::string_view::npos) return replaced;
    replaced += ' ';
    position = found + mark.size();
  }
}

namespace {

// The first two words only: commands may carry a password.
std::string command_for_log(std::string_view command) {
  // "set user bob secret" is logged as "set user"; with fewer than two spaces `second` is npos and
  // the whole command is taken.
  size_t first = command.find(' ');
  size_t second = first == std::string_view::npos ? first : command.find(' ', first + 1);
  return printable_for_log(command.substr(0, second), 60);
}

}  // namespace

std::string cli_set_parameter(std::string_view command, int id, bool no_wait) {
  static const std::string kTimeout = "TIMEOUT";
  // An unknown session gets the same answer as a daemon that stays silent, so callers cannot tell
  // the two apart.
  if (check_userid(id) == -1) return kTimeout;
  UniqueFd fd = unbound_udp();
  if (!fd) return kTimeout;
  if (is_gui_command(command)) {
    // Only commands to msgcore have their marks turned into spaces; the text for cfgd goes out
    // with its marks as they are.
    std::string text = replace_percent_with_space(command, "*^*");
    log_printf(LOG_DEBUG, "debug: cgi_common_api: cli_set_parameter: sendto msgcore size_of_buffer:[%zu]",
               text.size());
    if (!send_gui_command(fd.get(), text)) return kTimeout;
    log_printf(LOG_DEBUG, "debug: cgi_common_api: cli_set_parameter: sendto msgcore buff:[%s]",
               command_for_log(text).c_str());
    auto reply = receive_gui_reply(fd.get(), kCommandReplyWait);
    return reply ? *reply : kTimeout;
  }
  // cfgd takes one datagram: a longer command would arrive cut short and
  // could still match, with a value the user never gave.
  if (command.size() > kCfgdCommandLimit) {
    log_printf(LOG_WARNING, "cgi_common_api: a command of %zu bytes is longer than cfgd takes; not sent",
               command.size());
    return "ERROR:Command too long";
  }
  log_printf(LOG_DEBUG, "debug: cgi_common_api: cli_set_parameter: sendto cfgd buff:[%s]",
             command_for_log(command).c_str());
  if (!send_udp_loopback(fd.get(), endpoints::kCfgdPort, encode_cfgd_padded_command(command))) return kTimeout;
  // This success means only that the datagram was sent; whether cfgd accepted the command stays
  // unknown.
  if (no_wait) return "SUCCESS";
  auto reply = receive_cfgd_answer(fd.get(), kCommandReplyWait);
  return reply ? *reply : kTimeout;
}

namespace {

// The session file holds the ids that open every page: for the web programs
// only.
constexpr mode_t kSessionFileMode = 0600;

// Serialises the rewrites of one session file between concurrent logins, so
// no login loses another's record. Without the lock file the rewrite still
// goes ahead.
class SessionFileLock {
 public:
  // The lock is taken on a file of its own beside the session file, so replacing the session file
  // does not disturb it.
  explicit SessionFileLock(std::string_view path)
      : fd_(::open(unit_path(std::string(path) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                   kSessionFileMode)) {
    // Waits until another holder is done. Closing the descriptor frees the lock, so it lasts as
    // long as this object.
    if (fd_) ::flock(fd_.get(), LOCK_EX);
  }

 private:
  UniqueFd fd_;
};

// An empty file gives an empty string and only a failed open gives none; update_session_file_user
// relies on the difference.
std::optional<std::string> read_whole(std::string_view path) {
  std::ifstream file(unit_path(path), std::ios::binary);
  if (!file) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

void log_web_event(std::string_view text, std::string_view caller_ident, int caller_facility) {
  // The syslog identity belongs to the whole process, so it is switched for this one line and then
  // set back to the caller's.
  log_open("boa", LOG_LOCAL0);
  log_text(LOG_LOCAL0 | LOG_INFO, text);
  log_open(caller_ident, caller_facility);
}

std::vector<std::string_view> cgi_custom_strtok(std::string_view text, std::string_view delimiter) {
  return split_ended_fields(text, delimiter);
}

int authenticate_user(std::string_view user, std::string_view password) {
  std::ifstream file(unit_path(kAdminPasswordFile));
  std::string line;
  // Only the first line counts, and one longer than 1023 characters is refused rather than cut.
  if (!file || !std::getline(file, line) || line.size() > 1023) return 0;
  // "admin:<stored>:" - the closing ':' ends the stored form.
  if (line.empty() || line.back() != ':') return 0;
  line.pop_back();
  // The split is at the first colon, so the stored form may itself contain colons: "admin:a:b:"
  // gives "admin" and "a:b".
  size_t colon = line.find(':');
  if (colon == std::string::npos) return 0;
  std::string_view name = std::string_view(line).substr(0, colon);
  std::string_view stored = std::string_view(line).substr(colon + 1);
  return name == user && verify_password(password, stored) ? 1 : 0;
}

int configured_user_level(std::string_view user, std::string_view password) {
  std::ifstream file(unit_path(kWebUsersFile));
  std::string line;
  // An empty line ends the search, so users listed below it are not found.
  while (file && std::getline(file, line) && !line.empty()) {
    std::vector<std::string_view> fields = cgi_custom_strtok(line, kFieldDelimiter);
    // A wrong password moves on to the next line, so a name listed twice can still match with its
    // second password.
    if (fields.size() < 2 || fields[0] != user || !verify_password(password, fields[1])) continue;
    if (fields.size() < 3) continue;
    return fields[2].substr(0, 9) == "Sender" ? 1 : 2;
  }
  return 0;
}

// Keeps at most one record per user: a repeated login takes over the user's old place. When the
// table is full only "admin" still gets in, at the cost of the front record, and the result stays
// kSessionTableFull. Callers must therefore look at `written`, not at the result, to know whether
// the records need saving.
SessionChange apply_login(std::vector<SessionRecord>& records, const SessionRecord& login) {
  // Names compare as the record keeps them.
  const std::string stored_user = decode_session_record(encode_session_record(login))->user;
  SessionChange change;
  auto own = std::find_if(records.begin(), records.end(),
                          [&](const SessionRecord& record) { return record.user == stored_user; });
  if (own != records.end()) {
    // The old record is copied out before the next line overwrites it.
    change.replaced = *own;
    *own = login;
    change.result = kSessionReplaced;
  } else if (records.size() >= kMaxSessions) {
    change.result = kSessionTableFull;
    change.written = stored_user == "admin";
    if (change.written) {
      // The front record is the first place, not necessarily the oldest login, because repeated
      // logins are rewritten where they stand.
      change.replaced = records.front();
      records.front() = login;
    }
  } else {
    records.push_back(login);
  }
  return change;
}

int update_session_file_user(std::string_view path, std::string_view ip, std::string_view user, int16_t auth,
                             int32_t id, SessionRecord* replaced) {
  // The lock must be held before the file is read and until it is replaced; otherwise two logins
  // could start from the same records and the later write would drop the earlier one.
  SessionFileLock lock(path);
  const SessionRecord login{std::string(ip), std::string(user), id, auth};
  std::optional<std::string> bytes = read_whole(path);
  // A missing file is simply a first login. A file that exists but cannot be read stops here,
  // since going on would replace everybody's sessions with this one record.
  if (!bytes && ::access(unit_path(path).c_str(), F_OK) == 0) return kSessionWriteFailed;
  // A cut record at the end (a write that died) is dropped, so that every
  // record stays on its 108-byte boundary.
  std::vector<SessionRecord> records = bytes ? decode_session_file(*bytes) : std::vector<SessionRecord>{};

  SessionChange change = apply_login(records, login);
  // This is filled in before the write, so it may hold a record even when the write then fails.
  if (replaced && change.replaced) *replaced = *change.replaced;
  const int result = change.result;
  const bool write = change.written;
  if (write) {
    std::string out;
    for (const SessionRecord& record : records) out += encode_session_record(record);
    if (!replace_file_whole(path, out, kSessionFileMode)) {
      log_printf(LOG_ERR, "cgi_common_api: session file %s not written", std::string(path).c_str());
      return kSessionWriteFailed;
    }
  }
  // An admin login that pushed out another session also ends with kSessionTableFull, so it leaves
  // no line here.
  if (result != kSessionTableFull) {
    log_web_event("system: Web: [" + printable_for_log(user, 49) + "] : Logged in");
  }
  return result;
}

bool update_fifo_file(int32_t id) {
  std::string host = unit_path(endpoints::kLoginFifo);
  struct stat status{};
  // A failed mkfifo is not checked, because the open below then fails too.
  if (::lstat(host.c_str(), &status) != 0) ::mkfifo(host.c_str(), 0700);
  // Without a reader the open fails at once instead of waiting for one.
  UniqueFd fd(::open(host.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
  // The type is checked on the opened descriptor, so it holds for the very object that is written
  // to; a plain file at this path is refused.
  if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISFIFO(status.st_mode)) return false;
  std::string record = encode_login_notice(id);
  // A notice written only in part counts as a failure.
  return ::write(fd.get(), record.data(), record.size()) == static_cast<ssize_t>(record.size());
}

// Rewrites the redirect target in the start page, line by line. For "home.html" only lines that
// point to login.html change, so a start page already set to something else is kept; any other
// page replaces every target.
int replace_url_in_index_html(std::string_view page) {
  std::optional<std::string> index = read_whole(kStartPage);
  if (!index) return -1;
  std::string out;
  size_t at = 0;
  while (at < index->size()) {
    size_t end = index->find('\n', at);
    // Remembers whether the line had a newline, so that a last line without one is copied
    // unchanged.
    bool ended = end != std::string::npos;
    std::string_view line = std::string_view(*index).substr(at, ended ? end - at : std::string::npos);
    at = ended ? end + 1 : index->size();
    size_t url = line.find("url=");
    if (url != std::string_view::npos &&
        (page != "home.html" || line.find("login.html") != std::string_view::npos)) {
      // Everything after "url=" is replaced by the quoted page: "x url=login.html" becomes "x
      // url="home.html"", always ended by a newline.
      out.append(line.substr(0, url + 4)).append("\"").append(page).append("\"\n");
    } else {
      out.append(line);
      if (ended) out += '\n';
    }
  }
  return replace_file_whole(kStartPage, out) ? 0 : -1;
}

}  // namespace zept
