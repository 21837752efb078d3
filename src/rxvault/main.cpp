// rxvault: the inbox daemon. Start-up in its fixed order, then one loop.
#include <csignal>
#include <cstdio>
#include <string>

#include "diagnostics.h"
#include "inbox_archive.h"
#include "inbox_counts.h"
#include "inbox_service.h"
#include "legacy_import.h"
#include "request_server.h"
#include "shell.h"
#include "spool_intake.h"
#include "system_log.h"

using namespace zept;
using namespace zept::rxvault;

namespace {

constexpr const char* kSource = "rxvault";
// The programs here drive one modem; the size limits scale with it.
constexpr int kModemCount = 1;

}  // namespace

int main() {
  use_c_locale();
  // With the signal ignored, writing to a socket whose peer has gone returns an error instead of
  // ending the daemon.
  std::signal(SIGPIPE, SIG_IGN);
  log_open("recvapi", LOG_USER);
  debug_log(kSource, "main", "Rxvault starting.");

  // Comes before the store is opened, because opening creates an empty inbox where no file exists.
  restore_inbox_archive();
  create_inbox_counts_if_missing(0);

  InboxService service(InboxLimits{}, 409600, kModemCount);
  std::string error;
  bool converted = false;
  if (service.store.open(error, converted) != SQLITE_OK) {
    std::fprintf(stderr, "Can't open database: %s\n", error.c_str());
    return 1;
  }
  if (converted) flash_backup_inbox();
  // Needs the open store, and runs before any request is served, so the first page already shows
  // the imported messages.
  import_legacy_inbox(service, kModemCount);
  if (service.undelivered.open() != SQLITE_OK) {
    std::fprintf(stderr, "Can't open database: %s\n",
                 service.undelivered.database().error_message().c_str());
    return 1;
  }

  RequestServer server(service);
  // Replaces the queue-only delivery before the spooled records are stored, since add_to_table()
  // calls push->deliver_unread() when push is on. The lambda refers to server, which is destroyed
  // before service, so push must not be used once main returns.
  service.push = std::make_unique<NonPollingDelivery>(
      service.undelivered, [&server](std::string_view bytes) { return server.send_to_pushpost(bytes); });
  if (!server.bind_request_sockets()) {
    std::fprintf(stderr, "%s: %d: %s: cannot bind the request sockets\n", kSource, __LINE__,
                 __func__);
    return 1;
  }
  if (push_delivery_configured() && !server.set_push_delivery(true)) {
    std::fprintf(stderr, "%s: %d: %s: cannot bind the push delivery socket\n", kSource, __LINE__,
                 __func__);
    return 1;
  }

  // What msgcore handed over while we were not there.
  store_spooled_records(service);

  debug_log(kSource, "main", "Calling process_request.");
  server.process_request();
  service.store.close();
  service.undelivered.close();
  return 0;
}
