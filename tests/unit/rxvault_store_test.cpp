// The inbox store: add_to_table with its duplicate check, trims and counts,
// the page of the web pages, clearing and the conversion of an old table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "big_endian.h"
#include "inbox_counts.h"
#include "inbox_service.h"
#include "page_requests.h"
#include "rxvault_test_root.h"

using namespace zept;
using namespace zept::rxvault;
using namespace zept::rxvault::test_root;

namespace {

// Runs the inbox store, the undelivered queue and the counts file on real SQLite databases and
// files under a test root. Messages mostly enter through add_to_table, and the tests then read
// back the tables, the counts or the page file to see what it did. The fixture creates the counts
// file and opens both databases before a test adds anything. Lock tests open a second connection
// to the same inbox file to get in the way. CountingPush takes the place of push delivery and
// records only how often it was asked to deliver.
class CountingPush final : public PushDelivery {
 public:
  int deliveries = 0;
  void deliver_unread() override { ++deliveries; }
  void handle_pushpost_message(std::string_view, int) override {}
  void reset() override {}
};

// Reads 32-bit big-endian values until fewer than four bytes are left. Entry 0 belongs to the
// modem stored as 1, entry 1 to the modem stored as 2, and so on.
std::vector<int32_t> counts_file() {
  std::string bytes = zept::test::read_file(host(kInboxCountsPath));
  std::vector<int32_t> counts;
  int32_t value;
  for (size_t offset = 0; read_be32(bytes, offset, value); offset += 4) counts.push_back(value);
  return counts;
}

class InboxServiceTest : public RxvaultRootTest {
 protected:
  void SetUp() override {
    RxvaultRootTest::SetUp();
    ASSERT_TRUE(create_inbox_counts_if_missing(0));
    open(service);
  }
  // Static and given its service, so that a test can also open one built with other limits.
  static void open(InboxService& s) {
    std::string error;
    bool converted = false;
    ASSERT_EQ(s.store.open(error, converted), SQLITE_OK) << error;
    ASSERT_EQ(s.undelivered.open(), SQLITE_OK);
  }
  InboxService service;
};

}  // namespace

TEST_F(InboxServiceTest, StoresARecordOnceAndCountsItForItsModem) {
  std::optional<InboxMessage> record =
      decode_received_record("SMSG^|^+4911^|^08/01/02^|^10:20:30^|^it's^|^0^|^");
  ASSERT_TRUE(record);
  EXPECT_EQ(service.add_to_table(*record), AddResult::stored);
  EXPECT_EQ(service.add_to_table(*record), AddResult::duplicate);

  Database& db = service.store.database();
  EXPECT_EQ(db.query_int("select count(*) from inbox", {}), 1);
  std::string stored;
  db.run(
      "select modem_index||'|'||number||'|'||iDate||'|'||iTime||'|'||sms_txt||'|'||status||'|'||"
      "enc_type from inbox",
      {}, [&](Statement& row) {
        // Returning false ends the query after this row.
        stored = row.column_text(0);
        return false;
      });
  // The record's modem 0 is stored as 1, the apostrophe arrives unchanged, and status 0 means
  // unread.
  EXPECT_EQ(stored, "1|+4911|08/01/02|10:20:30|it's|0|0");
  EXPECT_EQ(counts_file(), (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0}));

  // Another modem's copy of the same message is a message of its own.
  InboxMessage third = *record;
  // Modem 2 is counted in entry 2, so entry 1 stays 0 below.
  third.modem = 2;
  EXPECT_EQ(service.add_to_table(third), AddResult::stored);
  EXPECT_EQ(counts_file(), (std::vector<int32_t>{1, 0, 1, 0, 0, 0, 0, 0}));
}

// The limit is inclusive: 5120 characters are stored, while 5121 and an empty text are refused and
// leave no row.
TEST_F(InboxServiceTest, RefusesEmptyAndHugeTextsButKeepsTheLongestAllowed) {
  EXPECT_EQ(service.add_to_table(message("+1", "08/01/02", "10:00:00", "")), AddResult::bad_text);
  EXPECT_EQ(service.add_to_table(message("+1", "08/01/02", "10:00:01", std::string(5121, 'x'))),
            AddResult::bad_text);
  EXPECT_EQ(service.add_to_table(message("+1", "08/01/02", "10:00:02", std::string(5120, 'y'))),
            AddResult::stored);
  EXPECT_EQ(service.store.count_all(), 1);
}

