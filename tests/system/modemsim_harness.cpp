/*
 * Runs the simulated modem as a child process and gives tests two ways to it: control commands
 * sent through modemctl, and a raw terminal on its serial line. The constructor returns only when
 * the modem reports a ready SIM, so a test can use the line straight away. The terminal collects
 * incoming bytes in one buffer that its reading calls share. What one call leaves there, the next
 * one sees first, so the order of reads matters.
 */
#include "modemsim_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <sstream>
#include <utility>
#include <stdexcept>

namespace modemsim_test {

using namespace zept;

RunningModem::RunningModem(const std::vector<std::string>& extra_args, double time_scale) {
  std::vector<std::string> argv = {test::bin_dir() + "/modemsim", "--link", tty(), "--control", control_path(),
                                   "--log", log_path()};
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  process_ = test::Process(argv, root_.env(time_scale));
  // The status command doubles as the probe: while the control socket is not there yet, the text
  // returned lacks "sim=ready" and the wait goes on.
  bool ready = test::wait_until(
      [this] { return control("status").find("sim=ready") != std::string::npos; }, std::chrono::seconds(20),
      std::chrono::milliseconds(50));
  // A constructor that throws never has its destructor run, so clearing up falls to the members'
  // own destructors.
  if (!ready) throw std::runtime_error("modemsim did not come up: " + process_.stderr_text());
}

RunningModem::~RunningModem() {
  process_.signal(SIGTERM);
  process_.wait(std::chrono::seconds(5));
}

std::string RunningModem::control(const std::string& command, int* status) const {
  std::vector<std::string> argv = {test::bin_dir() + "/modemctl", "--control", control_path()};
  // Splits at white space with no quoting: "-- Into the inbox" becomes four arguments, and a run
  // of blanks counts as one.
  std::istringstream words(command);
  std::string word;
  while (words >> word) argv.push_back(word);
  // The limit lies above the time-outs that tests hand to wait-submitted, such as 40 seconds, so
  // modemctl can report its own time-out first.
  auto result = test::run(argv, {}, std::chrono::seconds(90));
  // Status 1 is an ordinary answer, the modem refusing a command, and its text is returned like
  // that of status 0.
  if (status) *status = result.status;
  // A socket that cannot be used is the harness's failure: show why.
  if (result.status != 0 && result.status != 1)
    return result.out + result.err + " (modemctl status " + std::to_string(result.status) + ")";
  return result.out;
}

std::vector<RunningModem::Submitted> RunningModem::submitted() const {
  std::vector<Submitted> out;
  std::istringstream lines(control("submitted"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("message ", 0) != 0) continue;
    Submitted s;
    // The blank before the key keeps it from matching the tail of a longer one. A missing key
    // gives an empty string.
    auto field = [&line](const std::string& key) {
      size_t start = line.find(" " + key + "=");
      if (start == std::string::npos) return std::string();
      // Skips the blank, the key and the equals sign: 6 + 2 = 8 characters for " number=".
      start += key.size() + 2;
      // For the last field find gives npos; the count is then larger than the line, and substr
      // stops at its end.
      return line.substr(start, line.find(' ', start) - start);
    };
    s.number = field("number");
    s.encoding = field("encoding");
    // The text may hold blanks, so it is taken to the end of the line and not through field(). The
    // 6 is the length of " text=".
    s.text = line.substr(line.find(" text=") + 6);
    out.push_back(s);
  }
  return out;
}

Terminal::Terminal(const std::string& path) {
  // O_NOCTTY keeps the line from becoming the controlling terminal of the test process.
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("cannot open " + path);
  termios settings{};
  tcgetattr(fd_, &settings);
  // Raw mode turns off echo and the translation of CR and LF, so tests can compare replies byte
  // for byte.
  cfmakeraw(&settings);
  tcsetattr(fd_, TCSANOW, &settings);
  // Drops bytes still queued from an earlier user of the line, which would otherwise pass for the
  // first reply.
  tcflush(fd_, TCIOFLUSH);
}

Terminal::~Terminal() {
  if (fd_ >= 0) close(fd_);
}

void Terminal::write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // One call may take only part of the bytes, so the loop sends the rest.
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("write to the line failed");
    done += static_cast<size_t>(n);
  }
}

// Returns false only when the deadline has passed. True does not promise new bytes: callers search
// the buffer again and call once more.
bool Terminal::fill(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return true;
  char buffer[1024];
  ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n > 0) pending_.append(buffer, static_cast<size_t>(n));
  return true;
}

std::string Terminal::read_until(const std::string& marker, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  size_t at;
  // The buffer is searched before any reading, so text left by an earlier call can satisfy the
  // marker at once. On time-out the buffer is handed over and emptied.
  while ((at = pending_.find(marker)) == std::string::npos)
    if (!fill(deadline)) return std::exchange(pending_, std::string());
  // With "\r\n> x" pending and the marker "> ", the first four characters are returned and "x"
  // stays.
  std::string text = pending_.substr(0, at + marker.size());
  pending_.erase(0, at + marker.size());
  return text;
}

std::string Terminal::command(const std::string& line) {
  write(line + "\r");
  // One deadline covers the whole answer; bytes that arrive do not extend it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (true) {
    // A final result is a whole line: OK, ERROR, +CMS ERROR: n or +CME ERROR: n.
    size_t start = 0;
    while (true) {
      // Only lines already closed by CR LF are judged. For "\r\nOK\r\n" the first pass finds an
      // empty line, the second finds OK, and all six characters are returned.
      size_t end = pending_.find("\r\n", start);
      if (end == std::string::npos) break;
      std::string result = pending_.substr(start, end - start);
      if (result == "OK" || result == "ERROR" || result.rfind("+CMS ERROR:", 0) == 0 ||
          result.rfind("+CME ERROR:", 0) == 0) {
        // Starts at the front of the buffer, so unsolicited lines or leftovers that came before
        // the result are part of the text.
        std::string text = pending_.substr(0, end + 2);
        pending_.erase(0, end + 2);
        return text;
      }
      start = end + 2;
    }
    if (!fill(deadline)) return std::exchange(pending_, std::string());
  }
}

}  // namespace modemsim_test
