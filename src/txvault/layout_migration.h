// Older layouts of the outbox table and their conversion to the current one.
#pragma once

#include <string>
#include <vector>

#include "outbox_store.h"

namespace zept::txvault {

// What the outbox table of an open database looks like.
struct TableLayout {
  std::vector<std::string> names;  // column names in table order; empty: no table
  std::vector<std::string> types;
  bool readable = true;  // false when the schema could not be read
  int column_count() const { return static_cast<int>(names.size()); }
  // The earlier order: msgid, hdled, user, sms_to, sms_txt, d_time.
  bool is_earlier_order() const { return names.size() > 1 && names[1] == "hdled"; }
};

TableLayout read_table_layout(Database& db);

// True when a table of this layout has to be rebuilt: 6 columns or fewer, or
// the current 7 with a recipient column that would turn "+44..." into a number.
bool needs_migration(const TableLayout& layout);

// For each current column, the column of the old layout its value comes from
// (-1: the column's default).
std::vector<int> source_columns(const TableLayout& layout);

// Copies every row of the open store's table into a fresh database of the
// current layout, puts that in place of the old file and reopens the store.
// On failure the old file stays as it was. True on success.
bool migrate_layout(OutboxStore& store, const TableLayout& layout);

}  // namespace zept::txvault
