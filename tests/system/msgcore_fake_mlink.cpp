// A stand-in transceiver for msgcore's system tests: records how it was
// started and every datagram on its command port (UDP 40403), writes its pid
// record and lists the job references it takes in the unfinished-jobs file
// as the real one does, and ends on SIGTERM.
//   <root>/var/log/fake_mlink.log: "start <pid> <argv0> <argv1>", "stop <pid>",
//   "datagram <pid> <text up to its first NUL> <byte count>", "nobind <pid>".
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "datagram.h"
#include "wire/endpoints.h"
#include "wire/mlink_pid_record.h"
#include "wire/transceiver_command.h"
#include "wire/unfinished_jobs.h"
#include "unit_path.h"

namespace {

volatile sig_atomic_t stop = 0;
void on_term(int) { stop = 1; }

void record(const std::string& line) {
  FILE* log = std::fopen(zept::unit_path("/var/log/fake_mlink.log").c_str(), "a");
  if (!log) return;
  std::fprintf(log, "%s\n", line.c_str());
  std::fclose(log);
}

}  // namespace

int main(int argc, char** argv) {
  std::string pid = std::to_string(getpid());
  std::string device = argc > 1 ? argv[argc - 1] : "";
  record("start " + pid + " " + argv[0] + " " + device);
  struct sigaction action {};
  action.sa_handler = on_term;
  sigaction(SIGTERM, &action, nullptr);

  zept::MlinkPidRecord self;
  self.device = device;
  self.pid = static_cast<uint16_t>(getpid());
  zept::write_mlink_pid_record(zept::kMlinkPidFile, 0, self);

  std::vector<std::string> held = zept::read_unfinished_jobs();
  zept::UniqueFd port = zept::bind_udp_loopback(zept::endpoints::transceiver_port(1));
  if (!port) record("nobind " + pid);
  while (!stop) {
    if (!port) {
      usleep(20000);
      continue;
    }
    if (zept::wait_readable(port.get(), 0.05) != 1) continue;
    zept::Datagram datagram;
    long got = zept::receive_datagram(port.get(), 5120, datagram);
    if (got < 0) continue;
    record("datagram " + pid + " " + std::string(datagram.text()) + " " + std::to_string(got));
    if (!datagram.text().empty() && !zept::decode_transceiver_command(datagram.text())) {
      held.emplace_back(datagram.text());
      zept::write_unfinished_jobs(held);
    }
  }
  record("stop " + pid);
  return 0;
}
