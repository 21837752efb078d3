// The inbox with what hangs on it: the undelivered queue for push delivery,
// the counts file and the push delivery itself. `add_to_table` stores one
// received message.
#pragma once

#include <functional>
#include <memory>

#include "inbox_record.h"
#include "inbox_store.h"
#include "push_delivery.h"
#include "undelivered_queue.h"

namespace zept::rxvault {

// The longest text the inbox takes.
inline constexpr size_t kMaxStoredText = 5120;

enum class AddResult { stored, duplicate, bad_text, failed };

struct InboxService {
  explicit InboxService(InboxLimits limits = {}, long undelivered_limit = 409600,
                        int modem_count = 1)
      : store(limits, modem_count), undelivered(undelivered_limit, modem_count) {}

  InboxStore store;
  UndeliveredQueue undelivered;
  std::unique_ptr<PushDelivery> push = make_queue_only_push_delivery();
  bool push_on = false;
  // Unit seconds between attempts of a failing duplicate check.
  double duplicate_retry_wait = 2;
  // Called before each repeated duplicate check (tests use it).
  std::function<void()> before_duplicate_retry;
  // Called when the undelivered queue holds a new message that the inbox
  // has yet to commit (tests end the process there).
  std::function<void()> between_commits;

  AddResult add_to_table(const InboxMessage& message);

  // "clear": every row of the modem goes; its count is written.
  void clear_modem(int modem_number);
};

}  // namespace zept::rxvault