TEST_F(InboxServiceTest, WithPushDeliveryOnStoresAsHandedOnAndQueues) {
  auto push = std::make_unique<CountingPush>();
  // The service takes over ownership in the next step; this plain pointer stays usable as long as
  // service.push holds the object.
  CountingPush* seen = push.get();
  service.push = std::move(push);
  service.push_on = true;
  EXPECT_EQ(service.add_to_table(message("+1", "08/01/02", "10:00:00", "pushed")),
            AddResult::stored);
  // The row is stored as already read, so a poll for unread messages won't hand it out a second
  // time; the queue row below carries the delivery.
  EXPECT_EQ(statuses(service.store.database()), "1");
  Database& queue = service.undelivered.database();
  EXPECT_EQ(queue.query_int("select count(*) from undelivered where status='1' and "
                            "sms_txt='pushed' and modem_index=1",
                            {}),
            1);
  EXPECT_EQ(seen->deliveries, 1);
}

TEST_F(InboxServiceTest, RepeatsAFailingDuplicateCheck) {
  InboxMessage m = message("+1", "08/01/02", "10:00:00", "locked out");
  ASSERT_EQ(service.add_to_table(m), AddResult::stored);
  Database other;
  ASSERT_EQ(other.open(kInboxDbPath), SQLITE_OK);
  // An exclusive transaction keeps other connections from reading as well as writing, so even the
  // duplicate check fails.
  ASSERT_EQ(other.exec("begin exclusive"), SQLITE_OK);
  int retries = 0;
  // With no busy timeout a locked query fails at once, and with no retry wait the repeats follow
  // directly.
  service.store.set_busy_timeout(0);
  service.duplicate_retry_wait = 0;
  service.before_duplicate_retry = [&] {
    // The first check and the first retry meet the lock; the commit before the second retry lets
    // that one through, hence retries is 2.
    if (++retries == 2) other.exec("commit");
  };
  // The check fails while the other connection holds the lock; once it can
  // run it finds the stored copy.
  EXPECT_EQ(service.add_to_table(m), AddResult::duplicate);
  EXPECT_EQ(retries, 2);
  EXPECT_EQ(service.store.count_all(), 1);
}

TEST_F(InboxServiceTest, WaitsForAReaderInsteadOfLosingTheMessage) {
  Database reader;
  ASSERT_EQ(reader.open(kInboxDbPath), SQLITE_OK);
  // A plain BEGIN is deferred and takes no lock yet; the count below is what acquires it.
  ASSERT_EQ(reader.exec("begin"), SQLITE_OK);
  ASSERT_EQ(reader.query_int("select count(*) from inbox", {}, -1), 0);  // holds its read lock
  // The commit has to come from another thread, because add_to_table blocks this one while it
  // waits for the reader. The busy timeout keeps its default here; at 0 the write would not wait.
  std::thread done_reading([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reader.exec("commit");
  });
  EXPECT_EQ(service.add_to_table(message("+1", "08/01/02", "10:00:00", "kept")), AddResult::stored);
  done_reading.join();
  EXPECT_EQ(service.store.count_all(), 1);
}

