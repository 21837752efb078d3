/*
 * Statement owns a prepared statement and Database a connection; moving either leaves the source
 * empty. The usual path is Database::run(), which prepares, binds, steps and hands each row to a
 * callback; query_int() is built on it and stops after the first row. Paths pass through
 * unit_path() before SQLite sees them. With no handle behind them, bind(), step(), exec() and
 * run() return SQLITE_MISUSE.
 */
#include "sqlite_db.h"

#include <utility>

#include "unit_path.h"

namespace zept {

Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // sqlite3_finalize() does nothing on a null pointer, so an empty target needs no check.
    sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(statement_); }

int Statement::bind(int index, const SqlValue& value) {
  if (!statement_) return SQLITE_MISUSE;
  if (std::holds_alternative<std::nullptr_t>(value))
    return sqlite3_bind_null(statement_, index);
  if (const int64_t* number = std::get_if<int64_t>(&value))
    return sqlite3_bind_int64(statement_, index, *number);
  if (const double* real = std::get_if<double>(&value))
    return sqlite3_bind_double(statement_, index, *real);
  std::string_view text = std::get<std::string_view>(value);
  // SQLITE_TRANSIENT makes SQLite take its own copy, since the viewed text may be gone before
  // step(). A view whose data() is null is bound as SQL NULL, not as empty text.
  return sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                           SQLITE_TRANSIENT);
}

int Statement::bind_all(std::initializer_list<SqlValue> values) {
  // SQLite numbers parameters from 1 but columns from 0.
  int index = 1;
  for (const SqlValue& value : values) {
    int rc = bind(index++, value);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

int Statement::step() { return statement_ ? sqlite3_step(statement_) : SQLITE_MISUSE; }

// sqlite3_reset() keeps the old bindings; clearing them makes a parameter that is not bound again
// read as NULL.
void Statement::reset() {
  if (statement_) {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
}

int Statement::column_count() const {
  return statement_ ? sqlite3_column_count(statement_) : 0;
}

bool Statement::column_is_null(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int64_t Statement::column_int(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string Statement::column_text(int column) const {
  // Fetch the text before its size: this call may convert the value, and sqlite3_column_bytes()
  // then counts the converted form. SQL NULL comes back as an empty string, so column_is_null() is
  // needed to tell them apart.
  const unsigned char* text = sqlite3_column_text(statement_, column);
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Database::~Database() { close(); }

int Database::open(std::string_view path, int flags) {
  close();
  std::string host = unit_path(path);
  int rc = sqlite3_open_v2(host.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The message belongs to the handle, so it is copied before close(). A failed open usually
    // still leaves a handle that must be closed.
    open_error_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    close();
    return rc;
  }
  open_error_.clear();
  return SQLITE_OK;
}

void Database::close() {
  if (db_) {
    // sqlite3_close_v2() puts off the real close until outstanding statements are finalized, so a
    // Statement may outlive its Database.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

int Database::exec(const std::string& sql) {
  if (!db_) return SQLITE_MISUSE;
  return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

Statement Database::prepare(std::string_view sql) {
  if (!db_) return Statement();
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return Statement();
  }
  return Statement(statement);
}

int Database::run(std::string_view sql, std::initializer_list<SqlValue> values,
                  const std::function<bool(Statement&)>& on_row) {
  if (!db_) return SQLITE_MISUSE;
  Statement statement = prepare(sql);
  // Empty or comment-only SQL prepares without error but yields no statement; that case is
  // reported as SQLITE_ERROR.
  if (!statement.valid()) return sqlite3_errcode(db_) != SQLITE_OK ? sqlite3_errcode(db_) : SQLITE_ERROR;
  int rc = statement.bind_all(values);
  if (rc != SQLITE_OK) return rc;
  while ((rc = statement.step()) == SQLITE_ROW) {
    // A callback that stops early counts as success.
    if (on_row && !on_row(statement)) return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int64_t Database::query_int(std::string_view sql, std::initializer_list<SqlValue> values,
                            int64_t fallback) {
  // The result of run() is dropped, so an error leaves `fallback` in place. A row whose first
  // column is NULL gives 0, not `fallback`.
  int64_t result = fallback;
  run(sql, values, [&](Statement& row) {
    result = row.column_int(0);
    return false;
  });
  return result;
}

std::string Database::error_message() const {
  if (db_) return sqlite3_errmsg(db_);
  return open_error_.empty() ? "database not open" : open_error_;
}

int64_t Database::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

int64_t Database::last_insert_rowid() const {
  return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

}  // namespace zept
