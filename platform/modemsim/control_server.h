// The control socket: a UNIX stream socket serving the control protocol to
// any number of clients, without blocking the modem.
#pragma once

#include <poll.h>

#include <functional>
#include <string>
#include <vector>

#include "modem.h"
#include "unique_fd.h"

namespace modemsim {

class ControlServer {
 public:
  using Logger = std::function<void(std::string_view)>;
  ~ControlServer();
  bool open(const std::string& path, std::string* error);
  void set_logger(Logger logger) { logger_ = std::move(logger); }

  // Adds the descriptors to watch; `handle` takes the results back in the
  // same order, starting at `first`.
  void add_poll(std::vector<pollfd>& fds) const;
  void handle(const std::vector<pollfd>& fds, size_t first, Modem& modem, double now);
  // Answers waiting clients whose condition or time came.
  void check_waiters(Modem& modem, double now);
  // The earliest time a waiting client must be answered.
  std::optional<double> next_deadline() const;

 private:
  struct Client {
    zept::UniqueFd fd;
    std::string input;
    std::string output;
    bool waiting = false;
    size_t wait_count = 0;
    double wait_until = 0;
    bool closing = false;
  };
  void serve_lines(Client& client, Modem& modem, double now);

  zept::UniqueFd listener_;
  std::string path_;
  std::vector<Client> clients_;
  Logger logger_;
};

}  // namespace modemsim
