/*
 * Runs push delivery as a small state machine over the undelivered queue. A trigger selects queued
 * rows, builds one post body, writes it and the key range it covers to two files, and sends
 * pushpost a datagram naming the body. From then on waiting_ blocks further posts until pushpost
 * answers or the files grow stale. A success answer deletes the range from the queue and starts
 * the next post if more_deliveries_ was set meanwhile; a failure answer only ends the wait,
 * leaving the rows queued.
 */
#include "push_delivery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "diagnostics.h"
#include "recv_interface_log.h"
#include "time_scale.h"
#include "unit_path.h"
#include "wire/push_handover.h"
#include "wire/push_notice.h"

namespace zept::rxvault {
namespace {

constexpr const char* kSource = "nonpolling_recv_api";
constexpr const char* kHandOverFailed =
    "Failed to send non-polling message to Pushpost. Will attempt to resend later.";

class QueueOnlyPushDelivery final : public PushDelivery {
 public:
  void deliver_unread() override {
    debug_log(kSource, "nonpolling_deliver_unread",
              "Deliver Unread Non-Polling Messages: kept queued, no delivery client");
  }

  void handle_pushpost_message(std::string_view text, int) override {
    debug_log(kSource, "validate_req_from_pushpost",
              "Pushpost Message ignored: " + std::string(text.substr(0, 64)));
  }

