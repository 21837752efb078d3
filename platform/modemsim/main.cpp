// modemsim: a GSM modem on a pseudo-terminal, for a unit without one.
//   modemsim --link PATH [--control SOCKET] [--log FILE] [--instant]
//            [--delay NAME=MS]... [--wind-mask N] [--no-sim]
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control_server.h"
#include "modem.h"
#include "pty_line.h"
#include "time_scale.h"
#include "traffic_log.h"

using namespace modemsim;

namespace {

// A signal handler may do very little; setting a flag of this type is allowed, and the main loop
// does the actual stopping.
volatile sig_atomic_t stop_requested = 0;
void on_stop(int) { stop_requested = 1; }

void usage() {
  fprintf(stderr,
          "usage: modemsim --link PATH [--control SOCKET] [--log FILE] [--instant]\n"
          "                [--delay NAME=MS]... [--wind-mask N] [--no-sim]\n"
          "  delays: command storage prompt send reset boot sim-ready ack-timeout (unit milliseconds)\n");
}

// Reads NAME=MS into the matching field in seconds: "boot=1500" sets timing.boot to 1.5. An
// unknown name, trailing characters, and negative or non-finite numbers return false.
bool set_delay(ModemTiming& timing, const std::string& setting) {
  size_t eq = setting.find('=');
  if (eq == std::string::npos) return false;
  std::string name = setting.substr(0, eq);
  char* end = nullptr;
  double millis = strtod(setting.c_str() + eq + 1, &end);
  if (*end != '\0' || millis < 0 || !std::isfinite(millis)) return false;
  double seconds = millis / 1000;
  if (name == "command") timing.command = seconds;
  else if (name == "storage") timing.storage = seconds;
  else if (name == "prompt") timing.prompt = seconds;
  else if (name == "send") timing.send = seconds;
  else if (name == "reset") timing.reset_answer = seconds;
  else if (name == "boot") timing.boot = seconds;
  else if (name == "sim-ready") timing.sim_ready = seconds;
  else if (name == "ack-timeout") timing.ack_timeout = seconds;
  else return false;
  return true;
}

// Bytes for the line; when nobody reads it for long the oldest are dropped,
// as a real modem's output goes nowhere without a terminal.
class LineWriter {
 public:
  void add(std::string text) { pending_ += text; }
  bool pending() const { return !pending_.empty(); }
  // Writes until the descriptor takes no more; what is left waits for the next call. The limit is
  // applied after writing, so bytes are dropped only if they could not be sent.
  void flush(int fd) {
    while (!pending_.empty()) {
      ssize_t n = write(fd, pending_.data(), pending_.size());
      if (n > 0) {
        pending_.erase(0, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    constexpr size_t kLimit = 64 * 1024;
    // Cuts from the front, keeping the newest 64 KiB.
    if (pending_.size() > kLimit) pending_.erase(0, pending_.size() - kLimit);
  }

 private:
  std::string pending_;
};

}  // namespace

// Sets everything up, then runs modem, serial line and control socket in one thread around a
// single ppoll. Bad usage exits with 2, a failure at run time with 1.
int main(int argc, char** argv) {
  std::string link_path;
  std::string control_path;
  std::string log_path;
  bool instant = false;
  bool no_sim = false;
  ModemConfig config;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as the option's value and advances i, so the loop does not read it
    // as an option. It exits when there is none.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        fprintf(stderr, "modemsim: %s needs a value\n", name);
        exit(2);
      }
      return argv[++i];
    };
    if (arg == "--link") link_path = value("--link");
    else if (arg == "--control") control_path = value("--control");
    else if (arg == "--log") log_path = value("--log");
    else if (arg == "--instant") instant = true;
    else if (arg == "--no-sim") no_sim = true;
    else if (arg == "--wind-mask") config.wind_mask = atoi(value("--wind-mask"));
    else if (arg == "--delay") {
      if (!set_delay(config.timing, value("--delay"))) {
        fprintf(stderr, "modemsim: bad --delay (NAME=MS)\n");
        return 2;
      }
    } else if (arg == "-h" || arg == "--help") {
      usage();
      return 0;
    } else {
      fprintf(stderr, "modemsim: unknown argument %s\n", arg.c_str());
      usage();
      return 2;
    }
  }
  if (link_path.empty()) {
    usage();
    return 2;
  }
  setenv("LC_ALL", "C", 1);
  // Writing to a closed peer then fails with EPIPE instead of ending the process, and a terminal
  // hangup does not end it either.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  struct sigaction stop {};
  stop.sa_handler = on_stop;
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  sigset_t blocked, waiting_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  // The stop signals are blocked except during ppoll, which swaps in waiting_mask. Otherwise a
  // signal arriving between the test of stop_requested and the sleep would go unnoticed until the
  // sleep ended.
  sigprocmask(SIG_BLOCK, &blocked, &waiting_mask);
  sigdelset(&waiting_mask, SIGTERM);
  sigdelset(&waiting_mask, SIGINT);