TEST_F(InboxServiceTest, TrimsTheOldestRowsWhenTheFileReachesItsLimit) {
  struct Case {
    long second_trim;
    int64_t rows_after;  // of 60 rows, before the new message
  };
  // The first trim removes 42 of the 60 rows and leaves 18. A second limit of 1 is still reached
  // by the smaller file, so 3 more go and 15 stay; 1 << 30 is out of reach, so that case stops at
  // 18.
  for (Case c : {Case{1L << 30, 60 - 42}, Case{1, 18 - 3}}) {
    // Each case needs a new root: SetUp asserts that the counts file could be created, which fails
    // when one is already there.
    SetUp();
    InboxService small(InboxLimits{64 * 1024, c.second_trim});
    open(small);
    Database& db = small.store.database();
    // One transaction around the 60 inserts avoids a commit for each row.
    db.exec("begin");
    // Dates rise with i, so the oldest rows are those with the lowest i: 27 gives 08/01/28 and 28
    // gives 08/02/01.
    auto date_of = [](int i) {
      auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
      return "08/" + two(1 + i / 28) + "/" + two(1 + i % 28);
    };
    // 60 texts of 1500 characters are 90,000 bytes, well over the 65,536 limit. Inserting straight
    // into the store passes by add_to_table, so nothing is trimmed yet.
    for (int i = 0; i < 60; ++i)
      small.store.insert(message("+1", date_of(i), "10:00:00", std::string(1500, 'a' + i % 26)),
                         "0");
    db.exec("commit");
    // The direct inserts didn't go through the service's counting, so the entry is set by hand.
    update_inbox_count(1, 60);
    ASSERT_GE(small.store.file_size(), 64 * 1024);
    ASSERT_EQ(small.add_to_table(message("+2", "09/01/01", "00:00:00", "new", 1)),
              AddResult::stored);
    EXPECT_EQ(small.store.count_all(), c.rows_after + 1);
    EXPECT_EQ(small.store.count_for_modem(1), c.rows_after);
    // SQLite keeps the pages of deleted rows in the file until it is vacuumed, so deleting alone
    // would not bring the size down.
    EXPECT_LT(small.store.file_size(), 64 * 1024);
    // Exactly the oldest went.
    std::string oldest_kept;
    db.run("select min(iDate) from inbox where number='+1'", {}, [&](Statement& row) {
      oldest_kept = row.column_text(0);
      return false;
    });
    // With 18 rows kept, the oldest is number 42, dated 08/02/15; with 15 kept it is number 45,
    // dated 08/02/18.
    EXPECT_EQ(oldest_kept, date_of(static_cast<int>(60 - c.rows_after)));
    // Every modem's entry is rewritten after a trim, not only the new message's.
    EXPECT_EQ(counts_file()[0], c.rows_after);
    EXPECT_EQ(counts_file()[1], 1);
  }
}

