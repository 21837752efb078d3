/*
 * Makes the outbox database ready in a fixed order: the archive is restored before the open, the
 * table is created or converted next, and the older files are taken in before the total is
 * published, so that the count includes them. A failed step closes the store and returns 1.
 */
#include "startup.h"

#include <cstdio>

#include "flash_backup.h"
#include "layout_migration.h"
#include "legacy_outbox.h"
#include "system_log.h"

namespace zept::txvault {
int start_store(OutboxStore& store) {
  restore_archive();
  auto fail = [&](const Database& db) {
    std::fprintf(stderr, "Can't open database: %s\n", db.error_message().c_str());
    log_printf(LOG_ERR, "debug: Can't open database: %s", db.error_message().c_str());
    store.close();
    return 1;
  };
  if (store.open() != SQLITE_OK) return fail(store.database());
  TableLayout layout = read_table_layout(store.database());
  if (!layout.readable) return fail(store.database());
  if (layout.column_count() == 0) {
    // A new database, or a file without the table.
    if (!store.create_table()) return fail(store.database());
  } else if (needs_migration(layout)) {
    if (!migrate_layout(store, layout)) {
      std::fprintf(stderr,
                   "debug: the outbox table could not be converted; it is left as it was\n");
      store.close();
      return 1;
    }
    // Reached only after a successful conversion; a new or current table makes no backup here.
    make_flash_backup();
  }
  convert_legacy_files(store);
  write_count_file(store.total());
  return 0;
}

}  // namespace zept::txvault
