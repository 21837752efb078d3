/*
 * Serves one request datagram: it is decoded, matched by kind and arrival socket against a fixed
 * table, and handed to the function that adds, displays or clears outbox rows in the context's
 * store. An add turns a record file into a row and then removes the file, unless a database
 * failure leaves a pending one in place. A display puts rows in a page file and sends its path
 * with the user's count through reply_fd. A stored row and each clear are followed by a rewrite of
 * the count file.
 */
#include "requests.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "datagram.h"
#include "file_write.h"
#include "outbox_schema.h"
#include "pending_records.h"
#include "system_log.h"
#include "unit_path.h"
#include "wire/endpoints.h"
#include "wire/outbox_pending.h"
#include "wire/outbox_record.h"
#include "wire/outbox_request.h"

namespace zept::txvault {
namespace {

// A C text: what follows a NUL was never part of it.
std::string c_text(std::string_view bytes) {
  // Without a NUL, find() gives npos and substr() takes all the bytes, so a field filled to its
  // last byte stays whole.
  return std::string(bytes.substr(0, bytes.find('\0')));
}

}  // namespace

AddOutcome serve_add(ServeContext& context, std::string_view path) {
  // The name is checked before the file is opened, because a path that gets past this point may be
  // unlinked below.
  if (!is_request_file_path(path)) {
    log_printf(LOG_WARNING, "debug: add refused: %s is not a file of /tmp or /var/tmp",
               printable_for_log(path).c_str());
    return AddOutcome::not_stored;
  }
  OutboxRecord record;
  OutboxRecordError error = read_outbox_record_file(path, record);
  // These two errors leave the path alone. Other read errors go on to the unlink, or a file that
  // holds no usable record would stay behind.
  if (error == OutboxRecordError::cannot_open || error == OutboxRecordError::not_regular) {
    log_printf(LOG_WARNING, "debug: add: record file %s %s; nothing stored",
               printable_for_log(path).c_str(), outbox_record_error_text(error));
    return AddOutcome::not_stored;
  }
  // The record is ours now: it goes once stored, or when it can never be.
  std::string host = unit_path(path);
  bool stored = false;
  bool database_failed = false;
  OutboxEntry entry;
  if (error != OutboxRecordError::none) {
    log_printf(LOG_WARNING, "debug: add: record file %s %s; nothing stored",
               printable_for_log(path).c_str(), outbox_record_error_text(error));
  } else {
    entry.sms_txt = c_text(record.text);
    if (entry.sms_txt.empty() || entry.sms_txt.size() > kMaxTextLength) {
      log_printf(LOG_WARNING, "debug: add: message text of %zu characters not stored",
                 entry.sms_txt.size());
    } else {
      std::string recipients = c_text(record.recipients);
      entry.msgid = record.msgid;
      entry.user = c_text(record.user);
      // The first character is dropped, whatever it is: "abc" is stored as "bc". Empty text is
      // kept apart because substr(1) on it would throw.
      entry.sms_to = recipients.empty() ? recipients : recipients.substr(1);
      entry.hdled = handler_label(record.handler);
      if (record.handler < kOutboxHandlerLocal || record.handler > kOutboxHandlerSeveralSlaves)
        log_printf(LOG_WARNING, "debug: add: unknown handler code %d stored as Local",
                   static_cast<int>(record.handler));
      entry.enc_type = record.enc_type;
      entry.d_time = context.now();
      // Trimming comes before the insert, so the new row cannot be among those trimmed.
      context.store.trim_for_size();
      stored = context.store.insert(entry);
      // Set by a failed insert alone; an empty or overlong text leaves it false, so that record's
      // file is removed even when it is pending.
      database_failed = !stored;
    }
  }
  // A pending record waits for the next time the database takes it.
  if (database_failed && is_pending_outbox_record(path)) return AddOutcome::waiting;
  ::unlink(host.c_str());
  if (!stored) return AddOutcome::not_stored;
  write_count_file(context.store.total());
  return AddOutcome::stored;
}

std::string write_page_file(const std::vector<OutboxPageRow>& rows) {
  std::string bytes;
  for (const OutboxPageRow& row : rows) bytes += encode_outbox_page_row(row);
  // The page renderer may run as another user.
  return create_file_under_new_name("/var/tmp/fileXXXXXX", bytes, 0644);
}

std::string serve_display(ServeContext& context, std::string_view user, int64_t offset) {
  int64_t count = context.store.count_for(user);
  std::vector<OutboxPageRow> rows;
  // A count of 0 is no failure: the reply still goes out, with whatever rows page() gave.
  if (count < 0 || !context.store.page(user, offset, rows)) return "";
  std::string page = write_page_file(rows);
  if (page.empty()) {
    log_printf(LOG_ERR, "debug: display: cannot write a page file in /var/tmp");
    return "";
  }
  OutboxPageReply reply{count, page};
  // Once the reply is sent the page file is left for its receiver; after a failed send nobody has
  // been told its name, so it is removed here.
  if (!send_unix(context.reply_fd, endpoints::kOutboxPageReplySocket,
                 encode_page_reply(reply))) {
    ::unlink(unit_path(page).c_str());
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

using Handler = void (*)(ServeContext&, const OutboxRequest&);

struct RequestRoute {
  OutboxRequestKind kind;
  Endpoint endpoint;
  Handler handle;
};

constexpr RequestRoute kRoutes[] = {
    {OutboxRequestKind::add, Endpoint::add_socket,
     [](ServeContext& context, const OutboxRequest& request) {
       // A pending record is taken with the others, in their order; so is
       // one whose "add" came after it had been taken.
       if (!is_pending_outbox_record(request.argument)) serve_add(context, request.argument);
       // Runs on each "add", even one whose own path was refused, so waiting records get another
       // try.
       store_pending_records(context);
     }},
    {OutboxRequestKind::display, Endpoint::page_socket,
     [](ServeContext& context, const OutboxRequest& request) {
       serve_display(context, request.argument, request.offset);
     }},
    {OutboxRequestKind::clear, Endpoint::page_socket,
     [](ServeContext& context, const OutboxRequest& request) {
       serve_clear(context, request.argument);
     }},
};

}  // namespace

void serve_request(ServeContext& context, Endpoint endpoint, std::string_view datagram) {
  std::optional<OutboxRequest> request = decode_outbox_request(datagram);
  if (!request) return;
  for (const RequestRoute& route : kRoutes) {
    // Both must match: a "display" arriving on add_socket fits its row by kind but not by
    // endpoint, and the loop ends with nothing done.
    if (route.kind == request->kind && route.endpoint == endpoint) {
      route.handle(context, *request);
      return;
    }
  }
}

}  // namespace zept::txvault
