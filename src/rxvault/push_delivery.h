// rxvault's side of push (non-polling) delivery, as the request server sees
// it: it is told when a message was queued, hears pushpost's datagrams and
// is reset when delivery is switched off. The hand-over to pushpost plugs in
// behind this interface.
#pragma once

#include <memory>
#include <string_view>

namespace zept::rxvault {

class PushDelivery {
 public:
  virtual ~PushDelivery() = default;

  // A message was stored while delivery is on, or pushpost asked for data.
  virtual void deliver_unread() = 0;

  // A datagram from pushpost on /var/run/TEMP_UNIXSOCKETHTTP; `socket_fd` is
  // that bound socket, the one rxvault sends to pushpost from.
  virtual void handle_pushpost_message(std::string_view text, int socket_fd) = 0;

  // Delivery was switched off: any delivery in progress is forgotten.
  virtual void reset() = 0;
};

// Until the hand-over to pushpost exists, messages stay queued in
// Undelivered.db; this records that in the debug log.
std::unique_ptr<PushDelivery> make_queue_only_push_delivery();

}  // namespace zept::rxvault
