// The outbox database: one table of sent messages, kept below a size limit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outbox_schema.h"
#include "sqlite_db.h"
#include "wire/outbox_page.h"

namespace zept::txvault {

// One row of the outbox table.
struct OutboxEntry {
  int64_t msgid = 0;
  std::string user;
  std::string sms_to;
  std::string sms_txt;
  std::string d_time;
  std::string hdled;
  int64_t enc_type = 0;
};

// Above this file size 70 % of the entries go at once; when the file is then
// still above the second limit another 20 % go.
inline constexpr long kTrimLimit = 614399;
inline constexpr long kSecondTrimLimit = 307199;
inline constexpr int kPageRows = 10;
inline constexpr int kBusyTimeoutMs = 1000;

// Prints "SQL error: %s\n" for the database's last error and logs it.
void report_sql_error(const Database& db, std::string_view what);

class OutboxStore {
 public:
  // The database at a unit path.
  explicit OutboxStore(std::string path = std::string(kOutboxDatabase));

  const std::string& path() const { return path_; }

  // Opens the database file (created when missing). SQLite's result code.
  int open();
  void close();
  bool is_open() const { return db_.is_open(); }
  Database& database() { return db_; }

  // Creates the outbox table; false (reported) on an SQL error.
  bool create_table();

  // Inserts one row with bound values. False (reported) on an SQL error.
  bool insert(const OutboxEntry& entry);

  // Entries visible to a user: all of them for "admin". -1 on an SQL error.
  int64_t count_for(std::string_view user);
  // All entries, counted anew.
  int64_t count_all();
  // The entry count as last known (kept up to date by this store's changes).
  int64_t total() const { return total_; }
  void refresh_total();

  // Up to ten rows visible to `user` from `offset`, newest first. False on an
  // SQL error.
  bool page(std::string_view user, int64_t offset, std::vector<OutboxPageRow>& rows);

  // Deletes a user's entries (all for "admin") and compacts the file.
  bool clear(std::string_view user);

  // The size trim done before each insert. True when it trimmed.
  bool trim_for_size();

  // Deletes the entries holding the `count` oldest store times (entries with
  // equal times go together).
  bool delete_oldest(int64_t count);
  bool vacuum();

 private:
  std::string path_;
  Database db_;
  Statement insert_statement_;  // finalized before db_ closes
  int64_t total_ = 0;
};

// Writes the entry count to /var/run/outbox_count (decimal, no newline),
// replacing the file whole.
bool write_count_file(int64_t count);

}  // namespace zept::txvault
