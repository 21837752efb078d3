/*
 * Keeps received messages in one SQLite table and holds the database file near its size limits.
 * open() has to come first: it creates the table, or rewrites a narrower one into a second file
 * that then replaces the first. Later calls share that one connection, so they also take part in a
 * transaction the caller has begun through database(). Row counts per modem are cached: deletes
 * drop the cache, inserts advance it, and count_for_modem() reloads it when needed.
 */
#include "inbox_store.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "diagnostics.h"
#include "parsing.h"
#include "unit_path.h"

namespace zept::rxvault {
namespace {

constexpr const char* kSource = "inbox_store";

bool host_file_exists(const std::string& unit) {
  struct stat info;
  return stat(unit_path(unit).c_str(), &info) == 0;
}

// SQL cannot bind a table name as a parameter, so it is formatted in. The format must hold exactly
// one %s, and a result over 511 characters would be cut short.
std::string format_with_table(const char* format) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, kInboxTable);
  return buffer;
}

}  // namespace

// Entry i belongs to column i of the create statement, so the two have to change together.
const char* const kInboxColumnDefaults[kInboxColumns] = {"0",    "none", "01/01/2008", "00:00:00",
                                                         "none", "0",    "0"};

// The inbox's own create text has six commas after the first parenthesis, which gives 7. Commas
// inside a type, as in decimal(5,2), would be counted too.
int count_create_columns(const std::string& create_text) {
  size_t open = create_text.find('(');
  if (open == std::string::npos) return 0;
  int commas = 0;
  for (size_t i = open + 1; i < create_text.size(); ++i)
    if (create_text[i] == ',') ++commas;
  return commas + 1;
}

std::string inbox_create_statement() { return format_with_table(kInboxCreateFormat); }

// The trim limits are multiplied by the modem count; a zero would make every file size count as
// too large, so the count is at least 1.
InboxStore::InboxStore(InboxLimits limits, int modem_count)
    : limits_(limits), modem_count_(modem_count < 1 ? 1 : modem_count) {}

long InboxStore::file_size() const { return zept::file_size(kInboxDbPath); }

int InboxStore::open(std::string& error, bool& converted) {
  converted = false;
  modem_rows_known_ = false;
  // Asked before opening, because opening may create the file and a new database could then not be
  // told from an old one.
  bool existed = host_file_exists(kInboxDbPath);
  int rc = db_.open(kInboxDbPath);
  if (rc != SQLITE_OK) {
    error = db_.error_message();
    return rc;
  }
  set_busy_timeout(kBusyTimeoutMs);
  if (!existed) {
    if (db_.exec(inbox_create_statement()) != SQLITE_OK)
      print_sql_error(kSource, __LINE__, __func__, db_.error_message());
    ensure_index();
    return SQLITE_OK;
  }
  // Column 1 of sqlite_master is the table's name and column 4 its CREATE text. Without an inbox
  // table the count stays 0, which leads into the conversion below with no rows to copy and so
  // yields an empty table of the current form.
  int columns = 0;
  int query = db_.run("select * from sqlite_master where type='table'", {}, [&](Statement& row) {
    if (row.column_text(1) == kInboxTable) columns = count_create_columns(row.column_text(4));
    return true;
  });
  if (query != SQLITE_OK) {
    // Not a database we can read: leave it alone rather than replace it.
    print_sql_error(kSource, __LINE__, __func__, db_.error_message());
    return SQLITE_OK;
  }
  if (columns <= 6) {
    rc = convert_old_table(columns);
    if (rc != SQLITE_OK) return SQLITE_OK;  // the old table stays in use
    converted = true;
    // The conversion closed db_ and put another file in its place. The busy timeout belongs to a
    // connection, so it is set again as well.
    rc = db_.open(kInboxDbPath);
    if (rc != SQLITE_OK) {
      error = db_.error_message();
      return rc;
    }
    set_busy_timeout(kBusyTimeoutMs);
  }
  ensure_index();
  return SQLITE_OK;
}

// The pages' index also serves the duplicate check and the trims.
void InboxStore::ensure_index() {
  if (db_.exec(format_with_table("create index if not exists idx on %s (iDate desc,iTime desc)")) !=
      SQLITE_OK)
    print_sql_error(kSource, __LINE__, __func__, db_.error_message());
}

