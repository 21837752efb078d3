#include "pending_records.h"

#include "wire/outbox_pending.h"

namespace zept::txvault {

int store_pending_records(ServeContext& context) {
  int stored = 0;
  for (const std::string& path : pending_outbox_records())
    if (serve_add(context, path)) ++stored;
  return stored;
}

}  // namespace zept::txvault
