/*
 * Keeps messages in an SQLite table until they are pushed: insert adds them, select reads them in
 * key order, and delete_range drops a run of keys. All of them work on the one connection that
 * open() sets up, so open() has to succeed first. check_size trims the table by the size of the
 * file, not by the number of rows.
 */
#include "undelivered_queue.h"

#include <cstdio>
#include <string>

#include "diagnostics.h"
#include "inbox_store.h"
#include "parsing.h"

namespace zept::rxvault {
namespace {

constexpr const char* kSource = "nonpolling_recv_api";

}  // namespace

// A modem count below 1 is taken as 1, because check_size multiplies by it: with 0 the limit would
// be 0 and every check would trim the table.
UndeliveredQueue::UndeliveredQueue(long size_limit, int modem_count)
    : size_limit_(size_limit), modem_count_(modem_count < 1 ? 1 : modem_count) {}

int UndeliveredQueue::open() {
  int rc = db_.open(kUndeliveredDbPath);
  if (rc != SQLITE_OK) return rc;
  // While another connection holds the database lock, a statement now waits up to this long
  // instead of failing at once with SQLITE_BUSY.
  sqlite3_busy_timeout(db_.handle(), kBusyTimeoutMs);
  char create[512];
  std::snprintf(create, sizeof create, kUndeliveredCreateFormat, "undelivered");
  if (db_.exec(create) != SQLITE_OK)
    print_sql_error(kSource, __LINE__, "undelivered_table_init", db_.error_message());
  return SQLITE_OK;
}

int64_t UndeliveredQueue::count() {
  return db_.query_int("select count(*) from undelivered", {}, 0);
}

void UndeliveredQueue::check_size() {
  long size = file_size(kUndeliveredDbPath);
  long limit = size_limit_ * modem_count_;
  debug_log(
      kSource, "undelivered_table_check_size",
      "Undelivered Table size: " + std::to_string(size) + ". Max Size: " + std::to_string(limit));
  if (size < limit) return;
  debug_log(kSource, "undelivered_table_check_size",
            "Undelivered Table too large, deleting oldest entries.");
  int64_t rows = count();
  debug_log(kSource, "undelivered_table_get_count",
            "Undelivered Table Count=" + std::to_string(rows));
  // The fraction is cut off: 57 rows give 5, and fewer than 10 give 0, in which case nothing is
  // deleted and only the VACUUM runs.
  int64_t oldest = static_cast<int64_t>(static_cast<double>(rows) * 0.1);
  if (oldest > 0 &&
      db_.run("delete from undelivered where msg_key in (select msg_key from undelivered order "
              "by iDate, iTime limit ?)",
              {oldest}) != SQLITE_OK)
    print_sql_error(kSource, __LINE__, "undelivered_table_check_size", db_.error_message());
  // Deleted rows leave free pages inside the file. Without compacting, the size measured above
  // would stay over the limit and each later check would delete another tenth.
  if (db_.exec("VACUUM") != SQLITE_OK)
    print_sql_error(kSource, __LINE__, "undelivered_table_check_size", db_.error_message());
}

bool UndeliveredQueue::insert(const InboxMessage& message) {
  // Messages count modems from 0 and the table from 1, so modem 0 is stored as 1. The INTEGER
  // column turns the bound text into a number, which the integer bound in the duplicate test then
  // matches.
  std::string modem = std::to_string(message.modem + 1);
  // A record stored again after a crash between this insertion and the
  // inbox's commit finds its entry here already: it is queued once.
  int rc = db_.run(
      "insert into undelivered (modem_index, number, iDate, iTime, sms_txt, status, enc_type) "
      "select ?,?,?,?,?,?,? where not exists (select 1 from undelivered where modem_index=? and "
      "number=? and iDate=? and iTime=? and sms_txt=?)",
      {std::string_view(modem), std::string_view(message.sender), std::string_view(message.date),
       std::string_view(message.time), std::string_view(message.text), std::string_view("1"),
       std::string_view(message.enc_class), int64_t{message.modem + 1},
       std::string_view(message.sender), std::string_view(message.date),
       std::string_view(message.time), std::string_view(message.text)});
  // A duplicate inserts no row but is still SQLITE_OK, so it returns true just like a new entry.
  if (rc != SQLITE_OK) {
    print_sql_error(kSource, __LINE__, "add_to_table", db_.error_message());
    return false;
  }
  return true;
}

bool UndeliveredQueue::select(int limit, std::vector<QueuedEntry>& rows) {
  rows.clear();
  auto take = [&rows](Statement& row) {
    QueuedEntry entry;
    entry.key = row.column_int(0);
    entry.modem_index = row.column_text(1);
    entry.number = row.column_text(2);
    entry.date = row.column_text(3);
    entry.time = row.column_text(4);
    entry.text = row.column_text(5);
    // Column 6, the status, is skipped. The numbers follow the column order of
    // kUndeliveredCreateFormat and must change with it.
    entry.enc_type = row.column_text(7);
    rows.push_back(std::move(entry));
    return true;
  };
  int rc = limit > 0 ? db_.run("select * from undelivered order by msg_key limit ?", {int64_t{limit}}, take)
                     : db_.run("select * from undelivered order by msg_key", {}, take);
  if (rc != SQLITE_OK) {
    print_sql_error(kSource, __LINE__, "interval_deliver_unread", db_.error_message());
    return false;
  }
  return true;
}

// Both ends of the range are included, and a range that matches no row still counts as success.
bool UndeliveredQueue::delete_range(KeyRange range) {
  return db_.run("delete from undelivered where msg_key between ? and ?", {range.first, range.last}) ==
         SQLITE_OK;
}

}  // namespace zept::rxvault
