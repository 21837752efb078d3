// The GUI port's pairs: every client sends its command's length in one
// datagram and the command in the next. Clients send at the same time, so
// the pairs of others may come between a client's two datagrams; the length
// waits here, per client address, until that client's command comes. A
// length whose command never comes is forgotten after a while, and only so
// many wait at once.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "datagram.h"

namespace zept::msgcore {

class GuiPairing {
 public:
  // How long a length waits for its command (unit seconds), and how many
  // lengths wait at once.
  static constexpr double kLengthLifetime = 5.0;
  static constexpr size_t kMaxWaitingLengths = 64;

  // A datagram read at `now` (monotonic seconds). The command, cut to its
  // length, when the datagram completes its sender's pair; none when it was
  // a length (it waits) or is neither (dropped).
  std::optional<std::string> take(const Datagram& datagram, double now);

  // Forgets the lengths that have waited too long by `now`. Called when the
  // socket has just been read empty: any command sent in time has been read.
  void forget_stale(double now);

  size_t waiting() const { return waiting_.size(); }

 private:
  struct Waiting {
    sockaddr_storage from;
    socklen_t from_length;
    size_t length;
    double since;
  };
  std::vector<Waiting> waiting_;
};

}  // namespace zept::msgcore
