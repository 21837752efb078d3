// The requests txvault serves (wire/outbox_request.h): "add" on
// /var/run/SQL_SMS, "display" and "clear" on /var/run/SQL_HTML_CM. The loop
// reads a datagram and hands it here; a table routes each request to the
// function that serves it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outbox_store.h"
#include "wire/outbox_page.h"

namespace zept::txvault {

// What serving a request needs besides the store.
struct ServeContext {
  OutboxStore& store;
  int reply_fd = -1;  // socket the "display" reply is sent from
  // The store time of a new row; the wall clock unless a test sets it.
  std::string (*now)() = current_d_time;
};

enum class AddOutcome {
  stored,
  not_stored,  // refused, missing or no record
  waiting,     // a pending record (wire/outbox_pending.h) the database failed to take: kept
};

// Stores the record file of an "add" request. Only a file inside the unit's
// temporary directories is read and then removed; any other name is refused,
// logged and left alone.
AddOutcome serve_add(ServeContext& context, std::string_view path);

// Writes the page file and sends the count and its path to
// /var/run/SQL_HTML_CM_TEMP; the page file is removed when the reply cannot
// be sent. Returns the page's unit path ("" when nothing was sent).
std::string serve_display(ServeContext& context, std::string_view user, int64_t offset);

// Deletes the user's entries (all for "admin"), compacts the database and
// rewrites the count file.
bool serve_clear(ServeContext& context, std::string_view user);

// The socket a request arrived on.
enum class Endpoint { add_socket, page_socket };

// Serves one request datagram arriving on `endpoint`; requests that do not
// belong to that socket, and texts that are no request, are ignored. An
// "add" also takes the pending records (pending_records.h).
void serve_request(ServeContext& context, Endpoint endpoint, std::string_view datagram);

// Writes rows to a page file under a new name "/var/tmp/file...", readable
// by the page renderer; its unit path, or "" on failure.
std::string write_page_file(const std::vector<OutboxPageRow>& rows);

}  // namespace zept::txvault
