// Start-up: a new outbox, older table layouts, legacy files of earlier
// releases, the flash archive and an unusable database file.
#include "big_endian.h"
#include "layout_migration.h"
#include "legacy_outbox.h"
#include "startup.h"
#include "txvault_fixture.h"

using namespace zept::txvault;
using txvault_test::host;
namespace test = zept::test;

namespace {

// Builds the disk state that a start may find, runs start_store and checks the table, the count
// file, the leftover files and the flash call. The base fixture's flash tool only logs its
// arguments, so a log equal to kFlashCall means one backup and an empty log means none. Tests that
// start twice close the store in between and expect the same log, which shows that a migration or
// conversion is not repeated. Old databases are made through a connection of their own, before the
// store opens the file.
class StartupTest : public txvault_test::TxvaultTest {
 protected:
  // Creates /var/Outbox/Outbox.db with `create` and runs `inserts`.
  static void old_database(const std::string& create, const std::string& inserts) {
    // The connection is local, so it is gone before start_store runs. A failed assertion leaves
    // only this helper, and the calling test carries on.
    zept::Database db;
    ASSERT_EQ(db.open(kOutboxDatabase), SQLITE_OK);
    ASSERT_EQ(db.exec(create), SQLITE_OK) << db.error_message();
    ASSERT_EQ(db.exec(inserts), SQLITE_OK) << db.error_message();
  }

  std::string declared_table() {
    std::string sql;
    // SQLite keeps the text of the create statement in sqlite_master, so the declared types can be
    // compared literally. The result stays empty if there is no such table.
    store.database().run("select sql from sqlite_master where name = 'outbox'", {},
                         [&](zept::Statement& row) {
                           sql = row.column_text(0);
                           return false;
                         });
    return sql;
  }

  OutboxStore store;
};

// One line of the flash log: the tool's arguments joined by spaces, with a newline. Comparing the
// whole log with it also rules out a second call.
const std::string kFlashCall =
    "-w -c -f " + host("/var/Outbox.tar.gz") + " -d " + host("/dev/mtd6") + "\n";

std::string be32(int32_t value) {
  std::string out;
  zept::append_be32(out, value);
  return out;
}

}  // namespace

TEST_F(StartupTest, ANewUnitGetsAnEmptyOutboxAndACountOfZero) {
  ASSERT_EQ(start_store(store), 0);
  EXPECT_EQ(declared_table(),
            "CREATE TABLE outbox (msgid INTEGER,user varchar(51),sms_to text,sms_txt "
            "varchar(1400),d_time datetime,hdled varchar(18),enc_type INTEGER )");
  EXPECT_EQ(count_file(), "0");
  // A new outbox holds nothing to back up, so the flash tool is not called.
  EXPECT_EQ(flash_log(), "");
}

TEST_F(StartupTest, ACurrentDatabaseIsOpenedAsItIs) {
  old_database(
      outbox_create_sql("outbox"),
      "insert into outbox values (1,'bob','+4477','hi','2026/01/01:00:00:00','Local',0);"
      "insert into outbox values (2,'bob','+4478','ho','2026/01/01:00:00:01','Slave2',2);");
  ASSERT_EQ(start_store(store), 0);
  // The count comes from the rows already in the table, not from an earlier count file, since the
  // set-up leaves none.
  EXPECT_EQ(count_file(), "2");
  EXPECT_EQ(flash_log(), "");
  EXPECT_EQ(all_rows(store.database())[1].hdled, "Slave2");
}

