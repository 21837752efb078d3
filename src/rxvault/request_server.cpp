/*
 * Owns the service's Unix datagram sockets and serves them from one select loop. Inbox headers
 * lead to storing a message or switching push delivery, page requests go to the page code, receive
 * interface requests to RecvApi, and pushpost's datagrams to the push delivery object. Three
 * sockets must be bound before the loop starts, while the pushpost socket exists only while push
 * delivery is on. Requests are handled one after another in the loop, so a slow handler delays the
 * others.
 */
#include "request_server.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "datagram.h"
#include "diagnostics.h"
#include "page_requests.h"
#include "parsing.h"
#include "shell.h"
#include "spool_intake.h"
#include "system_log.h"
#include "unit_path.h"
#include "wire/endpoints.h"
#include "wire/inbox_handover.h"
#include "wire/recv_api_frame.h"

namespace zept::rxvault {
namespace {

constexpr const char* kSource = "rxvault";
// How long a record may lag behind its header (unit seconds).
constexpr double kRecordWait = 1;
// What rxvault reads of a datagram from pushpost.
constexpr size_t kPushpostMessageLimit = 512;

}  // namespace

// A missing file or key means off, but once the key is there any value except "disable" counts as
// on.
bool push_delivery_configured() {
  std::string status;
  if (get_config_value(std::string("/var/config/http_server_conf"), "status", status) != 0)
    return false;
  return status != "disable";
}

bool RequestServer::bind_request_sockets() {
  inbox_sms_ = bind_unix_datagram(endpoints::kInboxAddSocket);
  html_cm_ = bind_unix_datagram(endpoints::kInboxPageSocket);
  recvapi_ = bind_unix_datagram(endpoints::kRecvApiSocket);
  if (inbox_sms_ && html_cm_ && recvapi_) return true;
  // The sockets are taken all or none: one failed bind releases the others, so the caller can
  // start again from nothing.
  inbox_sms_.reset();
  html_cm_.reset();
  recvapi_.reset();
  return false;
}

// Asking for the present state succeeds without doing anything. If the bind fails, push_on stays
// false and the delivery object is not touched.
bool RequestServer::set_push_delivery(bool on) {
  if (on == service_.push_on) return true;
  if (on) {
    pushpost_ = bind_unix_datagram(endpoints::kPushAnswerSocket);
    if (!pushpost_) return false;
    service_.push_on = true;
    debug_log(kSource, "main", "Connected to Pushpost Socket.");
    // Comes after the bind because a hand-over left by an earlier run may still be answered, and
    // the answer arrives on this socket.
    service_.push->resume();
  } else {
    service_.push_on = false;
    service_.push->reset();
    pushpost_.reset();
    // Closing a bound Unix socket leaves its path in the file system, so the path is removed
    // separately.
    unlink(unit_path(endpoints::kPushAnswerSocket).c_str());
  }
  return true;
}

bool RequestServer::send_to_pushpost(std::string_view bytes) {
  // Sends from the bound answer socket; while push delivery is off there is none, and the result
  // is false.
  return pushpost_ && send_unix(pushpost_.get(), endpoints::kPushpostSocket, bytes);
}

void RequestServer::handle_inbox_sms() {
  // A longer datagram arrives cut to one byte over a header and is refused.
  Datagram datagram;
  // MSG_DONTWAIT matters because select() can report a socket readable and the read still find
  // nothing; a blocking read would then stall the whole loop.
  if (receive_datagram(inbox_sms_.get(), kInboxHeaderSize + 1, datagram, MSG_DONTWAIT) < 0) return;
  std::optional<InboxHeader> header = decode_inbox_header(datagram.bytes);
  if (!header) {
    debug_log(kSource, "process_request", "Ignored a datagram that is not a request header.");
    return;
  }
  if (header->type == kInboxStoreMessage)
    store_record(header->value);
  else if (header->type == kInboxSwitchPushDelivery)
    switch_push_delivery(inbox_push_requested(*header));
}

// The record is a second datagram on the same socket. The announced length serves only the log
// message; the checks work on the bytes that arrived.
void RequestServer::store_record(int32_t announced_length) {
  // One byte more than a record may hold tells a cut record from a whole one.
  Datagram record;
  bool received = wait_readable(inbox_sms_.get(), kRecordWait) == 1 &&
                  receive_datagram(inbox_sms_.get(), kInboxRecordMaxBytes + 1, record,
                                   MSG_DONTWAIT) >= 0;
  if (!received) debug_log(kSource, "process_request", "No message record followed its header.");
  // msgcore spooled the record before it sent it, beside any that never
  // reached us: taking them in order stores this one too.
  if (store_spooled_records(service_, record.bytes) || !received) return;
  // Reached only when the spool call returned false and a record did arrive; the message is then
  // stored straight from the datagram.
  std::optional<InboxMessage> message = decode_inbox_record(record.bytes);
  if (!message) {
    debug_log(kSource, "add_to_table",
              "Ignored a message record of " + std::to_string(announced_length) +
                  " bytes: over 512 bytes or without six fields.");
    return;
  }
  service_.add_to_table(*message);
}

// The web server is signalled only after a real change, not when the state was already right or
// the bind failed.
void RequestServer::switch_push_delivery(bool on) {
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
  if (receive_datagram(html_cm_.get(), kInboxPageRequestMaxBytes, request, MSG_DONTWAIT) < 0)
    return;
  serve_page_request(service_, request.bytes, html_cm_.get());
}

void RequestServer::handle_recvapi() {
  Datagram request;
  // Reads one byte past the limit so that an overlong request shows itself by its size instead of
  // passing as a complete one.
  long got = receive_datagram(recvapi_.get(), kRecvApiRequestMaxBytes + 1, request, MSG_DONTWAIT);
  if (got < 0) return;
  if (static_cast<size_t>(got) > kRecvApiRequestMaxBytes) {
    debug_log(kSource, "process_request", "Ignored a receive interface request over 512 bytes.");
    return;
  }
  int fd = recvapi_.get();
  recv_api_.handle(request.bytes, [fd](int32_t status, std::string_view text, bool nul) {
    RecvApiAnswerDatagrams answer = encode_recv_api_answer(status, text, nul);
    // The header goes first, and if it fails the text is not sent. A false result tells
    // read_inbox() to keep that answer's rows unread.
    return send_unix(fd, endpoints::kRecvApiReplySocket, answer.header) &&
           send_unix(fd, endpoints::kRecvApiReplySocket, answer.text);
  });
}

void RequestServer::handle_pushpost() {
  Datagram message;
  if (receive_datagram(pushpost_.get(), kPushpostMessageLimit, message, MSG_DONTWAIT) < 0) return;
  service_.push->handle_pushpost_message(message.text(), pushpost_.get());
}

// Loops until select() fails for a reason other than a signal and then returns that errno.
// bind_request_sockets() must have succeeded first, because the three fixed sockets are tested
// below without a check for -1.
int RequestServer::process_request() {
  while (true) {
    // Rebuilt on every pass because select() overwrites the set and the pushpost socket can come
    // and go.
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
    // Each ready socket gives up one request per pass; if more are queued, the next select()
    // returns at once. The inbox comes first, so a message stored in this pass is there for the
    // page and receive requests after it.
    if (FD_ISSET(inbox_sms_.get(), &readable)) handle_inbox_sms();
    if (FD_ISSET(html_cm_.get(), &readable)) handle_html_cm();
    if (FD_ISSET(recvapi_.get(), &readable)) handle_recvapi();
    // Delivery may have been switched in this pass; only the socket waited on counts.
    if (pushpost_fd >= 0 && pushpost_.get() == pushpost_fd && FD_ISSET(pushpost_fd, &readable))
      handle_pushpost();
  }
}

}  // namespace zept::rxvault