TEST_F(InboxServiceTest, DisplaysAPageNewestFirstAndClearsAModem) {
  for (int i = 1; i <= 25; ++i) {
    std::string time = std::string("10:00:") + (i < 10 ? "0" : "") + std::to_string(i);
    service.add_to_table(message("+1", "08/01/02", time, "message " + std::to_string(i)));
  }
  service.add_to_table(message("+1", "08/01/02", "11:00:00", "other modem", 1));
  EXPECT_EQ(service.store.count_for_modem(1), 25);

  // Starts at the 11th newest row of modem 1. The newest of 25 is second 25, so the page runs from
  // second 15 down to second 6, ten records.
  std::string path = write_page_file(service.store.page(1, 11));
  ASSERT_TRUE(path.starts_with("/var/tmp/")) << path;
  // The page renderer may run as another user.
  struct stat info {};
  ASSERT_EQ(stat(host(path).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  std::string bytes = zept::test::read_file(host(path));
  std::vector<std::string> records;
  size_t offset = 0;
  int32_t length;
  // Each record follows its own 32-bit length, so the next one starts 4 + length bytes further on.
  while (read_be32(bytes, offset, length)) {
    records.push_back(bytes.substr(offset + 4, static_cast<size_t>(length)));
    offset += 4 + static_cast<size_t>(length);
  }
  // Ending exactly at the file size shows that no stray or cut bytes follow the last record.
  EXPECT_EQ(offset, bytes.size());
  ASSERT_EQ(records.size(), 10u);
  EXPECT_EQ(records.front(), "1^|^+1^|^08/01/02^|^10:00:15^|^message 15^|^0^|^0");
  EXPECT_EQ(records.back(), "1^|^+1^|^08/01/02^|^10:00:06^|^message 6^|^0^|^0");

  service.clear_modem(1);
  EXPECT_EQ(service.store.count_for_modem(1), 0);
  EXPECT_EQ(service.store.count_for_modem(2), 1);
  EXPECT_EQ(counts_file(), (std::vector<int32_t>{0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(RxvaultRootTest, TheCountsFileIsNeverWrittenThroughALink) {
  // /var/run is writable by everyone: a link planted at the name is left as
  // it is, and the file it points to is untouched.
  zept::test::write_file(host("/var/config/target"), "keep");
  ASSERT_EQ(symlink(host("/var/config/target").c_str(), host(kInboxCountsPath).c_str()), 0);
  // Both calls must refuse the link: creating counts the name as taken, and updating must not
  // follow it to the target.
  EXPECT_FALSE(create_inbox_counts_if_missing(3));
  EXPECT_FALSE(update_inbox_count(1, 5));
  EXPECT_EQ(zept::test::read_file(host("/var/config/target")), "keep");

  // A file already there is kept by the start-up, and rewritten in place.
  ASSERT_EQ(unlink(host(kInboxCountsPath).c_str()), 0);
  ASSERT_TRUE(create_inbox_counts_if_missing(3));
  EXPECT_FALSE(create_inbox_counts_if_missing(0));
  ASSERT_TRUE(update_inbox_count(2, 5));
  // Creation filled all eight entries with 3, and the update for modem 2 changed the second alone.
  EXPECT_EQ(counts_file(), (std::vector<int32_t>{3, 5, 3, 3, 3, 3, 3, 3}));
}

TEST_F(RxvaultRootTest, ConvertsASixColumnTableWithTheDefaults) {
  {
    // The inner scope closes this connection before the store opens and converts the same file.
    Database old;
    ASSERT_EQ(old.open(kInboxDbPath), SQLITE_OK);
    ASSERT_EQ(
        old.exec("create table inbox (modem_index INTEGER, number varchar(60),iDate datetime, "
                 "iTime datetime, sms_txt varchar(281), status varchar(4))"),
        SQLITE_OK);
    // The second row has NULL as number and time; conversion turns these into "none" and
    // "00:00:00", and both rows gain class 0 as a seventh column.
    ASSERT_EQ(old.exec("insert into inbox values (1,'+49','07/01/01','01:02:03','old one','1');"
                       "insert into inbox values (1,NULL,'07/01/02',NULL,'no sender','0')"),
              SQLITE_OK);
  }
  InboxStore store;
  std::string error;
  bool converted = false;
  ASSERT_EQ(store.open(error, converted), SQLITE_OK);
  EXPECT_TRUE(converted);
  std::string create;
  store.database().run("select sql from sqlite_master where name='inbox'", {}, [&](Statement& row) {
    create = row.column_text(0);
    return false;
  });
  // SQLite keeps the text, with the first words in capitals.
  EXPECT_EQ(create.substr(13), inbox_create_statement().substr(13));
  EXPECT_EQ(count_create_columns(create), 7);
  std::vector<std::string> rows;
  store.database().run("select * from inbox order by rowid", {}, [&](Statement& row) {
    std::string joined;
    for (int i = 0; i < row.column_count(); ++i) joined += row.column_text(i) + "|";
    rows.push_back(joined);
    return true;
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"1|+49|07/01/01|01:02:03|old one|1|0|",
                                            "1|none|07/01/02|00:00:00|no sender|0|0|"}));
  // Conversion must not leave its temporary database behind.
  EXPECT_FALSE(zept::test::path_exists(host(kInboxTempDbPath)));

  // A current table is left as it is.
  store.close();
  InboxStore again;
  // converted still holds true from the first open, so the check below also shows that open resets
  // it.
  ASSERT_EQ(again.open(error, converted), SQLITE_OK);
  EXPECT_FALSE(converted);
}

TEST_F(RxvaultRootTest, TheUndeliveredQueueDropsItsOldestTenthAtItsLimit) {
  // Twenty texts of 1000 characters go far beyond this 8 KiB limit.
  UndeliveredQueue queue(8 * 1024);
  ASSERT_EQ(queue.open(), SQLITE_OK);
  for (int i = 0; i < 20; ++i)
    queue.insert(message("+1", "08/01/" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1),
                         "10:00:00", std::string(1000, 'u')));
  // All 20 rows are still there: insert doesn't trim, check_size does.
  ASSERT_EQ(queue.count(), 20);
  queue.check_size();
  // A tenth of 20 is 2, so the rows of 08/01/01 and 08/01/02 go.
  EXPECT_EQ(queue.count(), 18);
  EXPECT_EQ(
      queue.database().query_int("select count(*) from undelivered where iDate<='08/01/02'", {}),
      0);
  // A second start runs the CREATE statement again on the existing table.
  queue.close();
  UndeliveredQueue again;
  ASSERT_EQ(again.open(), SQLITE_OK);
  EXPECT_EQ(again.count(), 18);
}
