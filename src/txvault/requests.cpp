#include "requests.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "datagram.h"
#include "wire/outbox_record.h"
#include "outbox_schema.h"
#include "system_log.h"
#include "unit_path.h"

namespace txvault {
namespace {

std::string_view first_word(std::string_view text) {
  size_t blank = text.find(' ');
  return blank == std::string_view::npos ? text : text.substr(0, blank);
}

// A C text: what follows a NUL was never part of it.
std::string c_text(std::string_view bytes) {
  return std::string(bytes.substr(0, bytes.find('\0')));
}

}  // namespace

Request parse_request(std::string_view text) {
  Request request;
  if (text.starts_with("add ")) {
    std::string_view path = text.substr(4);
    if (path.empty()) return request;
    request.kind = RequestKind::add;
    request.argument = path;
  } else if (text.starts_with("display ")) {
    std::string_view rest = text.substr(8);
    std::string_view user = first_word(rest);
    if (user.empty()) return request;
    rest.remove_prefix(user.size());
    if (!rest.empty()) rest.remove_prefix(1);
    std::string_view number = first_word(rest);
    int64_t offset = 0;
    if (!number.empty()) {
      auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), offset);
      if (error != std::errc() || end != number.data() + number.size()) return request;
    }
    request.kind = RequestKind::display;
    request.argument = user;
    request.offset = offset < 0 ? 0 : offset;
  } else if (text.starts_with("clear ")) {
    std::string_view user = first_word(text.substr(6));
    if (user.empty()) return request;
    request.kind = RequestKind::clear;
    request.argument = user;
  }
  return request;
}

bool serve_add(ServeContext& context, std::string_view path) {
  if (!zept::is_request_file_path(path)) {
    zept::log_printf(LOG_WARNING, "debug: add refused: %s is not a file of /tmp or /var/tmp",
                     zept::printable_for_log(path).c_str());
    return false;
  }
  zept::OutboxRecord record;
  zept::OutboxRecordError error = zept::read_outbox_record_file(path, record);
  if (error == zept::OutboxRecordError::cannot_open ||
      error == zept::OutboxRecordError::not_regular) {
    zept::log_printf(LOG_WARNING, "debug: add: record file %s %s; nothing stored",
                     zept::printable_for_log(path).c_str(), zept::outbox_record_error_text(error));
    return false;
  }
  // The record is ours now: stored or not, it is not kept.
  std::string host = zept::unit_path(path);
  bool stored = false;
  OutboxEntry entry;
  if (error != zept::OutboxRecordError::none) {
    zept::log_printf(LOG_WARNING, "debug: add: record file %s %s; nothing stored",
                     zept::printable_for_log(path).c_str(), zept::outbox_record_error_text(error));
  } else {
    entry.sms_txt = c_text(record.text);
    if (entry.sms_txt.empty() || entry.sms_txt.size() > kMaxTextLength) {
      zept::log_printf(LOG_WARNING, "debug: add: message text of %zu characters not stored",
                       entry.sms_txt.size());
    } else {
      std::string recipients = c_text(record.recipients);
      entry.msgid = record.msgid;
      entry.user = c_text(record.user);
      entry.sms_to = recipients.empty() ? recipients : recipients.substr(1);
      entry.hdled = handler_label(record.handler);
      if (record.handler < zept::kOutboxHandlerLocal ||
          record.handler > zept::kOutboxHandlerSeveralSlaves)
        zept::log_printf(LOG_WARNING, "debug: add: unknown handler code %d stored as Local",
                         static_cast<int>(record.handler));
      entry.enc_type = record.enc_type;
      entry.d_time = context.now();
      context.store.trim_for_size();
      stored = context.store.insert(entry);
    }
  }
  ::unlink(host.c_str());
  if (stored) write_count_file(context.store.total());
  return stored;
}

std::string write_page_file(const std::vector<zept::OutboxPageRow>& rows) {
  std::string host = zept::unit_path("/var/tmp/fileXXXXXX");
  int fd = mkostemp(host.data(), O_CLOEXEC);
  if (fd < 0) return "";
  std::string bytes;
  for (const zept::OutboxPageRow& row : rows) bytes += zept::encode_outbox_page_row(row);
  bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // The page renderer may run as another user.
  fchmod(fd, 0644);
  written = ::close(fd) == 0 && written;
  if (!written) {
    ::unlink(host.c_str());
    return "";
  }
  return zept::unit_path_of_host(host);
}

std::string serve_display(ServeContext& context, std::string_view user, int64_t offset) {
  int64_t count = context.store.count_for(user);
  std::vector<zept::OutboxPageRow> rows;
  if (count < 0 || !context.store.page(user, offset, rows)) return "";
  std::string page = write_page_file(rows);
  if (page.empty()) {
    zept::log_printf(LOG_ERR, "debug: display: cannot write a page file in /var/tmp");
    return "";
  }
  std::string reply = std::to_string(count) + " " + page;
  if (!zept::send_unix(context.reply_fd, kPageReplySocket, zept::with_nul(reply))) {
    ::unlink(zept::unit_path(page).c_str());
    return "";
  }
  return page;
}

bool serve_clear(ServeContext& context, std::string_view user) {
  bool cleared = context.store.clear(user);
  write_count_file(context.store.total());
  return cleared;
}

namespace {

using Handler = void (*)(ServeContext&, const Request&);

struct RequestRoute {
  RequestKind kind;
  Endpoint endpoint;
  Handler handle;
};

constexpr RequestRoute kRoutes[] = {
    {RequestKind::add, Endpoint::add_socket,
     [](ServeContext& context, const Request& request) { serve_add(context, request.argument); }},
    {RequestKind::display, Endpoint::page_socket,
     [](ServeContext& context, const Request& request) {
       serve_display(context, request.argument, request.offset);
     }},
    {RequestKind::clear, Endpoint::page_socket,
     [](ServeContext& context, const Request& request) { serve_clear(context, request.argument); }},
};

}  // namespace

void serve_request(ServeContext& context, Endpoint endpoint, std::string_view text) {
  Request request = parse_request(text);
  for (const RequestRoute& route : kRoutes) {
    if (route.kind == request.kind && route.endpoint == endpoint) {
      route.handle(context, request);
      return;
    }
  }
}

}  // namespace txvault
