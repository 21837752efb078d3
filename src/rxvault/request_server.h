// rxvault's sockets and its one loop, `process_request`: msgcore's messages
// on /var/run/INBOXSQL_SMS, the web pages' requests, the polling receive
// interface and, while push delivery is on, pushpost's datagrams.
#pragma once

#include "inbox_service.h"
#include "recv_api.h"
#include "unique_fd.h"

namespace zept::rxvault {

class RequestServer {
 public:
  explicit RequestServer(InboxService& service)
      : service_(service), recv_api_(service.store.database()) {}

  // Binds the three request sockets; false (and none kept) when one fails.
  bool bind_request_sockets();

  // Switches push delivery; binding its socket may fail (false, stays off).
  bool set_push_delivery(bool on);

  // One datagram to pushpost from the bound push delivery socket; false
  // when delivery is off or it could not be sent.
  bool send_to_pushpost(std::string_view bytes);

  // Serves until the wait fails; returns that failure's errno.
  int process_request();

  // One datagram from each socket.
  void handle_inbox_sms();
  void handle_html_cm();
  void handle_recvapi();
  void handle_pushpost();

  RecvApi& recv_api() { return recv_api_; }

 private:
  void store_record(int32_t announced_length);
  void switch_push_delivery(bool on);

  InboxService& service_;
  RecvApi recv_api_;
  UniqueFd inbox_sms_;
  UniqueFd html_cm_;
  UniqueFd recvapi_;
  UniqueFd pushpost_;
};

// The push state rxvault starts with, from the key "status" of
// /var/config/http_server_conf: on unless it is "disable"; off when the file
// or the key is missing.
bool push_delivery_configured();

}  // namespace zept::rxvault
