// Where msgcore's outgoing datagrams go: the transceivers' command ports and
// the load balancer's answer port. Behind an interface so the queue can be
// exercised without sockets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "unique_fd.h"

namespace zept::msgcore {

class Outlets {
 public:
  virtual ~Outlets() = default;
  // One datagram to the transceiver of modem `modem_number` (1 to 8).
  virtual bool to_mlink(int modem_number, std::string_view bytes) = 0;
  // One datagram to the load balancer.
  virtual bool to_spreader(std::string_view bytes) = 0;
};

// The real outlets: two unbound UDP sockets made at start-up.
class SocketOutlets : public Outlets {
 public:
  SocketOutlets() = default;
  SocketOutlets(UniqueFd mlink_fd, UniqueFd spreader_fd, uint16_t spreader_port);
  bool to_mlink(int modem_number, std::string_view bytes) override;
  bool to_spreader(std::string_view bytes) override;
  int mlink_fd() const { return mlink_fd_.get(); }
  int spreader_fd() const { return spreader_fd_.get(); }

 private:
  UniqueFd mlink_fd_;
  UniqueFd spreader_fd_;
  uint16_t spreader_port_ = 0;
};

// Sleeps 2 seconds, then sends one command datagram (transceiver_command.h)
// from a fresh socket to the command port of modem 1 to 8. "SUCCESS", or
// "ERROR" when no socket could be made.
std::string send_to_mlink_port(int modem_number, std::string_view datagram);

}  // namespace zept::msgcore
