// rxvault's side of push (non-polling) delivery, as the request server sees
// it: it is told when a message was queued, hears pushpost's datagrams and
// is reset when delivery is switched off.
//
// One post is outstanding at a time: the queued entries go into a body that
// is handed to pushpost in two files and a datagram, and leave the queue
// only when pushpost reports success.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "post_body.h"
#include "undelivered_queue.h"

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

  // Delivery was switched on (at start-up too): a hand-over that a running
  // pushpost may still be posting is waited for.
  virtual void resume() {}
};

// Messages stay queued in Undelivered.db; this records that in the debug log.
std::unique_ptr<PushDelivery> make_queue_only_push_delivery();

// The datagram to pushpost; false when it could not be sent.
using PushpostSender = std::function<bool(std::string_view bytes)>;

class NonPollingDelivery final : public PushDelivery {
 public:
  NonPollingDelivery(UndeliveredQueue& queue, PushpostSender send);

  // nonpolling_deliver_unread
  void deliver_unread() override;
  // validate_req_from_pushpost
  void handle_pushpost_message(std::string_view text, int socket_fd) override;
  void reset() override;
  void resume() override;

  bool waiting() const { return waiting_; }
  bool more_deliveries() const { return more_deliveries_; }

  // Seams for tests: where the settings and the modems' own numbers come
  // from, and how old (unit seconds) a hand-over may grow before it is
  // given up.
  std::function<NonPollingSettings()> read_settings = read_nonpolling_settings;
  std::function<std::string(int)> own_number = unit_own_number;
  double stale_after = 300;

 private:
  void interval_deliver_unread(const NonPollingSettings& settings);
  void set_messages_read();
  void message_failure();
  bool handover_abandoned();

  UndeliveredQueue& queue_;
  PushpostSender send_;
  bool in_process_ = false;
  bool waiting_ = false;
  bool more_deliveries_ = false;
};

}  // namespace zept::rxvault
