#include "pending_records.h"

#include "wire/outbox_pending.h"

namespace zept::txvault {

int store_pending_records(ServeContext& context) {
  int stored = 0;
  for (const std::string& path : pending_outbox_records()) {
    AddOutcome outcome = serve_add(context, path);
    // The database failed: this record and every later one wait, in order.
    if (outcome == AddOutcome::waiting) break;
    if (outcome == AddOutcome::stored) ++stored;
  }
  return stored;
}

}  // namespace zept::txvault
