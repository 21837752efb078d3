// The web pages' requests on /var/run/INBOXSQL_HTML_CM
// (wire/inbox_page_request.h): "display" writes a page file under a fresh
// name in /var/tmp and answers with the count and its path, "clear" deletes
// a modem's rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "inbox_service.h"
#include "wire/inbox_page_request.h"

namespace zept::rxvault {

// Serves one request datagram; the display reply goes from `reply_fd` to
// /var/run/INBOXSQL_HTML_CM_TEMP, and its page file is removed when the
// reply cannot be sent. Other texts are ignored.
void serve_page_request(InboxService& service, std::string_view datagram, int reply_fd);

// Writes the page file under a new name (readable by the page renderer);
// its unit path, or "" when it could not be written.
std::string write_page_file(const std::vector<InboxPageRow>& rows);

}  // namespace zept::rxvault
