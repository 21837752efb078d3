#include "request_server.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "big_endian.h"
#include "datagram.h"
#include "diagnostics.h"
#include "inbox_counts.h"
#include "page_requests.h"
#include "parsing.h"
#include "shell.h"
#include "system_log.h"
#include "unit_path.h"

namespace zept::rxvault {
namespace {

constexpr const char* kSource = "rxvault";
// How long a record may lag behind its header (unit seconds).
constexpr double kRecordWait = 1;

}  // namespace

bool push_delivery_configured() {
  std::string status;
  if (get_config_value(std::string("/var/config/http_server_conf"), "status", status) != 0)
    return false;
  return status != "disable";
}

bool RequestServer::bind_request_sockets() {
  inbox_sms_ = bind_unix_datagram(kInboxSmsPath);
  html_cm_ = bind_unix_datagram(kHtmlCmPath);
  recvapi_ = bind_unix_datagram(kRecvApiPath);
  if (inbox_sms_ && html_cm_ && recvapi_) return true;
  inbox_sms_.reset();
  html_cm_.reset();
  recvapi_.reset();
  return false;
}

bool RequestServer::set_push_delivery(bool on) {
  if (on == service_.push_on) return true;
  if (on) {
    pushpost_ = bind_unix_datagram(kPushpostSocketPath);
    if (!pushpost_) return false;
    service_.push_on = true;
    debug_log(kSource, "main", "Connected to Pushpost Socket.");
  } else {
    service_.push_on = false;
    service_.push->reset();
    pushpost_.reset();
    unlink(unit_path(kPushpostSocketPath).c_str());
  }
  return true;
}

void RequestServer::handle_inbox_sms() {
  Datagram header;
  long got = receive_datagram(inbox_sms_.get(), kRequestLimit, header, MSG_DONTWAIT);
  if (got < 0) return;
  int32_t type = 0;
  int32_t value = 0;
  if (!decode_int_pair(header.bytes, type, value)) {
    debug_log(kSource, "process_request", "Ignored a datagram that is not a request header.");
    return;
  }
  if (type == kStoreMessage)
    store_record(value);
  else if (type == kSwitchPushDelivery)
    switch_push_delivery(value);
}

void RequestServer::store_record(int32_t announced_length) {
  if (wait_readable(inbox_sms_.get(), kRecordWait) != 1) {
    debug_log(kSource, "process_request", "No message record followed its header.");
    return;
  }
  Datagram record;
  long got = receive_datagram(inbox_sms_.get(), kRequestLimit + 1, record, MSG_DONTWAIT);
  if (got < 0) return;
  if (static_cast<size_t>(got) > kRequestLimit) {
    // A cut record could still look whole and store a wrong field.
    debug_log(kSource, "add_to_table", "Ignored a message record over 512 bytes.");
    return;
  }
  std::optional<InboxMessage> message = decode_received_record(record.text());
  if (!message) {
    debug_log(kSource, "add_to_table",
              "Ignored a message record of " + std::to_string(announced_length) +
                  " bytes without six fields.");
    return;
  }
  service_.add_to_table(*message);
}

void RequestServer::switch_push_delivery(int32_t value) {
  bool on = value != 0;
  if (on == service_.push_on) return;
  if (!set_push_delivery(on)) {
    log_text(LOG_ERR, "Cannot bind the push delivery socket; push delivery stays off.");
    return;
  }
  // The web server shows the delivery mode; it rereads it on this signal.
  run_shell("killall -USR2 boa >/dev/null 2>&1");
}

void RequestServer::handle_html_cm() {
  Datagram request;
  if (receive_datagram(html_cm_.get(), kRequestLimit, request, MSG_DONTWAIT) < 0) return;
  std::optional<PageRequest> page = parse_page_request(request.text());
  if (!page) {
    debug_log(kSource, "process_request", "Ignored an inbox page request.");
    return;
  }
  if (page->kind == PageRequest::Kind::clear) {
    service_.clear_modem(page->modem);
    return;
  }
  int64_t count = service_.store.count_for_modem(page->modem);
  std::string path = write_page_file(service_.store.page(page->modem, page->start));
  if (path.empty()) {
    log_text(LOG_ERR, "Cannot write the inbox page file.");
    return;
  }
  std::string reply = std::to_string(count < 0 ? 0 : count) + " " + path;
  if (!send_unix(html_cm_.get(), kHtmlCmReplyPath, with_nul(reply)))
    unlink(unit_path(path).c_str());
}

void RequestServer::handle_recvapi() {
  Datagram request;
  long got = receive_datagram(recvapi_.get(), kRecvApiRequestLimit + 1, request, MSG_DONTWAIT);
  if (got < 0) return;
  if (static_cast<size_t>(got) > kRecvApiRequestLimit) {
    debug_log(kSource, "process_request", "Ignored a receive interface request over 512 bytes.");
    return;
  }
  int fd = recvapi_.get();
  recv_api_.handle(request.text(), [fd](int status, std::string_view text, bool nul) {
    if (!send_unix(fd, kRecvApiReplyPath, encode_int_pair(status, static_cast<int32_t>(text.size()))))
      return false;
    return send_unix(fd, kRecvApiReplyPath, nul ? with_nul(text) : std::string(text));
  });
}

void RequestServer::handle_pushpost() {
  Datagram message;
  if (receive_datagram(pushpost_.get(), kRequestLimit, message, MSG_DONTWAIT) < 0) return;
  service_.push->handle_pushpost_message(message.text(), pushpost_.get());
}

int RequestServer::process_request() {
  while (true) {
    fd_set readable;
    FD_ZERO(&readable);
    int highest = -1;
    for (int fd : {inbox_sms_.get(), html_cm_.get(), recvapi_.get(), pushpost_.get()}) {
      if (fd < 0) continue;
      FD_SET(fd, &readable);
      if (fd > highest) highest = fd;
    }
    int pushpost_fd = pushpost_.get();
    if (select(highest + 1, &readable, nullptr, nullptr, nullptr) < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (FD_ISSET(inbox_sms_.get(), &readable)) handle_inbox_sms();
    if (FD_ISSET(html_cm_.get(), &readable)) handle_html_cm();
    if (FD_ISSET(recvapi_.get(), &readable)) handle_recvapi();
    // Delivery may have been switched in this pass; only the socket waited on counts.
    if (pushpost_fd >= 0 && pushpost_.get() == pushpost_fd && FD_ISSET(pushpost_fd, &readable))
      handle_pushpost();
  }
}

}  // namespace zept::rxvault
