// txvault: the outbox store. Start-up, then one loop over its two sockets.
#include <sys/select.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "datagram.h"
#include "outbox_schema.h"
#include "pending_records.h"
#include "requests.h"
#include "shell.h"
#include "startup.h"
#include "system_log.h"
#include "wire/endpoints.h"
#include "wire/outbox_request.h"

using namespace zept;
using namespace zept::txvault;

namespace {

// Reads one datagram and serves it; a failed read drops it.
void serve_socket(ServeContext& context, int fd, Endpoint endpoint) {
  Datagram request;
  // select can report a socket as readable when a read would still block; MSG_DONTWAIT keeps such
  // a case from stalling the loop.
  if (receive_datagram(fd, kOutboxRequestMaxBytes, request, MSG_DONTWAIT) < 0) return;
  serve_request(context, endpoint, request.bytes);
}

}  // namespace

int main() {
  use_c_locale();
  // Writing to a peer that has gone then fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  log_open("txvault", LOG_DAEMON);

  OutboxStore store;
  // The store is made ready before either socket is bound, so no request can arrive ahead of it.
  if (int status = start_store(store); status != 0) return status;

  UniqueFd add_socket = bind_unix_datagram(endpoints::kOutboxAddSocket);
  if (!add_socket) {
    std::perror("debug: cannot bind /var/run/SQL_SMS");
    return 1;
  }
  UniqueFd page_socket = bind_unix_datagram(endpoints::kOutboxPageSocket);
  if (!page_socket) {
    std::perror("debug: cannot bind /var/run/SQL_HTML_CM");
    return 1;
  }
  log_text(LOG_INFO, "debug: txvault ready");

  ServeContext context{store, page_socket.get()};
  // What msgcore handed over while we were not there.
  store_pending_records(context);
  while (true) {
    fd_set readable;
    // select overwrites the set with its result, so it is rebuilt on each pass, also after an
    // interrupted call.
    FD_ZERO(&readable);
    FD_SET(add_socket.get(), &readable);
    FD_SET(page_socket.get(), &readable);
    int highest = std::max(add_socket.get(), page_socket.get());
    if (select(highest + 1, &readable, nullptr, nullptr, nullptr) < 0) {
      if (errno == EINTR) continue;
      std::perror("debug: select");
      break;
    }
    // msgcore's socket first.
    if (FD_ISSET(add_socket.get(), &readable))
      serve_socket(context, add_socket.get(), Endpoint::add_socket);
    // Each pass takes at most one datagram per socket; others stay queued and make the next select
    // return at once.
    if (FD_ISSET(page_socket.get(), &readable))
      serve_socket(context, page_socket.get(), Endpoint::page_socket);
  }
  // Reached only when select fails for a reason other than a signal, hence the failure status.
  store.close();
  return 1;
}
