/*
 * Brings an outbox table of an older shape to the current one by rebuilding it in a second
 * database file. The column names and types read from the schema decide whether that is needed,
 * and source_columns turns them into the map that copy_rows follows for each row. migrate_layout
 * then closes the store, renames the new file over the old one and reopens the store. Up to that
 * rename the old table is only read, so a failed copy costs no more than the temporary file.
 */
#include "layout_migration.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "outbox_schema.h"
#include "system_log.h"
#include "unit_path.h"

namespace zept::txvault {
namespace {

// SQLite's rule for the affinity of a declared type: text when it names
// CHAR, CLOB or TEXT and not INT.
bool has_text_affinity(std::string type) {
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // INT has to be tested first because it wins: "CHARINT" has integer affinity although it
  // contains CHAR.
  if (type.find("INT") != std::string::npos) return false;
  return type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
         type.find("TEXT") != std::string::npos;
}

// Old column 1 (hdled) moves to 5, and old columns 2 to 5 each move down by one.
constexpr int kEarlierOrder[] = {0, 5, 1, 2, 3, 4};  // old column -> current column

void remove_file(std::string_view unit) {
  std::error_code ignored;
  std::filesystem::remove(unit_path(unit), ignored);
}

}  // namespace

TableLayout read_table_layout(Database& db) {
  TableLayout layout;
  int rc =
      db.run("select name, type from pragma_table_info(?)", {kOutboxTable}, [&](Statement& row) {
        layout.names.push_back(row.column_text(0));
        layout.types.push_back(row.column_text(1));
        return true;
      });
  // A missing table yields no rows and no error, so this flag separates an unreadable schema from
  // an absent table.
  layout.readable = rc == SQLITE_OK;
  return layout;
}

bool needs_migration(const TableLayout& layout) {
  if (layout.column_count() == 0) return false;
  if (layout.column_count() <= 6) return true;
  // The count is compared first, which guarantees that kSmsToColumn is a valid index into both
  // vectors.
  return layout.column_count() == kOutboxColumnCount && layout.names[kSmsToColumn] == "sms_to" &&
         !has_text_affinity(layout.types[kSmsToColumn]);
}

std::vector<int> source_columns(const TableLayout& layout) {
  // A six-column table in the earlier order gives {0, 2, 3, 4, 5, 1, -1}: enc_type has no source
  // and takes its default.
  std::vector<int> source(kOutboxColumnCount, -1);
  int count = std::min(layout.column_count(), kOutboxColumnCount);
  for (int old_column = 0; old_column < count; ++old_column) {
    int current =
        layout.is_earlier_order() && old_column < 6 ? kEarlierOrder[old_column] : old_column;
    source[current] = old_column;
  }
  return source;
}

static bool copy_rows(Database& from, Database& to, const std::vector<int>& source) {
  // A return before the commit leaves the rows uncommitted; migrate_layout then deletes the file.
  if (to.exec("begin") != SQLITE_OK) return false;
  Statement insert = to.prepare("insert into outbox values (?,?,?,?,?,?,?)");
  Statement select = from.prepare("select * from outbox");
  if (!insert.valid() || !select.valid()) return false;
  int rc;
  while ((rc = select.step()) == SQLITE_ROW) {
    for (int column = 0; column < kOutboxColumnCount; ++column) {
      // Parameters count from 1, result columns from 0. sqlite3_bind_value accepts the unprotected
      // value that sqlite3_column_value returns and keeps its storage type.
      int bound =
          source[column] < 0
              ? insert.bind(column + 1, std::string_view(kOutboxColumns[column].default_value))
              : sqlite3_bind_value(insert.handle(), column + 1,
                                   sqlite3_column_value(select.handle(), source[column]));
      if (bound != SQLITE_OK) return false;
    }
    if (insert.step() != SQLITE_DONE) return false;
    insert.reset();
  }
  if (rc != SQLITE_DONE) return false;
  return to.exec("commit") == SQLITE_OK;
}

bool migrate_layout(OutboxStore& store, const TableLayout& layout) {
  log_printf(LOG_INFO, "debug: converting the %d-column outbox table to the current layout",
             layout.column_count());
  // A file left by an interrupted run could already hold the table, and the create statement would
  // fail on it.
  remove_file(kOutboxTempDatabase);
  bool copied = false;
  {
    // The inner scope ends this connection's life before its file is renamed or removed.
    Database fresh;
    if (fresh.open(kOutboxTempDatabase) != SQLITE_OK ||
        fresh.exec(outbox_create_sql(kOutboxTable)) != SQLITE_OK) {
      report_sql_error(fresh, "layout migration");
    } else if (!copy_rows(store.database(), fresh, source_columns(layout))) {
      // Either side can fail while copying; an error code on the fresh database points to the
      // writing side, otherwise the store's message is reported.
      bool fresh_failed = fresh.handle() && sqlite3_errcode(fresh.handle()) != SQLITE_OK;
      report_sql_error(fresh_failed ? fresh : store.database(), "layout migration");
    } else {
      copied = true;
    }
  }
  if (!copied) {
    remove_file(kOutboxTempDatabase);
    return false;
  }
  // A connection left open would go on using the replaced file instead of the new one.
  store.close();
  // One rename replaces the old file, so there is never a moment without one.
  std::error_code error;
  std::filesystem::rename(unit_path(kOutboxTempDatabase), unit_path(store.path()), error);
  if (error) {
    std::fprintf(stderr, "debug: cannot put the converted outbox in place: %s\n",
                 error.message().c_str());
    remove_file(kOutboxTempDatabase);
    // The store was closed for the rename, so the old file has to be opened again for the caller.
    store.open();
    return false;
  }
  return store.open() == SQLITE_OK;
}

}  // namespace zept::txvault
