// msgcore in a sandboxed unit root, with the stand-in transceiver linked as
// <root>/bin/mlink (it records its arguments and datagrams in
// <root>/var/log/fake_mlink.log).
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "test_support.h"
#include "wire/endpoints.h"

namespace zept::test {

// Ends every process named "mlink" in this sandbox.
inline void kill_mlinks() {
  DIR* proc = opendir("/proc");
  if (!proc) return;
  while (dirent* entry = readdir(proc)) {
    std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == "mlink") kill(std::atoi(entry->d_name), SIGKILL);
  }
  closedir(proc);
}

class MsgcoreWithStandIn : public ::testing::Test {
 protected:
  static constexpr double kScale = 0.05;

  void SetUp() override {
    kill_mlinks();
    std::filesystem::remove(root_ / "/bin/mlink");
    std::filesystem::create_symlink(test_bin_dir() + "/msgcore_fake_mlink", root_ / "/bin/mlink");
  }
  void TearDown() override {
    stop();
    kill_mlinks();
  }

  // Starts msgcore and waits until its transceiver socket is bound.
  void start() {
    using namespace std::chrono_literals;
    std::filesystem::remove(root_ / zept::endpoints::kMsgcoreSocket);
    server_ = std::make_unique<Process>(std::vector<std::string>{root_ / "/bin/msgcore"}, root_.env(kScale));
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(root_ / zept::endpoints::kMsgcoreSocket); }, 20s))
        << server_->stderr_text();
  }
  // SIGTERM and its exit status; nullopt when it was not running.
  std::optional<int> stop() {
    using namespace std::chrono_literals;
    if (!server_) return std::nullopt;
    server_->signal(SIGTERM);
    std::optional<int> status = server_->wait(20s);
    server_.reset();
    return status;
  }

  UnitRoot root_;
  std::unique_ptr<Process> server_;
};

}  // namespace zept::test
