// The send interface's event loop: the two listening ports as the settings
// file says, every client connection non-blocking with a deadline of its
// own, and the pagefill runs collected. One slow or silent client holds up
// no other.
//
// Settings: the loop looks at /var/config/api.conf once a (scaled) second
// and applies a rewritten file at once (a port moved, a way switched on or
// off); SIGHUP makes it read the file at the next pass regardless. SIGTERM
// and SIGINT end the program.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forwarding.h"
#include "listen_settings.h"
#include "request_framing.h"
#include "send_service.h"
#include "unique_fd.h"

namespace zept::sendapi {

struct ServerOptions {
  RequestLimits limits;
  // Unit seconds a client has for the whole of one request.
  double request_seconds = 20;
  // Unit seconds a kept-alive HTTP connection may rest between requests.
  double idle_seconds = 5;
  // Unit seconds a client has to take our answer.
  double write_seconds = 20;
  // Unit seconds we read and drop what a client still sends after our last
  // answer, so that closing does not reset the connection under the answer.
  double linger_seconds = 2;
  size_t max_connections = 256;
  double settings_check_seconds = 1;
};

class SendApiServer {
 public:
  SendApiServer(SendService& service, PagefillForwarder& forwarder, ServerOptions options = {});
  ~SendApiServer();

  // Installs the signal handlers and serves until SIGTERM or SIGINT; the
  // exit status.
  int run();

 private:
  struct Listener;
  struct Connection;

  void check_settings(bool force);
  void apply_settings(const ListenSettings& settings);
  void accept_all(Listener& listener);
  void on_readable(Connection& connection);
  void on_writable(Connection& connection);
  void on_deadline(Connection& connection);
  void serve_http(Connection& connection);
  void serve_line(Connection& connection, bool at_end);
  Answer answer_http(const HttpRequest& request, const std::string& peer);
  void respond(Connection& connection, std::string bytes, bool close);
  void close(Connection& connection);

  SendService& service_;
  PagefillForwarder& forwarder_;
  ServerOptions options_;
  std::unique_ptr<Listener> http_;
  std::unique_ptr<Listener> tcp_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::string settings_stamp_;
  double next_settings_check_ = 0;
};

}  // namespace zept::sendapi
