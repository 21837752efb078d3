/*
 * Keeps one record in the web session file for the send interface and starts a pagefill process
 * for each request handed on under that record's id. SessionReservation reads the file again on
 * each ensure(), so a record lost from it is put back before the id is returned. PagefillForwarder
 * spawns the program without waiting for it, and reap() later collects the ended processes. The
 * set of process ids joins these: forward() adds to it, reap() takes from it and has_room()
 * measures it, so room runs out unless reap() is called regularly.
 */
#include "forwarding.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <syslog.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cgi_common_api.h"
#include "sendapi_log.h"
#include "system_log.h"
#include "unit_path.h"
#include "wire/session_record.h"

extern char** environ;

namespace zept::sendapi {
namespace {

bool holds_id(const std::vector<SessionRecord>& records, int32_t id) {
  return std::any_of(records.begin(), records.end(), [&](const SessionRecord& r) { return r.id == id; });
}

std::optional<int32_t> fresh_session_id(const std::vector<SessionRecord>& records) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint32_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return std::nullopt;
    // The remainder is 0 to 2147480662, so the id lies between 2985 and 2147483647 and stays
    // positive as an int32_t.
    const int32_t id = static_cast<int32_t>(kLowestSessionId + random % (0x7fffffffu - kLowestSessionId + 1));
    if (!holds_id(records, id)) return id;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int32_t> SessionReservation::ensure() {
  std::vector<SessionRecord> records = read_session_file();
  // The id alone is not enough: a web login may hold the same number, so the user name must match
  // too.
  if (id_ && std::any_of(records.begin(), records.end(), [&](const SessionRecord& r) {
        return r.id == *id_ && r.user == kSessionUser;
      }))
    return id_;
  // Our record is gone; a web login may have taken its id meanwhile.
  std::optional<int32_t> id = id_ && !holds_id(records, *id_) ? id_ : fresh_session_id(records);
  if (!id) {
    log_printf(LOG_ERR, "no session id for the send interface: the system's random source failed");
    return std::nullopt;
  }
  int result = update_session_file_user(kSessionFile, kSessionAddress, kSessionUser, 0, *id);
  open_sendapi_log();  // the session update logs under the web server's name
  if (result != kSessionAdded && result != kSessionReplaced) {
    log_printf(LOG_ERR, "no session for the send interface: %s",
               result == kSessionTableFull ? "the session file is full" : "the session file cannot be written");
    return std::nullopt;
  }
  // Kept only once the file has taken the record; after a failure the former id remains the one to
  // try next.
  id_ = id;
  return id_;
}

std::string forwarding_argument(std::string_view kind_word, const std::string& request_path) {
  return std::string(kind_word) + "*^*" + request_path;
}

bool PagefillForwarder::forward(std::string_view kind_word, const std::string& request_path, int32_t session_id) {
  const std::string program = unit_path("/bin/pagefill");
  std::vector<std::string> words = {program, "/sendmsg", forwarding_argument(kind_word, request_path),
                                    std::to_string(session_id)};
  std::vector<char*> argv;
  // argv points into the strings of `words`, so that vector must be complete before this loop and
  // live until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // pagefill starts with no signal blocked and SIGPIPE at its default, not
  // with the loop's mask and dispositions.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno.
  int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    log_printf(LOG_ERR, "cannot run %s: %s", program.c_str(), std::strerror(error));
    return false;
  }
  running_.insert(pid);
  return true;
}

void PagefillForwarder::reap() {
  while (!running_.empty()) {
    int status = 0;
    // Takes whichever child has ended: 0 means the rest still run, -1 that there is none to wait
    // for or the call failed, and both end the loop.
    pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return;
    running_.erase(pid);
    // A run killed by a signal is logged the way a shell reports it, so signal 9 shows as 137.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      log_printf(LOG_WARNING, "pagefill (pid %d) ended with status %d: a request may not have reached msgcore",
                 static_cast<int>(pid), WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
}

}  // namespace zept::sendapi