// Groups are added up rather than assigned, since index values SQLite keeps apart, such as NULL
// and 0, can read as the same integer. After a failed query the map may be partly filled, but the
// flag stays false and keeps it from being used.
bool InboxStore::load_modem_rows() {
  modem_rows_.clear();
  int rc = db_.run("select modem_index, count(*) from inbox group by modem_index", {},
                   [&](Statement& row) {
                     modem_rows_[row.column_int(0)] += row.column_int(1);
                     return true;
                   });
  modem_rows_known_ = rc == SQLITE_OK;
  if (!modem_rows_known_) print_sql_error(kSource, __LINE__, __func__, db_.error_message());
  return modem_rows_known_;
}

void InboxStore::set_busy_timeout(int milliseconds) {
  if (db_.is_open()) sqlite3_busy_timeout(db_.handle(), milliseconds);
}

// Builds the complete new table under the temporary name and leaves the old file alone until the
// final rename, so a failure before that point costs only the temporary file. Returns SQLITE_OK
// only once the new file is in place; db_ is then closed and the caller must open it again.
int InboxStore::convert_old_table(int old_columns) {
  std::filesystem::path temp = unit_path(kInboxTempDbPath);
  std::error_code ignored;
  // A temporary file left by an interrupted conversion would already hold the table, and the
  // create statement would fail on it.
  std::filesystem::remove(temp, ignored);
  Database fresh;
  int rc = fresh.open(kInboxTempDbPath);
  if (rc == SQLITE_OK) rc = fresh.exec(inbox_create_statement());
  if (rc != SQLITE_OK) {
    print_sql_error(kSource, __LINE__, __func__, fresh.error_message());
    return rc;
  }
  // One transaction for the whole copy spares a separate commit for each row.
  fresh.exec("begin");
  Statement insert = fresh.prepare("insert into inbox values (?,?,?,?,?,?,?)");
  int copy = SQLITE_OK;
  if (old_columns > 0) {
    copy = db_.run(format_with_table("select * from  %s"), {}, [&](Statement& row) {
      int present = row.column_count();
      for (int column = 0; column < kInboxColumns; ++column) {
        // A six-column row has columns 0 to 5, so column 6, enc_type, gets its default "0". A NULL
        // in a column that does exist is replaced by the default too.
        bool has_value = column < present && column < old_columns && !row.column_is_null(column);
        std::string value = has_value ? row.column_text(column) : kInboxColumnDefaults[column];
        insert.bind(column + 1, std::string_view(value));
      }
      if (insert.step() != SQLITE_DONE)
        print_sql_error(kSource, __LINE__, __func__, fresh.error_message());
      insert.reset();
      return true;
    });
  }
  // SQLite cannot fully close a connection while a prepared statement on it is alive, so the
  // insert is released before fresh is closed.
  insert = Statement();
  if (copy != SQLITE_OK || fresh.exec("commit") != SQLITE_OK) {
    print_sql_error(kSource, __LINE__, __func__,
                    copy != SQLITE_OK ? db_.error_message() : fresh.error_message());
    fresh.close();
    std::filesystem::remove(temp, ignored);
    return copy != SQLITE_OK ? copy : SQLITE_ERROR;
  }
  // Both connections close before the rename; a db_ left open would go on using the replaced file
  // instead of the new one.
  fresh.close();
  db_.close();
  std::error_code failed;
  std::filesystem::rename(temp, unit_path(kInboxDbPath), failed);
  if (failed) {
    std::fprintf(stderr, "%s: %d: %s: cannot replace the inbox: %s\n", kSource, __LINE__, __func__,
                 failed.message().c_str());
    db_.open(kInboxDbPath);
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

// A count of zero reports false, so a caller does not take it for a deletion. The cached counts
// are dropped before the query runs, whatever its outcome.
bool InboxStore::delete_oldest(int64_t count) {
  if (count <= 0) return false;
  modem_rows_known_ = false;
  int rc = db_.run(
      "delete from inbox where rowid in (select rowid from inbox order by iDate, iTime limit ?)",
      {count});
  if (rc != SQLITE_OK) {
    print_sql_error(kSource, __LINE__, __func__, db_.error_message());
    return false;
  }
  return true;
}

void InboxStore::vacuum() {
  // VACUUM takes a schema name, not a table: the whole main database is compacted.
  if (db_.exec("VACUUM") != SQLITE_OK)
    print_sql_error(kSource, __LINE__, __func__, db_.error_message());
}

// With 1000 rows and the first limit reached, 700 go; if the compacted file still reaches the
// second limit, 60 of the remaining 300 follow. SQLite refuses VACUUM inside a transaction, so
// this has to run before the caller's "begin", as it does in add_to_table().
bool InboxStore::trim_if_too_large() {
  if (file_size() < limits_.first_trim * modem_count_) return false;
  int64_t rows = count_all();
  bool deleted = delete_oldest(static_cast<int64_t>(static_cast<double>(rows) * 0.7));
  vacuum();
  // The size is meaningful here only because of the vacuum: deleting rows by itself normally
  // leaves the file as long as before.
  if (file_size() >= limits_.second_trim * modem_count_) {
    rows = count_all();
    // delete_oldest() stands to the left of || so that it runs even when the first trim already
    // set deleted.
    deleted = delete_oldest(static_cast<int64_t>(static_cast<double>(rows) * 0.2)) || deleted;
  }
  return deleted;
}

// Modem, sender, date, time and text decide; a message that differs only in status or encoding
// class counts as the same. found starts at -1 so that a query that delivers no row is reported as
// a failure, not as "not stored".
int InboxStore::message_exists(const InboxMessage& message) {
  int64_t found = -1;
  int rc = db_.run(
      "select count(*) from inbox where modem_index=? and number=? and iDate=? and iTime=? and "
      "sms_txt=?",
      {int64_t{message.modem + 1}, std::string_view(message.sender), std::string_view(message.date),
       std::string_view(message.time), std::string_view(message.text)},
      [&](Statement& row) {
        found = row.column_int(0);
        return false;
      });
  if (rc != SQLITE_OK || found < 0) {
    print_sql_error(kSource, __LINE__, __func__, db_.error_message());
    return -1;
  }
  debug_log(kSource, __func__, "Query done. Messages Found: " + std::to_string(found));
  return found > 0 ? 1 : 0;
}

// Values are bound by position and must follow the column order of the create text. Modem 0 of the
// message is stored as 1.
bool InboxStore::insert(const InboxMessage& message, const char* status) {
  std::string modem = std::to_string(message.modem + 1);
  int rc = db_.run(
      "insert into inbox values (?,?,?,?,?,?,?)",
      {std::string_view(modem), std::string_view(message.sender), std::string_view(message.date),
       std::string_view(message.time), std::string_view(message.text), std::string_view(status),
       std::string_view(message.enc_class)});
  if (rc != SQLITE_OK) {
    print_sql_error(kSource, __LINE__, __func__, db_.error_message());
    return false;
  }
  // The count moves before the caller's transaction is committed, so a rollback after a successful
  // insert must be followed by forget_counts().
  if (modem_rows_known_) ++modem_rows_[message.modem + 1];
  return true;
}

// A modem without rows has no entry in the map and yields 0, which keeps it distinct from the -1
// of a failed count.
int64_t InboxStore::count_for_modem(int modem_number) {
  if (!modem_rows_known_ && !load_modem_rows()) return -1;
  auto found = modem_rows_.find(modem_number);
  return found == modem_rows_.end() ? 0 : found->second;
}

int64_t InboxStore::count_all() { return db_.query_int("select count(*) from inbox", {}, 0); }

std::vector<InboxPageRow> InboxStore::page(int modem_number, int64_t start) {
  std::vector<InboxPageRow> rows;
  ensure_index();
  // The 1-based start becomes an offset: 11 skips ten rows, while 1, 0 and negative values skip
  // none.
  int rc = db_.run(
      "select * from  inbox where modem_index=? order by iDate desc,iTime desc limit ? offset ?",
      {int64_t{modem_number}, int64_t{kInboxPageRows}, start > 1 ? start - 1 : 0},
      [&](Statement& row) {
        rows.push_back({row.column_text(0), row.column_text(1), row.column_text(2),
                        row.column_text(3), row.column_text(4), row.column_text(5),
                        row.column_text(6)});
        return true;
      });
  if (rc != SQLITE_OK) print_sql_error(kSource, __LINE__, __func__, db_.error_message());
  return rows;
}

bool InboxStore::clear(int modem_number) {
  modem_rows_known_ = false;
  int rc = db_.run("delete from inbox where modem_index=?", {int64_t{modem_number}});
  if (rc != SQLITE_OK) {
    print_sql_error(kSource, __LINE__, __func__, db_.error_message());
    return false;
  }
  vacuum();
  return true;
}

}  // namespace zept::rxvault
