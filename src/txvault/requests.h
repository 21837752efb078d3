// The requests txvault serves: "add" on /var/run/SQL_SMS, "display" and
// "clear" on /var/run/SQL_HTML_CM. The loop reads a datagram, parses it and
// hands it to the function that the request table names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "outbox_store.h"

namespace txvault {

inline constexpr size_t kRequestBufferSize = 300;

enum class RequestKind { unknown, add, display, clear };

struct Request {
  RequestKind kind = RequestKind::unknown;
  std::string argument;  // the record path ("add") or the user name
  int64_t offset = 0;    // "display" only
};

// "add <path>", "display <user> <offset>", "clear <user>"; anything else is
// unknown (and ignored).
Request parse_request(std::string_view text);

// What serving a request needs besides the store.
struct ServeContext {
  OutboxStore& store;
  int reply_fd = -1;  // socket the "display" reply is sent from
  // The store time of a new row; the wall clock unless a test sets it.
  std::string (*now)() = current_d_time;
};

// Stores the record file of an "add" request. Only a file inside the unit's
// temporary directories is read and then removed; any other name is refused,
// logged and left alone. True when a row was stored.
bool serve_add(ServeContext& context, std::string_view path);

// Writes the page file and sends "%d %s" (count, page path, with NUL) to
// /var/run/SQL_HTML_CM_TEMP; the page file is removed when the reply cannot
// be sent. Returns the page's unit path ("" when nothing was sent).
std::string serve_display(ServeContext& context, std::string_view user, int64_t offset);

// Deletes the user's entries (all for "admin"), compacts the database and
// rewrites the count file.
bool serve_clear(ServeContext& context, std::string_view user);

// The socket a request arrived on.
enum class Endpoint { add_socket, page_socket };

// Parses and serves one request text arriving on `endpoint`; requests that do
// not belong to that socket are ignored.
void serve_request(ServeContext& context, Endpoint endpoint, std::string_view text);

// Writes rows to a fresh page file "/var/tmp/file..."; its unit path, or ""
// on failure.
std::string write_page_file(const std::vector<zept::OutboxPageRow>& rows);

}  // namespace txvault