TEST_F(StartupTest, OlderLayoutsAreMigratedOnceAndBackedUp) {
  // Values must follow column names and not positions: in the second layout hdled comes before
  // user. Columns that a layout lacks get fixed values: enc_type 0, and for four columns also
  // "Local" and the date 01/01/2008:00:00:00. The last layout has all seven columns and is
  // migrated for the type of sms_to alone.
  struct Case {
    const char* name;
    const char* create;
    const char* insert;
    zept::OutboxPageRow expected;
  } cases[] = {
      {"six columns, current order",
       "create table outbox (msgid INTEGER,user varchar(51),sms_to long,sms_txt varchar(1400),"
       "d_time datetime,hdled varchar(18))",
       "insert into outbox values (5,'bob','4477','it''s','2025/02/03:04:05:06','Slave1')",
       {"5", "bob", "4477", "it's", "2025/02/03:04:05:06", "Slave1", "0"}},
      {"six columns, earlier order",
       "create table outbox (msgid INTEGER,hdled varchar(18),user varchar(51),sms_to long,"
       "sms_txt varchar(1400),d_time datetime)",
       "insert into outbox values (6,'Multiple Slaves','carol','4479','yo','2025/02/03:04:05:07')",
       {"6", "carol", "4479", "yo", "2025/02/03:04:05:07", "Multiple Slaves", "0"}},
      {"four columns",
       "create table outbox (msgid INTEGER,user varchar(51),sms_to long,sms_txt varchar(1400))",
       "insert into outbox values (7,'dave','4480','hey')",
       {"7", "dave", "4480", "hey", "01/01/2008:00:00:00", "Local", "0"}},
      {"seven columns with a numeric recipient column",
       "create table outbox (msgid INTEGER,user varchar(51),sms_to long,sms_txt varchar(1400),"
       "d_time datetime,hdled varchar(18),enc_type INTEGER )",
       "insert into outbox values (8,'erin','4481','x','2025/02/03:04:05:08','Local',2)",
       {"8", "erin", "4481", "x", "2025/02/03:04:05:08", "Local", "2"}},
  };
  for (const Case& c : cases) {
    // The set-up runs again for every layout because it removes /var, and with it the database,
    // count file and flash log of the previous case.
    SetUp();
    old_database(c.create, c.insert);
    ASSERT_EQ(start_store(store), 0) << c.name;
    auto rows = all_rows(store.database());
    ASSERT_EQ(rows.size(), 1u) << c.name;
    const auto& row = rows[0];
    const auto& e = c.expected;
    EXPECT_EQ(std::vector<std::string>({row.msgid, row.user, row.sms_to, row.sms_txt, row.d_time,
                                        row.hdled, row.enc_type}),
              std::vector<std::string>(
                  {e.msgid, e.user, e.sms_to, e.sms_txt, e.d_time, e.hdled, e.enc_type}))
        << c.name;
    EXPECT_EQ(read_table_layout(store.database()).column_count(), 7) << c.name;
    EXPECT_FALSE(needs_migration(read_table_layout(store.database()))) << c.name;
    EXPECT_EQ(flash_log(), kFlashCall) << c.name;
    EXPECT_FALSE(test::path_exists(host("/var/Outbox.tar.gz"))) << c.name;
    // The temporary database and the archive are working files of the migration, and neither may
    // remain after a successful start.
    EXPECT_FALSE(test::path_exists(host(std::string(kOutboxTempDatabase)))) << c.name;
    EXPECT_EQ(count_file(), "1") << c.name;
    // New rows keep their '+' after the migration.
    ASSERT_TRUE(store.insert({9, "bob", "+447700900001", "t", "2026/01/01:00:00:00", "Local", 0}));
    EXPECT_EQ(all_rows(store.database()).back().sms_to, "+447700900001") << c.name;
    // The second start finds the current layout.
    store.close();
    ASSERT_EQ(start_store(store), 0) << c.name;
    EXPECT_EQ(flash_log(), kFlashCall) << c.name;
    // One migrated row and the one inserted above; a repeated migration or a lost insert would
    // change the number.
    EXPECT_EQ(count_file(), "2") << c.name;
    store.close();
  }
}

