/*
 * Runs the Database wrapper and the Statement objects it prepares against real SQLite files, each
 * in a temporary directory of its own. Values travel as bound parameters and come back through a
 * row callback, while failures come back as SQLite result codes or a fallback value. A test has to
 * open the database first, because a call on an unopened one gives SQLITE_MISUSE.
 */
#include "sqlite_db.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace zept;

TEST(Sqlite, BoundValuesAreNeverSql) {
  test::TempDir dir;
  Database db;
  ASSERT_EQ(db.open(dir / "t.db"), SQLITE_OK);
  ASSERT_EQ(db.exec("CREATE TABLE t (name text, n integer, r real, z text)"), SQLITE_OK);
  std::string hostile = "x'); DROP TABLE t; --";
  ASSERT_EQ(db.run("INSERT INTO t VALUES (?, ?, ?, ?)",
                   {std::string_view(hostile), int64_t{42}, 1.5, nullptr}),
            SQLITE_OK);
  EXPECT_EQ(db.changes(), 1);
  EXPECT_EQ(db.last_insert_rowid(), 1);
  std::vector<std::string> names;
  int64_t n = 0;
  bool z_null = false;
  ASSERT_EQ(db.run("SELECT name, n, z FROM t WHERE name = ?", {std::string_view(hostile)},
                   [&](Statement& row) {
                     names.push_back(row.column_text(0));
                     n = row.column_int(1);
                     z_null = row.column_is_null(2);
                     return true;
                   }),
            SQLITE_OK);
  EXPECT_EQ(names, std::vector<std::string>{hostile});
  EXPECT_EQ(n, 42);
  EXPECT_TRUE(z_null);
  EXPECT_EQ(db.query_int("SELECT count(*) FROM t", {}), 1);
}

TEST(Sqlite, ErrorsAreReportedNotThrown) {
  test::TempDir dir;
  Database db;
  EXPECT_EQ(db.exec("SELECT 1"), SQLITE_MISUSE);
  EXPECT_NE(db.open(dir / "no/such/dir/t.db"), SQLITE_OK);
  EXPECT_FALSE(db.is_open());
  EXPECT_FALSE(db.error_message().empty());
  ASSERT_EQ(db.open(dir / "t.db"), SQLITE_OK);
  EXPECT_NE(db.run("SELECT * FROM missing", {}), SQLITE_OK);
  EXPECT_NE(db.error_message().find("missing"), std::string::npos);
  EXPECT_FALSE(db.prepare("NOT SQL").valid());
  // The third argument is what query_int gives back when the query fails, here -7.
  EXPECT_EQ(db.query_int("SELECT * FROM missing", {}, -7), -7);
  // Stopping early from the row callback is not an error.
  db.exec("CREATE TABLE t (v); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);");
  int rows = 0;
  // The first call raises rows to 1, and 1 < 1 is false, so the callback ends the query with the
  // second row unread.
  EXPECT_EQ(db.run("SELECT v FROM t", {}, [&](Statement&) { return ++rows < 1; }), SQLITE_OK);
  EXPECT_EQ(rows, 1);
}

TEST(Sqlite, PreparedStatementIsReusable) {
  test::TempDir dir;
  Database db;
  ASSERT_EQ(db.open(dir / "t.db"), SQLITE_OK);
  db.exec("CREATE TABLE t (v integer)");
  Statement insert = db.prepare("INSERT INTO t VALUES (?)");
  ASSERT_TRUE(insert.valid());
  for (int64_t i = 0; i < 5; ++i) {
    ASSERT_EQ(insert.bind_all({i}), SQLITE_OK);
    ASSERT_EQ(insert.step(), SQLITE_DONE);
    // SQLite refuses new bindings on a statement that was stepped and not reset, so the next
    // round's bind_all depends on this.
    insert.reset();
  }
  // The rows hold 0, 1, 2, 3 and 4, which add up to 10.
  EXPECT_EQ(db.query_int("SELECT sum(v) FROM t", {}), 10);
}
