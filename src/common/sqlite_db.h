// A thin RAII wrapper over SQLite's C API. Every value is a bound parameter.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace zept {

// A value bound to a "?" parameter.
using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string_view>;

class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  ~Statement();

  bool valid() const { return statement_ != nullptr; }
  sqlite3_stmt* handle() const { return statement_; }

  // Binds values to the parameters 1, 2, ... in order. SQLITE_OK or an error.
  int bind_all(std::initializer_list<SqlValue> values);
  int bind(int index, const SqlValue& value);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  void reset();

  int column_count() const;
  bool column_is_null(int column) const;
  int64_t column_int(int column) const;
  std::string column_text(int column) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
};

class Database {
 public:
  Database() = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  ~Database();

  // Opens (creating when missing) the database at a unit path. SQLITE_OK or
  // an error code; error_message() tells why.
  int open(std::string_view path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  void close();
  bool is_open() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  // Runs SQL without parameters (may hold several statements).
  int exec(const std::string& sql);

  // Prepares one statement; an invalid Statement on error.
  Statement prepare(std::string_view sql);

  // Runs one statement with bound values, calling `on_row` for each row
  // (return false from it to stop). SQLITE_OK, or the error code.
  int run(std::string_view sql, std::initializer_list<SqlValue> values,
          const std::function<bool(Statement&)>& on_row = {});

  // The first column of the first row as an integer; `fallback` when there is
  // no row or the statement fails.
  int64_t query_int(std::string_view sql, std::initializer_list<SqlValue> values,
                    int64_t fallback = 0);

  std::string error_message() const;
  int64_t changes() const;
  int64_t last_insert_rowid() const;

 private:
  sqlite3* db_ = nullptr;
  std::string open_error_;
};

}  // namespace zept
