#include "inbox_service.h"

#include <cstdio>

#include "diagnostics.h"
#include "inbox_counts.h"
#include "system_log.h"
#include "time_scale.h"

namespace zept::rxvault {
namespace {

constexpr const char* kSource = "utilities";
constexpr int kDuplicateCheckRepeats = 3;

}  // namespace

AddResult InboxService::add_to_table(const InboxMessage& message) {
  if (store.trim_if_too_large()) {
    // The trim took rows of every modem, not only of this one.
    for (int modem_number = 1; modem_number <= kInboxCountEntries; ++modem_number)
      update_inbox_count(modem_number, store.count_for_modem(modem_number));
  }

  // The text is bound as it is; the length rule is the one the inbox has
  // always applied to the texts it stores.
  if (message.text.empty() || message.text.size() > kMaxStoredText) {
    log_text(LOG_ERR, "Error escaping sms text");
    return AddResult::bad_text;
  }

  // The check and the insertion form one transaction: one lock cycle, and
  // no copy can slip in between them.
  Database& db = store.database();
  bool in_transaction = db.exec("begin") == SQLITE_OK;
  int exists = store.message_exists(message);
  for (int repeat = 0; exists < 0 && repeat < kDuplicateCheckRepeats; ++repeat) {
    if (in_transaction) db.exec("rollback");
    if (before_duplicate_retry) before_duplicate_retry();
    scaled_sleep(duplicate_retry_wait);
    in_transaction = db.exec("begin") == SQLITE_OK;
    exists = store.message_exists(message);
  }
  if (exists < 0) {
    const char* text = "Error while checking if message already exists. Adding message anyways.";
    std::fprintf(stderr, "%s\n", text);
    debug_log(kSource, "add_to_table", text);
  } else if (exists > 0) {
    if (in_transaction) db.exec("rollback");
    log_text(LOG_INFO, "Duplicate incoming message. Already exists in inbox.");
    return AddResult::duplicate;
  }

  bool inserted = store.insert(message, push_on ? "1" : "0");
  // The queue takes the message before the inbox commits it. Should rxvault
  // die in between, the spooled record comes again, finds the inbox without
  // it and the queue already holding it. In the other order the duplicate
  // check would drop the record while the queue never got it, and the
  // message would never be pushed.
  bool queued = true;
  if (inserted && push_on) {
    undelivered.check_size();
    queued = undelivered.insert(message);
    if (queued && between_commits) between_commits();
  }
  if (in_transaction) {
    bool keep = inserted && queued;
    if (db.exec(keep ? "commit" : "rollback") != SQLITE_OK) {
      print_sql_error(kSource, __LINE__, "add_to_table", db.error_message());
      db.exec("rollback");
      keep = false;
    }
    if (!keep && inserted) store.forget_counts();
    inserted = keep;
  }
  if (!inserted || !queued) return AddResult::failed;
  int modem_number = message.modem + 1;
  update_inbox_count(modem_number, store.count_for_modem(modem_number));
  if (push_on) push->deliver_unread();
  return AddResult::stored;
}

void InboxService::clear_modem(int modem_number) {
  store.clear(modem_number);
  update_inbox_count(modem_number, store.count_for_modem(modem_number));
}

}  // namespace zept::rxvault
