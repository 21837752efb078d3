// Helpers for tests that run real programs in a unit root.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zept::test {

// Directories of this build and of the source tree.
std::string source_dir();
std::string bin_dir();       // the programs (build/bin)
std::string test_bin_dir();  // test helper programs

// A fresh directory, removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
bool path_exists(const std::string& path);

// Polls `done` until it is true or `timeout` passes. True when it became true.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(10),
                std::chrono::milliseconds step = std::chrono::milliseconds(10));

// A child process with its own environment additions; standard output and
// error go to files. Killed (SIGKILL) if still running when destroyed.
class Process {
 public:
  Process() = default;
  Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
          const std::string& output_prefix = "");
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  pid_t pid() const { return pid_; }
  bool running();
  // Sends a signal (no-op when already reaped).
  void signal(int number);
  // Waits for the end; the exit status (128 + signal when killed), or nullopt
  // on time-out.
  std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::string stdout_text() const;
  std::string stderr_text() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string stdout_path_;
  std::string stderr_path_;
  std::string prefix_path_;  // the placeholder that reserves the name
};

// Runs a command to its end and returns its exit status and output.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};
RunResult run(const std::vector<std::string>& argv,
              const std::map<std::string, std::string>& env = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(60));

// One command to msgcore's GUI port as the web programs send it (the length
// datagram, then the command) and its reply; nullopt when none comes within
// `wait_seconds`.
std::optional<std::string> gui_command(const std::string& command, double wait_seconds = 30);

// One line to a modemsim control socket (a host path) and its whole answer,
// up to its final "OK..." or "ERROR..." line; "" when it cannot connect.
std::string modemsim_control(const std::string& socket_path, const std::string& line);

// Running (not zombie) processes of this name in this sandbox.
int running_processes(const std::string& name);

// A unit root made by scripts/mkroot in a temporary directory.
class UnitRoot {
 public:
  UnitRoot();
  const std::string& path() const { return dir_.path(); }
  // Host path of a unit path.
  std::string operator/(const std::string& unit_path) const { return dir_.path() + unit_path; }
  // Environment for a program of this unit: ZEPT_ROOT and a time scale.
  std::map<std::string, std::string> env(double time_scale = 0.05) const;

 private:
  TempDir dir_;
};

// The simulated modem of a unit root on <root>/dev/ttyS0 (instant answers),
// with its control socket <root>/var/run/modemsim.ctl (waited for) and its
// traffic in <root>/var/log/modemsim.log.
Process start_modemsim(const UnitRoot& root, double time_scale);
// The end of that traffic log, for failure messages.
std::string modemsim_log_tail(const UnitRoot& root, size_t bytes = 3000);

// Binds <root>/dev/log and collects the lines programs log there.
class LogSink {
 public:
  explicit LogSink(const std::string& host_socket_path);
  ~LogSink();
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;
  // Lines received so far (reads what is waiting).
  const std::vector<std::string>& lines();
  // Waits until a line containing `text` arrives; the line, or nullopt.
  std::optional<std::string> wait_for(const std::string& text,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  int fd_ = -1;
  std::string path_;
  std::vector<std::string> lines_;
};

}  // namespace zept::test
