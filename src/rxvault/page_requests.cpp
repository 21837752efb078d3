/*
 * Handles one datagram from the web pages at a time: a clear request deletes a modem's rows and
 * gets no reply, while another valid request has its rows written to a new file whose path is sent
 * back.
 */
#include "page_requests.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "datagram.h"
#include "diagnostics.h"
#include "file_write.h"
#include "system_log.h"
#include "unit_path.h"
#include "wire/endpoints.h"

namespace zept::rxvault {
namespace {

constexpr const char* kSource = "rxvault";

}  // namespace

std::string write_page_file(const std::vector<InboxPageRow>& rows) {
  std::string content;
  for (const InboxPageRow& row : rows) content += encode_inbox_page_row(row);
  return create_file_under_new_name("/var/tmp/inbox_pageXXXXXX", content, 0644);
}

void serve_page_request(InboxService& service, std::string_view datagram, int reply_fd) {
  std::optional<InboxPageRequest> request = decode_inbox_page_request(datagram);
  if (!request) {
    debug_log(kSource, "process_request", "Ignored an inbox page request.");
    return;
  }
  if (request->kind == InboxPageRequest::Kind::clear) {
    service.clear_modem(request->modem);
    return;
  }
  int64_t count = service.store.count_for_modem(request->modem);
  std::string path = write_page_file(service.store.page(request->modem, request->start));
  if (path.empty()) {
    log_text(LOG_ERR, "Cannot write the inbox page file.");
    return;
  }
  // A failed count arrives as -1 and is sent as 0.
  InboxPageReply reply{count < 0 ? 0 : count, path};
  // Without the reply nobody learns the new file's name, and it would stay behind in /var/tmp.
  if (!send_unix(reply_fd, endpoints::kInboxPageReplySocket, encode_page_reply(reply)))
    unlink(unit_path(path).c_str());
}

}  // namespace zept::rxvault