TEST_F(StartupTest, LegacyFilesOfTheFourLayoutsAreConvertedAndRemoved) {
  auto text_record = [](const std::string& text) {
    return be32(static_cast<int32_t>(text.size())) + text;
  };
  // admin: header, then length, msgid, handler, text.
  std::string admin_text = "+4477,0044123,^|^2007/05/06^|^10:11:12^|^it's from admin";
  // The header 2 is the number of records. Handler 3 becomes "Slave3" and 5 becomes "Multiple
  // Slaves". The text holds recipients, date, time and message: the separator that ends the
  // recipients is dropped, the comma between two of them stays, and date and time are joined by a
  // colon.
  test::write_file(host("/var/Outbox/admin_outbox.dat"),
                   be32(2) + be32(static_cast<int32_t>(admin_text.size())) + be32(11) + be32(3) +
                       admin_text + be32(16) + be32(12) + be32(5) + "9;^|^d^|^t^|^two");
  std::string bob_text = "555;^|^2007/05/07^|^01:02:03^|^bob's";
  // Handler 0 becomes "Local". The apostrophe in the message would end an SQL string literal if
  // the text were pasted into a statement unescaped.
  test::write_file(
      host("/var/Outbox/bob_outbox.dat"),
      be32(1) + be32(static_cast<int32_t>(bob_text.size())) + be32(13) + be32(0) + bob_text);
  std::string new_text = "666,^|^2007/05/08^|^04:05:06^|^new";
  // This layout has neither a header nor a handler, only length and message id before the text. It
  // names no user, so its row goes to admin with "Local".
  test::write_file(
      host("/var/Outbox/smsoutbox_new.dat"),
      be32(static_cast<int32_t>(new_text.size())) + be32(14) + new_text + text_record("no fields"));
  // Only a length stands before the text here, so the message id becomes 0. The second record
  // claims 500 bytes that are not there, which must not cost the complete one before it.
  test::write_file(host("/var/Outbox/smsoutbox.dat"),
                   text_record("777,^|^2007/05/09^|^07:08:09^|^oldest") + be32(500) + "cut short");
  // Users come from the user file; a name that leaves /var/Outbox is skipped.
  test::write_file(host("/var/config/user-sms"),
                   "bob^|^hash^|^Sender^|^\nnofieldline\n../../config/x^|^h^|^l^|^\n");
  test::write_file(host("/var/config/x_outbox.dat"), be32(0));
  // This file is no outbox, but it is expected to be gone from /var/Outbox after the conversion
  // like the others.
  test::write_file(host("/var/Outbox/unrelated.dat"), "x");

  ASSERT_EQ(start_store(store), 0);
  auto rows = all_rows(store.database());
  // Two rows from admin's file, one from bob's and one from each smsoutbox file. Rows are read in
  // order of insertion, so the checks below also fix the order in which the files are converted.
  ASSERT_EQ(rows.size(), 5u);
  auto row_text = [](const zept::OutboxPageRow& r) {
    return r.msgid + "|" + r.user + "|" + r.sms_to + "|" + r.sms_txt + "|" + r.d_time + "|" +
           r.hdled + "|" + r.enc_type;
  };
  EXPECT_EQ(row_text(rows[0]),
            "11|admin|+4477,0044123|it's from admin|2007/05/06:10:11:12|Slave3|0");
  EXPECT_EQ(row_text(rows[1]), "12|admin|9|two|d:t|Multiple Slaves|0");
  EXPECT_EQ(row_text(rows[2]), "13|bob|555|bob's|2007/05/07:01:02:03|Local|0");
  EXPECT_EQ(row_text(rows[3]), "14|admin|666|new|2007/05/08:04:05:06|Local|0");
  EXPECT_EQ(row_text(rows[4]), "0|admin|777|oldest|2007/05/09:07:08:09|Local|0");
  for (const char* name : {"admin_outbox.dat", "bob_outbox.dat", "smsoutbox_new.dat",
                           "smsoutbox.dat", "unrelated.dat"})
    EXPECT_FALSE(test::path_exists(host(std::string("/var/Outbox/") + name))) << name;
  EXPECT_TRUE(test::path_exists(host("/var/config/x_outbox.dat")));
  EXPECT_EQ(flash_log(), kFlashCall);
  EXPECT_EQ(count_file(), "5");
  // Nothing is converted twice.
  store.close();
  ASSERT_EQ(start_store(store), 0);
  // The files are gone after the first start, so the second one finds nothing to add and makes no
  // further backup.
  EXPECT_EQ(count_file(), "5");
  EXPECT_EQ(flash_log(), kFlashCall);
}

TEST_F(StartupTest, LegacyRecordsThatLieAboutTheirLengthEndTheFile) {
  // Set to true so that the first call has to clear it. The last call below needs the opposite
  // change, so the parser must set the flag in both directions.
  bool complete = true;
  std::string one = be32(4) + "a^|^";  // too few fields: skipped
  auto entries =
      parse_legacy_outbox(one + be32(-3) + "xyz", LegacyLayout::text_only, "admin", complete);
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(complete);
  // Two bytes cannot hold the four-byte header, so the file counts as incomplete.
  entries = parse_legacy_outbox("ab", LegacyLayout::header_msgid_handler, "admin", complete);
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(complete);
  // A header of zero records with nothing after it is a complete file, although it gives no
  // entries either.
  entries = parse_legacy_outbox(be32(0), LegacyLayout::header_msgid_handler, "admin", complete);
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(complete);
}

TEST_F(StartupTest, AFlashArchiveLeftInVarIsRestored) {
  old_database(
      outbox_create_sql("outbox"),
      "insert into outbox values (1,'bob','+4477','kept','2026/01/01:00:00:00','Local',0)");
  // The archive is made relative to /var, so its members start with "Outbox/" and unpack into the
  // right directory from there.
  ASSERT_EQ(
      test::run({"tar", "-C", host("/var"), "-zcf", host("/var/Outbox.tar.gz"), "Outbox/"}).status,
      0);
  // With the database deleted, the archive is the only source of the row "kept". It must be
  // unpacked before the store opens, or the start would make a new empty table.
  std::filesystem::remove(host(std::string(kOutboxDatabase)));
  ASSERT_EQ(start_store(store), 0);
  EXPECT_FALSE(test::path_exists(host("/var/Outbox.tar.gz")));
  ASSERT_EQ(all_rows(store.database()).size(), 1u);
  EXPECT_EQ(all_rows(store.database())[0].sms_txt, "kept");
  EXPECT_EQ(count_file(), "1");
}

TEST_F(StartupTest, ADatabaseThatCannotBeOpenedEndsTheProgram) {
  // These bytes do not form an SQLite header. SQLite often reports that only at the first access
  // and not when it opens the file, so the start has to notice it at either point.
  test::write_file(host(std::string(kOutboxDatabase)), std::string(4096, 'x'));
  testing::internal::CaptureStderr();
  EXPECT_EQ(start_store(store), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("Can't open database: ")) << err;
  // The unusable file is left byte for byte as it was and is not replaced by a new database.
  EXPECT_EQ(test::read_file(host(std::string(kOutboxDatabase))), std::string(4096, 'x'));
}