  config.timing = config.timing.scaled(zept::time_scale());
  if (instant) config.timing = config.timing.instant();

  // Declared before the modem and the control server, whose loggers hold a reference to it, so it
  // is destroyed after them.
  TrafficLog traffic;
  if (!log_path.empty() && !traffic.open(log_path)) {
    fprintf(stderr, "modemsim: cannot open log %s: %s\n", log_path.c_str(), strerror(errno));
    return 1;
  }
  PtyLine line;
  std::string error;
  if (!line.open(link_path, &error)) {
    fprintf(stderr, "modemsim: %s\n", error.c_str());
    return 1;
  }
  Modem modem(config, zept::monotonic_seconds());
  modem.set_traffic_log([&traffic](std::string_view direction, std::string_view text) {
    traffic.write(direction, text);
  });
  if (no_sim) modem.remove_sim();
  ControlServer control;
  control.set_logger([&traffic](std::string_view text) { traffic.write("**", "control: " + std::string(text)); });
  if (!control_path.empty() && !control.open(control_path, &error)) {
    fprintf(stderr, "modemsim: %s\n", error.c_str());
    return 1;
  }
  traffic.write("**", "modemsim on " + line.terminal_name() + " linked at " + link_path);
  fprintf(stderr, "modemsim: %s linked at %s\n", line.terminal_name().c_str(), link_path.c_str());

  LineWriter writer;
  std::vector<pollfd> fds;
  while (!stop_requested) {
    double now = zept::monotonic_seconds();
    // Timers run first, so waiters are judged on the modem's current state and any output due goes
    // out before the sleep. Output caused by input further down is picked up here on the next
    // turn, again before sleeping.
    modem.advance(now);
    control.check_waiters(modem, now);
    writer.add(modem.take_output());
    writer.flush(line.fd());

    // Sleeps at most one second, or until the nearest deadline. One already past gives 0, so ppoll
    // returns at once.
    double wait = 1.0;
    for (auto deadline : {modem.next_deadline(), control.next_deadline()})
      if (deadline) wait = std::min(wait, std::max(0.0, *deadline - now));
    // Splits the seconds for ppoll: 0.25 becomes 0 s and 250000000 ns.
    timespec timeout{static_cast<time_t>(wait), static_cast<long>((wait - std::floor(wait)) * 1e9)};

    fds.clear();
    // POLLOUT is asked for only with bytes pending; otherwise a writable line would wake the loop
    // constantly.
    fds.push_back(pollfd{line.fd(), static_cast<short>(POLLIN | (writer.pending() ? POLLOUT : 0)), 0});
    if (!control_path.empty()) control.add_poll(fds);
    int ready = ppoll(fds.data(), fds.size(), &timeout, &waiting_mask);
    if (ready < 0) {
      // A stop signal lands here, and the loop condition then ends the loop.
      if (errno == EINTR) continue;
      fprintf(stderr, "modemsim: poll: %s\n", strerror(errno));
      return 1;
    }
    // Read again because ppoll may have slept since the last reading.
    now = zept::monotonic_seconds();
    if (fds[0].revents & POLLIN) {
      char buffer[4096];
      ssize_t n = read(line.fd(), buffer, sizeof buffer);
      if (n > 0) modem.receive(std::string_view(buffer, static_cast<size_t>(n)), now);
    }
    // Entry 0 is the serial line, so the control server's entries start at 1. The condition must
    // match the one around add_poll, or handle would read entries that were not added.
    if (!control_path.empty()) control.handle(fds, 1, modem, now);
  }
  traffic.write("**", "modemsim stopping");
  return 0;
}
