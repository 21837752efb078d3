// A slave's send interface as the balancer meets it: a TCP server on
// 127.0.0.1 that answers each connection as the test scripts it and keeps
// every request line it was sent.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zept::spreader::test {

class FakeSlave {
 public:
  enum class Way {
    answer,   // reads the line, writes the text and closes
    silent,   // reads the line and never answers (the connection stays)
    close,    // reads the line and closes without a word
  };
  struct Reply {
    Way way = Way::answer;
    std::string text;
  };

  // `fallback` answers every connection the script does not cover.
  explicit FakeSlave(Reply fallback = {Way::answer, "OK 1 0\r\n"}) : fallback_(std::move(fallback)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(fd_, 16);
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeSlave() {
    stop_ = true;
    thread_.join();
    for (int held : held_) close(held);
    close(fd_);
  }
  FakeSlave(const FakeSlave&) = delete;
  FakeSlave& operator=(const FakeSlave&) = delete;

  int port() const { return port_; }
  // The next connections' replies, in order.
  void script(std::vector<Reply> replies) {
    std::lock_guard lock(mutex_);
    for (Reply& r : replies) script_.push_back(std::move(r));
  }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string line;
      char buffer[8192];
      while (line.find('\n') == std::string::npos) {
        pollfd c{client, POLLIN, 0};
        if (poll(&c, 1, 2000) <= 0) break;
        ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        line.append(buffer, static_cast<size_t>(got));
      }
      Reply reply;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(line);
        if (script_.empty()) {
          reply = fallback_;
        } else {
          reply = script_.front();
          script_.pop_front();
        }
      }
      if (reply.way == Way::silent) {
        held_.push_back(client);
        continue;
      }
      if (reply.way == Way::answer) send(client, reply.text.data(), reply.text.size(), MSG_NOSIGNAL);
      close(client);
    }
  }

  Reply fallback_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::deque<Reply> script_;
  std::vector<std::string> requests_;
  std::vector<int> held_;
  std::thread thread_;
};

// Collects what the programs log to a socket at `path` on a thread of its
// own, so a burst of lines never finds the socket's short queue full.
class LogCollector {
 public:
  explicit LogCollector(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    unlink(path.c_str());
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    thread_ = std::thread([this] {
      char buffer[8192];
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        ssize_t got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0) continue;
        std::lock_guard lock(mutex_);
        lines_.emplace_back(buffer, static_cast<size_t>(got));
      }
    });
  }
  ~LogCollector() {
    stop_ = true;
    thread_.join();
    close(fd_);
    unlink(path_.c_str());
  }
  LogCollector(const LogCollector&) = delete;
  LogCollector& operator=(const LogCollector&) = delete;

  // True once a line holding `text` came (waiting a little for the last ones).
  bool has(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      {
        std::lock_guard lock(mutex_);
        for (const std::string& line : lines_)
          if (line.find(text) != std::string::npos) return true;
      }
      poll(nullptr, 0, 10);
    }
    return false;
  }
  bool has_none(const std::string& text) {
    poll(nullptr, 0, 30);
    std::lock_guard lock(mutex_);
    for (const std::string& line : lines_)
      if (line.find(text) != std::string::npos) return false;
    return true;
  }
  std::string all() {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const std::string& line : lines_) out += line + "\n";
    return out;
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

}  // namespace zept::spreader::test
