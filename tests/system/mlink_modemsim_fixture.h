// The transceiver against the unit's modem simulator (instant answers): the
// test stands in for msgcore as in MlinkFixture, modemsim for the modem.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include "mlink_fixture.h"

namespace mlinktest {

class MlinkWithModemsim : public MlinkFixture {
 protected:
  void SetUp() override {
    MlinkFixture::SetUp();
    modem.reset();  // the scripted modem gives the line to the simulator
    std::vector<std::string> argv = {root / "/bin/modemsim", "--link", root / "/dev/ttyS0", "--control",
                                     control_path(), "--log", traffic_log_path()};
    for (const std::string& option : simulator_options()) argv.push_back(option);
    simulator = zept::test::Process(argv, root.env(kScale), root / "/var/log/modemsim");
    ASSERT_TRUE(zept::test::wait_until(
        [&] { return zept::test::path_exists(control_path()) && zept::test::path_exists(root / "/dev/ttyS0"); }, 10s));
  }
  void TearDown() override {
    MlinkFixture::TearDown();
    simulator.signal(SIGTERM);
    simulator.wait(5s);
  }

  // Instant answers unless a test asks for the modem's own delays.
  virtual std::vector<std::string> simulator_options() { return {"--instant"}; }

  std::string control_path() { return root / "/var/run/modemsim.ctl"; }
  std::string traffic_log_path() { return root / "/var/log/modemsim.log"; }

  // One control command; the reply lines up to the one beginning OK or ERROR.
  std::string control(const std::string& command) {
    zept::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = control_path();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "no control";
    std::string line = command + "\n";
    if (::write(fd.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "no control";
    std::string reply;
    char buffer[4096];
    for (;;) {
      ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
      if (got <= 0) break;
      reply.append(buffer, static_cast<size_t>(got));
      size_t last = reply.rfind('\n', reply.size() - 2);
      std::string tail = reply.substr(last == std::string::npos ? 0 : last + 1);
      if (reply.back() == '\n' && (tail.rfind("OK", 0) == 0 || tail.rfind("ERROR", 0) == 0)) break;
    }
    return reply;
  }

  // The "message" lines of the submitted listing.
  std::vector<std::string> submitted_lines() {
    std::vector<std::string> lines;
    std::string reply = control("submitted");
    size_t start = 0;
    while (start < reply.size()) {
      size_t end = reply.find('\n', start);
      std::string line = reply.substr(start, end - start);
      if (line.rfind("message ", 0) == 0) lines.push_back(line);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }
  bool wait_simulator_submitted(size_t count, std::chrono::milliseconds timeout = 30s) {
    return zept::test::wait_until([&] {
      log->lines();
      return submitted_lines().size() >= count;
    }, timeout);
  }

  zept::test::Process simulator;
};

}  // namespace mlinktest
