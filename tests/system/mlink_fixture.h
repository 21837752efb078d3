// A unit root for the transceiver alone: the test stands in for msgcore (the
// shared memory, the pid file, the socket mlink reports to and the job
// references and commands on its command port) and for the modem (FakeModem on dev/ttyS0).
#pragma once

#include <gtest/gtest.h>
#include <sys/shm.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "datagram.h"
#include "mlink_fake_modem.h"
#include "shared_memory.h"
#include "test_support.h"
#include "wire/endpoints.h"
#include "wire/job_file.h"
#include "wire/job_reference.h"
#include "wire/mlink_pid_record.h"
#include "wire/transceiver_command.h"
#include "wire/transceiver_report.h"

namespace mlinktest {

using namespace std::chrono_literals;
namespace endpoints = zept::endpoints;

inline constexpr double kScale = 0.02;

class MlinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    zept::test::write_file(root / zept::kMlinkPidFile, std::string(152, '\0'));
    hp = zept::SharedSegment::create(endpoints::kHighPriorityKey, endpoints::kHighPrioritySegmentSize, 0777);
    usable = zept::SharedSegment::create(endpoints::kModemStatusKey, 1, 0666);
    ASSERT_TRUE(hp.valid());
    ASSERT_TRUE(usable.valid());
    std::fill(hp.bytes(), hp.bytes() + endpoints::kHighPrioritySegmentSize, 0);
    usable.bytes()[0] = '0';
    msgcore = zept::bind_unix_datagram(root / endpoints::kMsgcoreSocket, true);
    ASSERT_TRUE(msgcore.valid());
    log = std::make_unique<zept::test::LogSink>(root / "/dev/log");
    modem = std::make_unique<FakeModem>(root / "/dev/ttyS0");
  }

  void TearDown() override {
    mlink.signal(SIGKILL);
    mlink.wait(5s);
    hp.remove();
    usable.remove();
  }

  void start(double scale = kScale) {
    mlink = zept::test::Process({root / "/bin/mlink", "/dev/ttyS0"}, root.env(scale),
                                root / "/var/log/mlink" + std::to_string(++starts));
  }

  // Starts mlink and waits for its first request for work.
  void start_and_wait_ready() {
    start();
    ASSERT_TRUE(wait_message([](const std::string& m) { return m == zept::kNextJobRequest; }, 30s))
        << mlink.stderr_text().substr(0, 4000);
  }

  // What mlink sent to msgcore so far.
  const std::vector<std::string>& messages() {
    for (;;) {
      zept::Datagram datagram;
      if (zept::receive_datagram(msgcore.get(), 2048, datagram) < 0) break;
      received.push_back(datagram.bytes);
    }
    return received;
  }

  size_t count_messages(const std::string& text) {
    size_t n = 0;
    for (const std::string& m : messages()) n += m == text;
    return n;
  }

  // Waits for a message that matches and was not yet taken; takes it.
  bool wait_message(const std::function<bool(const std::string&)>& match,
                    std::chrono::milliseconds timeout = 20s) {
    return zept::test::wait_until(
        [&] {
          if (log) log->lines();
          const auto& all = messages();
          for (size_t i = taken; i < all.size(); ++i)
            if (match(all[i])) {
              taken = i + 1;
              return true;
            }
          return false;
        },
        timeout);
  }
  bool wait_message_text(const std::string& text, std::chrono::milliseconds timeout = 20s) {
    return wait_message([&](const std::string& m) { return m == text; }, timeout);
  }

  // Log lines holding `text`.
  std::vector<std::string> log_lines(const std::string& text) {
    std::vector<std::string> found;
    if (!log) return found;
    for (const std::string& line : log->lines())
      if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }
  bool wait_log(const std::string& text, std::chrono::milliseconds timeout = 20s) {
    return zept::test::wait_until([&] { return !log_lines(text).empty(); }, timeout);
  }

  // Waits until the modem took `count` message bodies.
  bool wait_submitted(size_t count, std::chrono::milliseconds timeout = 30s) {
    return zept::test::wait_until(
        [&] {
          if (log) log->lines();
          messages();
          return modem->submitted().size() >= count;
        },
        timeout);
  }

  // Writes a job file under /var/tmp and gives its unit path.
  std::string write_job(const std::string& name, int encoding, const std::string& text,
                        const std::vector<std::string>& recipients) {
    zept::JobFile job;
    job.encoding = encoding;
    job.text = text;
    job.recipients = recipients;
    std::string unit = "/var/tmp/" + name;
    zept::test::write_file(root / unit, zept::encode_job_file(job));
    return unit;
  }

  void send_reference(const std::string& text, size_t padded = zept::kJobReferenceSize) {
    send_datagram(padded ? zept::nul_padded(text, padded) : text);
  }
  // A datagram as it stands, such as a command of wire/transceiver_command.h.
  void send_datagram(const std::string& bytes) {
    ASSERT_TRUE(zept::send_udp_once(endpoints::transceiver_port(1), bytes));
  }

  void set_high_priority_waiting(bool waiting) {
    uint16_t flag = waiting ? 1 : 0;
    std::memcpy(hp.bytes(), &flag, sizeof flag);
  }

  zept::test::UnitRoot root;
  zept::SharedSegment hp;
  zept::SharedSegment usable;
  zept::UniqueFd msgcore;
  std::unique_ptr<zept::test::LogSink> log;
  std::unique_ptr<FakeModem> modem;
  zept::test::Process mlink;
  std::vector<std::string> received;
  size_t taken = 0;
  int starts = 0;
};

}  // namespace mlinktest
