// webglue: the CGI program through which the web server runs the unit's
// pages and form posts. For "GET /page.html?ID&a&b" it runs
// "pagefill /var/xscale/page.html a b"; for a post to /cgi-bin/formgate it
// runs formgate with the body. Before either it writes the files the page
// generators read (/var/run/user_id, /var/run/tmp_ses_file) for the session
// of this request, under a lock held until the program ends, so two users'
// requests never see each other's files. A page or post whose id is no
// session of the client's address never reaches a program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fd_io.h"
#include "file_write.h"
#include "shell.h"
#include "system_log.h"
#include "time_scale.h"
#include "unique_fd.h"
#include "unit_path.h"
#include "web_request.h"

using namespace zept;
using namespace zept::web;

namespace {

constexpr const char* kLockFile = "/var/run/.web_request.lock";
constexpr const char* kUserIdFile = "/var/run/user_id";
constexpr const char* kSessionInfoFile = "/var/run/tmp_ses_file";
// Unit seconds a page or form run may take before it is stopped.
constexpr double kRunLimit = 120;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void answer(const std::string& head_and_body) {
  std::fwrite(head_and_body.data(), 1, head_and_body.size(), stdout);
  std::fflush(stdout);
}

void answer_status(const char* status, const char* text) {
  answer(std::string("Status: ") + status + "\r\nContent-Type: text/plain\r\n\r\n" + text + "\n");
}

void redirect(std::string_view to) {
  answer("Status: 302 Found\r\nLocation: " + std::string(to) + "\r\nCache-Control: no-store\r\n\r\n");
}

std::string read_text(const std::string& unit_file) {
  std::ifstream in(unit_path(unit_file), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Held from before the per-request files are written until the program
// that reads them has ended.
class RequestLock {
 public:
  RequestLock() : fd_(::open(unit_path(kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_) {
      while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  bool held() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
};

bool write_request_files(const std::optional<SessionRecord>& session, const std::string& client) {
  return replace_file_whole(kUserIdFile, user_id_file(session)) &&
         replace_file_whole(kSessionInfoFile, session_info_file(session, client));
}

// Runs a program of the unit with `input` as its standard input (none:
// /dev/null) and its standard output ours; stops it when it overruns. The
// program keeps the request lock open too, so that the lock outlives this
// process should the web server end it early.
int run_unit_program(const std::vector<std::string>& argv, int input, const RequestLock& lock) {
  std::fflush(stdout);
  if (::access(argv[0].c_str(), X_OK) != 0) {
    log_printf(LOG_ERR, "%s cannot run: %s", printable_for_log(argv[0]).c_str(), std::strerror(errno));
    return -1;
  }
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    int in = input >= 0 ? input : ::open("/dev/null", O_RDONLY);
    if (in >= 0 && in != STDIN_FILENO) ::dup2(in, STDIN_FILENO);
    ::fcntl(lock.fd(), F_SETFD, 0);
    ::signal(SIGPIPE, SIG_DFL);
    std::vector<char*> args;
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (pidfd >= 0) {
    pollfd ready{pidfd, POLLIN, 0};
    int limit_ms = static_cast<int>(scaled_seconds(kRunLimit) * 1000);
    int polled;
    while ((polled = ::poll(&ready, 1, limit_ms)) < 0 && errno == EINTR) {
    }
    if (polled == 0) {
      log_printf(LOG_ERR, "%s overran its time and was stopped", printable_for_log(argv[0]).c_str());
      ::kill(child, SIGKILL);
    }
    ::close(pidfd);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void serve_page(const std::string& page, const std::string& client) {
  PageQuery query = parse_page_query(environment("QUERY_STRING"));
  if (!query.usable) {
    answer_status("400 Bad Request", "Bad page address.");
    return;
  }
  const std::string template_path = std::string(kTemplateDir) + page;
  if (::access(unit_path(template_path).c_str(), R_OK) != 0) {
    answer_status("404 Not Found", "No such page.");
    return;
  }
  RequestLock lock;
  if (!lock.held()) {
    answer_status("503 Service Unavailable", "The unit is not ready.");
    return;
  }
  std::string start_page = page == kStartPageName ? read_text(std::string(kTemplateDir) + std::string(kStartPageName)) : "";
  PageDecision decision = decide_page(page, query, read_session_file(), client, start_page);
  switch (decision.answer) {
    case PageAnswer::kToLogin:
      redirect(kLoginPage);
      return;
    case PageAnswer::kToAccessError:
      log_printf(LOG_NOTICE, "page %s refused to %s: the id is no session of this address",
                 printable_for_log(page).c_str(), printable_for_log(client).c_str());
      redirect(kAccessErrorPage);
      return;
    case PageAnswer::kRender:
    case PageAnswer::kRenderPublic:
      break;
  }
  const std::string renderer = unit_path("/bin/pagefill");
  if (::access(renderer.c_str(), X_OK) != 0 || !write_request_files(decision.session, client)) {
    log_printf(LOG_ERR, "page %s cannot be rendered: %s", printable_for_log(page).c_str(), std::strerror(errno));
    answer_status("503 Service Unavailable", "The unit is not ready.");
    return;
  }
  // The pages carry the user id in their address; a shared cache must not
  // hand them on, and the unit's own character set is Latin-1.
  answer("Content-Type: text/html; charset=ISO-8859-1\r\nCache-Control: no-store\r\n\r\n");
  std::vector<std::string> argv{renderer, template_path};
  // The start page takes no arguments: its id is the one it points at.
  if (page != kStartPageName) argv.insert(argv.end(), query.arguments.begin(), query.arguments.end());
  run_unit_program(argv, -1, lock);
}

// The body as it arrived: never more than CONTENT_LENGTH says, and never
// more than the input holds.
std::optional<std::string> read_body() {
  std::string length_text = environment("CONTENT_LENGTH");
  size_t length = 0;
  for (char c : length_text) {
    if (c < '0' || c > '9' || length > kMaxPostBytes) return std::nullopt;
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  if (length > kMaxPostBytes) return std::nullopt;
  std::string body(length, '\0');
  size_t got = 0;
  while (got < length) {
    ssize_t n = ::read(STDIN_FILENO, body.data() + got, length - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  body.resize(got);
  return body;
}

void serve_post(const std::string& client) {
  if (environment("REQUEST_METHOD") != "POST") {
    answer("Status: 405 Method Not Allowed\r\nAllow: POST\r\nContent-Type: text/plain\r\n\r\nForms are posted.\n");
    return;
  }
  std::optional<std::string> body = read_body();
  if (!body) {
    answer_status("413 Payload Too Large", "The form is too large.");
    return;
  }
  RequestLock lock;
  if (!lock.held()) {
    answer_status("503 Service Unavailable", "The unit is not ready.");
    return;
  }
  FormFacts form = form_facts(*body);
  PostDecision decision = decide_post(form, read_session_file(), client);
  if (decision.answer == PostAnswer::kRefused) {
    log_printf(LOG_NOTICE, "form for %s refused to %s: no session of this address",
               printable_for_log(form.file_name).c_str(), printable_for_log(client).c_str());
    redirect(kAccessErrorPage);
    return;
  }
  const std::string handler = unit_path("/bin/formgate");
  if (::access(handler.c_str(), X_OK) != 0 || !write_request_files(decision.session, client)) {
    log_printf(LOG_ERR, "form for %s cannot be handled: %s", printable_for_log(form.file_name).c_str(),
               std::strerror(errno));
    answer_status("503 Service Unavailable", "The unit is not ready.");
    return;
  }
  // The handler reads exactly the bytes that came, whatever the header said.
  UniqueFd input(::memfd_create("form", MFD_CLOEXEC));
  if (!input || !write_all(input.get(), *body) || ::lseek(input.get(), 0, SEEK_SET) != 0) {
    answer_status("503 Service Unavailable", "The unit is not ready.");
    return;
  }
  ::setenv("CONTENT_LENGTH", std::to_string(body->size()).c_str(), 1);
  run_unit_program({handler}, input.get(), lock);
}

}  // namespace

int main() {
  use_c_locale();
  log_open("webglue", LOG_LOCAL0);
  ::signal(SIGPIPE, SIG_IGN);
  const std::string client = environment("REMOTE_ADDR");
  const std::string script = environment("SCRIPT_NAME");
  if (script == kFormPath) {
    serve_post(client);
  } else if (is_template_name(script)) {
    serve_page(script, client);
  } else {
    answer_status("404 Not Found", "No such page.");
  }
  return 0;
}