  void reset() override {}
};

// The age of a file in host seconds; none when it is not there.
std::optional<double> file_age(const char* path) {
  struct stat info {};
  if (stat(unit_path(path).c_str(), &info) != 0) return std::nullopt;
  // Host clock time, not scaled unit time, which is why handover_abandoned() scales its limit
  // before comparing.
  return static_cast<double>(std::time(nullptr) - info.st_mtime);
}

// The result of unlink is ignored because a missing file is normal here, as before the very first
// hand-over.
void remove_unit_file(const char* path) { unlink(unit_path(path).c_str()); }

}  // namespace

std::unique_ptr<PushDelivery> make_queue_only_push_delivery() {
  return std::make_unique<QueueOnlyPushDelivery>();
}

NonPollingDelivery::NonPollingDelivery(UndeliveredQueue& queue, PushpostSender send)
    : queue_(queue), send_(std::move(send)) {}

// check_file_timeout over both files: true when each is gone or too old.
bool NonPollingDelivery::handover_abandoned() {
  // Starts true so that two missing files count as abandoned, while one file within the limit
  // keeps the wait alive. At a time scale of one, with stale_after 300, ages of 400 and 100
  // seconds still mean waiting, and an age of exactly 300 is not yet too old.
  bool abandoned = true;
  for (const char* path : {kPushBodyFile, kPushDeleteFile}) {
    std::optional<double> age = file_age(path);
    if (!age) continue;
    if (*age > scaled_seconds(stale_after)) {
      debug_log(kSource, "check_file_timeout", std::string("File time out: ") + path);
    } else {
      abandoned = false;
    }
  }
  return abandoned;
}

void NonPollingDelivery::deliver_unread() {
  // in_process_ is true only while interval_deliver_unread() runs, so this catches a call that
  // comes back in from there, for example through send_. The trigger is not lost: more_deliveries_
  // makes the next success answer start another post.
  if (in_process_) {
    debug_log(kSource, "nonpolling_deliver_unread", "Non-Polling Message Delivery already inprocess");
    more_deliveries_ = true;
    return;
  }
  if (waiting_) {
    if (!handover_abandoned()) {
      debug_log(kSource, "nonpolling_deliver_unread",
                "Non-Polling Message Delivery still being sent by Pushpost");
      more_deliveries_ = true;
      return;
    }
    waiting_ = false;
  }
  debug_log(kSource, "nonpolling_deliver_unread", "Deliver Unread Non-Polling Messages");
  // Settings are read for each delivery, so a changed configuration applies from the next post
  // without a restart.
  NonPollingSettings settings = read_settings();
  if (settings.enabled) interval_deliver_unread(settings);
}

// Builds and hands over one post. The old files go first so that a body and a range from different
// posts can never be paired.
void NonPollingDelivery::interval_deliver_unread(const NonPollingSettings& settings) {
  remove_unit_file(kPushBodyFile);
  remove_unit_file(kPushDeleteFile);
  waiting_ = false;
  more_deliveries_ = false;
  in_process_ = true;

  std::vector<QueuedEntry> rows;
  queue_.select(settings.max_msgs, rows);
  PostBody body = build_post_body(rows, settings, own_number);
  // Logs each selected row, including those that overflow kept out of the body; such a row is
  // logged again when a later post selects it.
  for (size_t i = 0; i < rows.size(); ++i) {
    const QueuedEntry& row = rows[i];
    write_recv_interface_log("Non-polling message [index: " + std::to_string(i + 1) + "]: " + row.time +
                                 ", " + row.date + ", " + row.number + ", " + row.text,
                             "", RecvLogKind::live_only);
  }
  debug_log(kSource, "interval_deliver_unread", "Query done. Entry count: " + std::to_string(body.rows));

  if (body.holds_entries()) {
    if (body.overflow_at)
      debug_log(kSource, "interval_deliver_unread",
                "Overflow reached. overflow_at_entry: " + std::to_string(body.overflow_at));
    waiting_ = true;
    // The order matters: the body, then its key range, and the datagram last, so pushpost is told
    // of the post only once both files are written. The && chain skips the later steps after the
    // first failure.
    bool handed = write_handover_file(kPushBodyFile, body.text) &&
                  write_handover_file(kPushDeleteFile,
                                      encode_delivered_range({body.first_key, body.last_key}));
    if (handed) {
      debug_log(kSource, "interval_deliver_unread", "Sending messages to Pushpost to be delivered.");
      handed = send_ && send_(encode_post_request(kPushBodyFile));
    }
    if (!handed) {
      // Nobody will answer a hand-over that failed, so the wait ends here; the rows are still
      // queued for the next trigger.
      waiting_ = false;
      write_recv_interface_log(kHandOverFailed, "", RecvLogKind::live_and_fail);
    }
  }

  in_process_ = false;
  // A full selection suggests that more rows are queued. With max_msgs 10, ten entries set the
  // flag and three do not; with no limit, only overflow sets it. If the limit was met exactly, the
  // follow-up finds an empty queue and sends nothing.
  if ((settings.max_msgs > 0 && body.count == settings.max_msgs) || body.overflow_at) {
    debug_log(kSource, "interval_deliver_unread", "Setting more_deliveries");
    more_deliveries_ = true;
  }
}

void NonPollingDelivery::handle_pushpost_message(std::string_view text, int) {
  std::optional<PushAnswer> answer = decode_push_answer(text);
  if (!answer) {
    debug_log(kSource, "validate_req_from_pushpost", "Unknown message from Pushpost.");
    return;
  }
  switch (*answer) {
    case PushAnswer::request_data:
      // Takes the same path as a newly stored message, so a request during an outstanding post
      // only sets more_deliveries_.
      deliver_unread();
      break;
    case PushAnswer::delivered:
      set_messages_read();
      break;
    case PushAnswer::failed:
      message_failure();
      break;
  }
}

void NonPollingDelivery::set_messages_read() {
  // An answer with no hand-over outstanding belongs to an earlier one that
  // was given up; the files now describe another post, or none.
  if (!waiting_) {
    debug_log(kSource, "set_messages_read", "Delivery answer with no delivery outstanding ignored.");
    return;
  }
  // The range comes from the file and not from memory, so an answer to a hand-over picked up by
  // resume() after a restart can be settled too.
  std::optional<std::string> statement = read_handover_file(kPushDeleteFile, 256);
  if (!statement) {
    debug_log(kSource, "set_messages_read", "Error opening UQuery file.");
    waiting_ = false;
    return;
  }
  std::optional<KeyRange> range = decode_delivered_range(*statement);
  if (!range) {
    debug_log(kSource, "set_messages_read", "Error reading UQuery file.");
    waiting_ = false;
    return;
  }
  // Only here do rows leave the queue. If the delete fails they stay queued and can be posted
  // again.
  if (!queue_.delete_range(*range)) {
    debug_log(kSource, "set_messages_read", "SQL error " + queue_.database().error_message());
    waiting_ = false;
    return;
  }
  remove_unit_file(kPushDeleteFile);
  waiting_ = false;
  debug_log(kSource, "set_messages_read", "Updating delivered non-polling messages as delivered.");
  debug_log(kSource, "set_messages_read", "Non-polling is ready for next delivery.");
  // waiting_ must already be false here, or deliver_unread() could take the post just settled for
  // one still outstanding. A long queue thus drains one post per success answer.
  if (more_deliveries_) {
    debug_log(kSource, "set_messages_read", "More deliveries to do...");
    deliver_unread();
  }
}

// No retry starts here; the rows wait for the next call of deliver_unread().
void NonPollingDelivery::message_failure() {
  debug_log(kSource, "nonpolling_message_failure", "Pushpost Message: Non-Polling Delivery Failed");
  waiting_ = false;
}

// The hand-over files stay on disk, so a later resume() can find them. With waiting_ false, a late
// success answer is ignored.
void NonPollingDelivery::reset() {
  in_process_ = false;
  waiting_ = false;
  more_deliveries_ = false;
}

void NonPollingDelivery::resume() {
  // A body still there was not finished by pushpost (it deletes the body
  // once posted): its answer may yet come, for the range the other file
  // names. A stale one is given up at the next trigger.
  std::optional<double> age = file_age(kPushBodyFile);
  // Both files are needed: the body shows that the post is unfinished, and the other file holds
  // the range to delete on success.
  if (age && file_age(kPushDeleteFile)) {
    waiting_ = true;
    debug_log(kSource, "nonpolling_deliver_unread", "Waiting for the hand-over left by the last run.");
  }
}

}  // namespace zept::rxvault
