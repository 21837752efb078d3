/*
 * Keeps the outbox table through one SQLite connection: rows are inserted, paged, counted, cleared
 * and trimmed here. open has to succeed before the queries can work. total_ caches the row count;
 * insert raises it by one, while the deletes count anew. Trimming is judged by the size of the
 * file, and SQLite by default keeps freed pages in it, so the deletes are followed by a VACUUM to
 * make it shrink.
 */
#include "outbox_store.h"

#include <cstdio>

#include "file_write.h"
#include "outbox_schema.h"
#include "parsing.h"
#include "system_log.h"

namespace zept::txvault {

void report_sql_error(const Database& db, std::string_view what) {
  std::string message = db.error_message();
  std::fprintf(stderr, "SQL error: %s\n", message.c_str());
  // A string_view need not end in a NUL, so its length is passed along for "%.*s".
  log_printf(LOG_ERR, "debug: outbox %.*s failed: %s", static_cast<int>(what.size()), what.data(),
             message.c_str());
}

OutboxStore::OutboxStore(std::string path) : path_(std::move(path)) {}

int OutboxStore::open() {
  // Closing first lets open serve as a reopen, as layout migration uses it, and drops a statement
  // prepared on the old connection.
  close();
  int rc = db_.open(path_);
  if (rc != SQLITE_OK) return rc;
  // A reader holding a lock for a moment (a copy being made, a person
  // looking at the file) is waited for rather than failing the request.
  sqlite3_busy_timeout(db_.handle(), kBusyTimeoutMs);
  refresh_total();
  return rc;
}

void OutboxStore::close() {
  // The statement goes before the connection: one still alive would make the close fail with
  // SQLITE_BUSY or keep the connection lingering.
  insert_statement_ = Statement();
  db_.close();
  total_ = 0;
}

bool OutboxStore::create_table() {
  if (db_.exec(outbox_create_sql(kOutboxTable)) != SQLITE_OK) {
    report_sql_error(db_, "create table");
    return false;
  }
  refresh_total();
  return true;
}

bool OutboxStore::insert(const OutboxEntry& entry) {
  // Prepared on the first insert and then reused until close.
  if (!insert_statement_.valid()) {
    insert_statement_ = db_.prepare(
        "insert into outbox (msgid,user,sms_to,sms_txt,d_time,hdled,enc_type) "
        "values (?,?,?,?,?,?,?)");
    if (!insert_statement_.valid()) {
      report_sql_error(db_, "insert");
      return false;
    }
  }
  Statement& statement = insert_statement_;
  int rc =
      statement.bind_all({entry.msgid, std::string_view(entry.user), std::string_view(entry.sms_to),
                          std::string_view(entry.sms_txt), std::string_view(entry.d_time),
                          std::string_view(entry.hdled), entry.enc_type});
  if (rc == SQLITE_OK) rc = statement.step();
  // Reset on success and failure alike, since SQLite rejects new bindings on a statement that was
  // stepped and not reset.
  statement.reset();
  if (rc != SQLITE_DONE) {
    report_sql_error(db_, "insert");
    return false;
  }
  ++total_;
  return true;
}

int64_t OutboxStore::count_for(std::string_view user) {
  // The fallback -1 tells a failed query from a user without entries, who gets 0.
  int64_t count = user == kAdminUser
                      ? db_.query_int("select count(*) from outbox", {}, -1)
                      : db_.query_int("select count(*) from outbox where user = ?", {user}, -1);
  if (count < 0) report_sql_error(db_, "count");
  return count;
}

int64_t OutboxStore::count_all() { return count_for(kAdminUser); }

void OutboxStore::refresh_total() {
  int64_t count = db_.query_int("select count(*) from outbox", {}, -1);
  // A failed count, such as on a new file that has no table yet, is taken as 0 and not reported.
  total_ = count < 0 ? 0 : count;
}

bool OutboxStore::page(std::string_view user, int64_t offset, std::vector<OutboxPageRow>& rows) {
  // Made on the first page request after a table is created or rebuilt; it lets SQLite walk the
  // rows by d_time instead of sorting them.
  if (db_.exec("create index if not exists idx on outbox (d_time)") != SQLITE_OK) {
    report_sql_error(db_, "index");
    return false;
  }
  // The offset counts rows, not pages: with ten rows a page, the third page starts at 20.
  if (offset < 0) offset = 0;
  auto take_row = [&](Statement& row) {
    // Rows are appended, so whatever the caller's vector already holds stays in front.
    rows.push_back({row.column_text(0), row.column_text(1), row.column_text(2), row.column_text(3),
                    row.column_text(4), row.column_text(5), row.column_text(6)});
    return true;
  };
  // Rows stored in the same second come newest first too.
  static constexpr std::string_view kColumns =
      "select msgid,user,sms_to,sms_txt,d_time,hdled,enc_type from outbox ";
  int rc;
  if (user == kAdminUser)
    rc = db_.run(std::string(kColumns) + "order by d_time desc, rowid desc limit ? offset ?",
                 {int64_t{kPageRows}, offset}, take_row);
  else
    rc = db_.run(
        std::string(kColumns) + "where user = ? order by d_time desc, rowid desc limit ? offset ?",
        {user, int64_t{kPageRows}, offset}, take_row);
  if (rc != SQLITE_OK) {
    report_sql_error(db_, "page query");
    return false;
  }
  return true;
}

bool OutboxStore::clear(std::string_view user) {
  int rc = user == kAdminUser ? db_.run("delete from outbox", {})
                              : db_.run("delete from outbox where user = ?", {user});
  if (rc != SQLITE_OK) {
    report_sql_error(db_, "clear");
    return false;
  }
  refresh_total();
  vacuum();
  return true;
}

bool OutboxStore::delete_oldest(int64_t count) {
  // A share of a small count can round down to nothing (1 * 7 / 10 is 0); that is a success with
  // no work.
  if (count <= 0) return true;
  // The subquery picks times, not rows: with times 1, 1, 2 and a count of 1, both rows of time 1
  // go.
  int rc = db_.run(
      "delete from outbox where d_time in "
      "(select d_time from outbox order by d_time asc limit ?)",
      {count});
  if (rc != SQLITE_OK) {
    report_sql_error(db_, "trim");
    return false;
  }
  refresh_total();
  return true;
}

bool OutboxStore::vacuum() {
  // SQLite refuses VACUUM while a transaction is open, so callers must be outside begin and
  // commit.
  if (db_.exec("VACUUM") != SQLITE_OK) {
    report_sql_error(db_, "vacuum");
    return false;
  }
  return true;
}

bool OutboxStore::trim_for_size() {
  if (file_size(path_.c_str()) <= kTrimLimit) return false;
  int64_t count = count_all();
  if (count < 0) return false;
  log_printf(LOG_INFO, "debug: outbox above %ld bytes: dropping the oldest of %lld entries",
             kTrimLimit, static_cast<long long>(count));
  // Multiplying before dividing matters in whole numbers: 15 * 7 / 10 is 10, whereas 7 / 10 alone
  // is 0.
  if (!delete_oldest(count * 7 / 10)) return false;
  vacuum();
  if (file_size(path_.c_str()) > kSecondTrimLimit) {
    // The second share is taken from what is left: of 1000 entries with distinct times 700 go
    // first, then 60 of the remaining 300.
    count = count_all();
    if (count > 0 && delete_oldest(count * 2 / 10)) vacuum();
  }
  return true;
}

bool write_count_file(int64_t count) {
  // Mode 0644 lets other accounts read the count while only the owner can write it.
  return replace_file_whole(kCountFile, std::to_string(count), 0644);
}

}  // namespace zept::txvault
