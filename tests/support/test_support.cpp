/*
 * Supplies what system tests share: temporary directories, file access, polling, child processes,
 * and clients for the simulator and log sockets. A Process sends its child's output to files,
 * which can be read while it runs and disappear with the object. Polling goes through
 * wait_until(), which Process::wait(), LogSink::wait_for() and start_modemsim() build on. A
 * UnitRoot fills its directory by running the mkroot script, and its env() gives child programs
 * the root and time scale they are to use.
 */
#include "test_support.h"

#include "datagram.h"
#include "unique_fd.h"
#include "wire/gui_frame.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace zept::test {

std::string source_dir() { return ZEPT_TEST_SOURCE_DIR; }
std::string bin_dir() { return ZEPT_TEST_BIN_DIR; }
std::string test_bin_dir() { return ZEPT_TEST_HELPER_DIR; }

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zept-test-XXXXXX";
  // mkdtemp() replaces the X's in place, so it needs a writable buffer that ends in a NUL.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
  path_ = name.data();
}

TempDir::~TempDir() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so callers cannot tell it from an empty
  // file.
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
}

bool path_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                std::chrono::milliseconds step) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The condition is tested before the deadline, so it runs at least once even with a zero
    // timeout, and once more after the last sleep. The wait can overrun by about one step plus the
    // time done() takes.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
}

namespace {

std::vector<std::string> merged_environment(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> all;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    size_t equals = text.find('=');
    // Splits at the first '=', so a value may itself contain one: "A=b=c" gives key "A" and value
    // "b=c".
    if (equals != std::string::npos) all[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // The extras go in last and replace inherited values; the map leaves one entry per key.
  for (const auto& [key, value] : extra) all[key] = value;
  std::vector<std::string> out;
  for (const auto& [key, value] : all) out.push_back(key + "=" + value);
  return out;
}

// Follows the shell's convention: exit status 3 gives 3, and death by SIGKILL (9) gives 137.
int decode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Test programs run in sandboxes of their own, where process ids repeat, so
// the output files get names no other test program can hold.
std::string fresh_output_prefix() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zept-proc-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  // The empty file stays on disk to hold the name while ".out" and ".err" are in use beside it;
  // ~Process() removes it.
  close(fd);
  return std::string(name.data());
}

}  // namespace

Process::Process(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env, const std::string& output_prefix) {
  std::string prefix = output_prefix;
  if (prefix.empty()) {
    prefix = fresh_output_prefix();
    // Set only for a prefix made here, so the destructor does not unlink a path the caller chose.
    prefix_path_ = prefix;
  }
  stdout_path_ = prefix + ".out";
  stderr_path_ = prefix + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child that reads standard input gets end of file at once instead of waiting on the test's
  // terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // envp points into these strings, so they must stay alive and unchanged until the spawn call
  // returns.
  std::vector<std::string> environment = merged_environment(env);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp() returns the error number itself, so the message is made from rc, not errno.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
}

Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // The source gives up the pid, so its destructor will not kill the child that now belongs
    // here.
    pid_ = std::exchange(other.pid_, -1);
    status_ = other.status_;
    stdout_path_ = std::move(other.stdout_path_);
    stderr_path_ = std::move(other.stderr_path_);
    prefix_path_ = std::move(other.prefix_path_);
  }
  return *this;
}

Process::~Process() {
  // A child not yet reaped is killed and then waited for, which leaves no zombie. The output files
  // go next, so their text must be read while the object lives.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
  if (!stdout_path_.empty()) unlink(stdout_path_.c_str());
  if (!stderr_path_.empty()) unlink(stderr_path_.c_str());
  if (!prefix_path_.empty()) unlink(prefix_path_.c_str());
}

bool Process::running() {
  // Once the status is stored the child has been reaped and its pid may belong to another process,
  // so waitpid() is not called again.
  if (pid_ <= 0 || status_) return false;
  int status;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    status_ = decode(status);
    return false;
  }
  return true;
}

void Process::signal(int number) {
  // running() reaps a child that has ended, so no signal goes to a pid that is no longer its own.
  if (running()) kill(pid_, number);
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  wait_until([&] { return !running(); }, timeout, std::chrono::milliseconds(5));
  // Still empty after a timeout; the child goes on running and can be waited for again.
  return status_;
}

std::string Process::stdout_text() const { return read_file(stdout_path_); }
std::string Process::stderr_text() const { return read_file(stderr_path_); }

RunResult run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              std::chrono::milliseconds timeout) {
  Process process(argv, env);
  RunResult result;
  std::optional<int> status = process.wait(timeout);
  // A timeout is reported as -1, with the output written so far; the child is killed when process
  // goes out of scope on return.
  result.status = status ? *status : -1;
  result.out = process.stdout_text();
  result.err = process.stderr_text();
  return result;
}

