// A running modemsim in a unit root, its control client and a terminal on
// its line, for the system tests of the simulated modem.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "test_support.h"

namespace modemsim_test {

class RunningModem {
 public:
  // Starts modemsim on <root>/dev/ttyS0 with its control socket and log,
  // and waits until its SIM is ready.
  explicit RunningModem(const std::vector<std::string>& extra_args = {}, double time_scale = 0.2);
  ~RunningModem();
  std::string tty() const { return root_ / "/dev/ttyS0"; }
  std::string control_path() const { return root_ / "/var/run/modemsim.ctl"; }
  std::string log_path() const { return root_ / "/var/log/modemsim.log"; }
  const zept::test::UnitRoot& root() const { return root_; }
  zept::test::Process& process() { return process_; }
  // One control command through modemctl; the reply text, status in *status.
  std::string control(const std::string& command, int* status = nullptr) const;
  // The "text=" of each submitted message, with its "number=".
  struct Submitted {
    std::string number;
    std::string encoding;
    std::string text;
  };
  std::vector<Submitted> submitted() const;

 private:
  zept::test::UnitRoot root_;
  zept::test::Process process_;
};

// A terminal on the line: raw, like the clients open it.
class Terminal {
 public:
  explicit Terminal(const std::string& path);
  ~Terminal();
  void write(const std::string& bytes);
  // Reads until the text holds `marker`; the text to the marker's end (what
  // follows stays for the next read), or everything read on time-out.
  std::string read_until(const std::string& marker,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Writes a command line with CR and reads to its final OK or error line.
  std::string command(const std::string& line);

 private:
  bool fill(std::chrono::steady_clock::time_point deadline);
  int fd_ = -1;
  std::string pending_;
};

}  // namespace modemsim_test