std::optional<std::string> gui_command(const std::string& command, double wait_seconds) {
  UniqueFd fd = unbound_udp();
  if (!send_gui_command(fd.get(), command)) return std::nullopt;
  return receive_gui_reply(fd.get(), wait_seconds);
}

std::string modemsim_control(const std::string& socket_path, const std::string& line) {
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, because the copy below includes the closing NUL.
  if (!fd || socket_path.size() >= sizeof address.sun_path) return "";
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "";
  std::string request = line + "\n";
  if (write(fd.get(), request.data(), request.size()) != static_cast<ssize_t>(request.size()))
    return "";
  std::string reply;
  char buffer[4096];
  while (true) {
    if (!reply.empty() && reply.back() == '\n') {
      // The search skips the final newline to find where the last line starts: in "a\nOK\n" (5
      // bytes) it begins at index 3 and finds the newline at 1, so last is "OK\n" and reading
      // stops. Earlier lines stay in the reply.
      size_t start = reply.rfind('\n', reply.size() - 2);
      std::string last = start == std::string::npos ? reply : reply.substr(start + 1);
      if (last.starts_with("OK") || last.starts_with("ERROR")) break;
    }
    ssize_t got = read(fd.get(), buffer, sizeof buffer);
    // On end of stream or an error the caller gets what has arrived so far, perhaps without a
    // closing OK or ERROR line.
    if (got <= 0) break;
    reply.append(buffer, static_cast<size_t>(got));
  }
  return reply;
}

UnitRoot::UnitRoot() {
  RunResult made = run({source_dir() + "/scripts/mkroot", dir_.path()},
                       {{"ZEPT_BIN_DIR", bin_dir()}});
  if (made.status != 0) throw std::runtime_error("mkroot failed: " + made.err);
}

int running_processes(const std::string& name) {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may itself hold spaces or parentheses, hence the first '(' and the
    // last ')'. In "12 (a b) S 1" they are at 3 and 7, and the state letter is at 9. Zombies are
    // not counted. The kernel cuts the name to 15 characters, so a longer argument matches
    // nothing.
    size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) continue;
    if (line.substr(open + 1, close - open - 1) == name && line[close + 2] != 'Z') ++count;
  }
  closedir(proc);
  return count;
}

Process start_modemsim(const UnitRoot& root, double time_scale) {
  Process simulator({root / "/bin/modemsim", "--instant", "--link", root / "/dev/ttyS0", "--control",
                     root / "/var/run/modemsim.ctl", "--log", root / "/var/log/modemsim.log"},
                    root.env(time_scale), root / "/var/log/modemsim");
  // The control socket's path is the sign that the simulator is up, so modemsim_control() can
  // follow.
  wait_until([&] { return path_exists(root / "/var/run/modemsim.ctl"); }, std::chrono::seconds(10));
  return simulator;
}

std::string modemsim_log_tail(const UnitRoot& root, size_t bytes) {
  std::string log = read_file(root / "/var/log/modemsim.log");
  if (log.size() > bytes) log = log.substr(log.size() - bytes);
  return "modemsim traffic (end):\n" + log;
}

std::map<std::string, std::string> UnitRoot::env(double time_scale) const {
  return {{"ZEPT_ROOT", dir_.path()}, {"ZEPT_TIME_SCALE", std::to_string(time_scale)}};
}

LogSink::LogSink(const std::string& host_socket_path) : path_(host_socket_path) {
  // Non-blocking, so that lines() can empty the queue and return instead of waiting for the next
  // message.
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd_ < 0 || path_.size() >= sizeof address.sun_path)
    throw std::runtime_error("cannot make log socket " + path_);
  std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  // bind() fails on a path that already exists, even a socket file left behind by an ended
  // process.
  unlink(path_.c_str());
  if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot bind " + path_ + ": " + std::strerror(errno));
}

LogSink::~LogSink() {
  if (fd_ >= 0) close(fd_);
  unlink(path_.c_str());
}

// Moves the queued datagrams, one entry each, into lines_, which keeps growing; earlier lines are
// returned again on later calls. A datagram longer than the buffer is cut to 8192 bytes.
const std::vector<std::string>& LogSink::lines() {
  char buffer[8192];
  while (true) {
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0) break;
    lines_.emplace_back(buffer, static_cast<size_t>(n));
  }
  return lines_;
}

std::optional<std::string> LogSink::wait_for(const std::string& text,
                                             std::chrono::milliseconds timeout) {
  std::optional<std::string> found;
  wait_until(
      [&] {
        // Each try searches from the oldest line kept, so a message that came before the call also
        // counts, and the earliest match is returned.
        for (const std::string& line : lines())
          if (line.find(text) != std::string::npos) {
            found = line;
            return true;
          }
        return false;
      },
      timeout);
  return found;
}

}  // namespace zept::test
