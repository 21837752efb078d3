// txvault's intake of the pending outbox records: every record msgcore left
// under a pending name is stored once, oldest first, whether its "add"
// arrives, arrives late or never comes.
#include "pending_records.h"
#include "requests.h"
#include "txvault_fixture.h"
#include "wire/outbox_pending.h"
#include "wire/outbox_request.h"

using namespace zept::txvault;
using txvault_test::host;
using txvault_test::record;

namespace {

class PendingRecordsTest : public txvault_test::TxvaultTest {
 protected:
  void SetUp() override {
    TxvaultTest::SetUp();
    ASSERT_EQ(store.open(), SQLITE_OK);
    ASSERT_TRUE(store.create_table());
  }

  // A record as msgcore leaves it: written, then moved to a pending name.
  std::string pending(const std::string& text) {
    std::string path = "/var/tmp/out" + text;
    EXPECT_TRUE(zept::write_outbox_record_file(path, record(",1", text, "bob")));
    return zept::make_outbox_record_pending(path);
  }
  void add(const std::string& path) {
    serve_request(context, Endpoint::add_socket, zept::encode_outbox_add(path));
  }
  std::string texts() {
    std::string out;
    for (const auto& row : all_rows(store.database())) out += row.sms_txt + ";";
    return out;
  }

  OutboxStore store;
  ServeContext context{store};
};

TEST_F(PendingRecordsTest, RecordsWhoseAddNeverCameAreStoredAtStartOldestFirst) {
  for (const char* text : {"one", "two", "three"}) ASSERT_FALSE(pending(text).empty());
  EXPECT_EQ(store_pending_records(context), 3);
  EXPECT_EQ(texts(), "one;two;three;");
  EXPECT_TRUE(zept::pending_outbox_records().empty());
  EXPECT_EQ(count_file(), "3");
}

TEST_F(PendingRecordsTest, AnAddTakesEveryPendingRecordAndALateAddStoresNothingTwice) {
  std::string lost = pending("lost");
  std::string named = pending("named");
  std::string later = pending("later");
  add(named);
  EXPECT_EQ(texts(), "lost;named;later;");
  // Their own "add" requests come after they were taken.
  add(lost);
  add(later);
  EXPECT_EQ(texts(), "lost;named;later;");

  // A record under any other name of /var/tmp is stored first, then the pending ones.
  ASSERT_TRUE(zept::write_outbox_record_file("/var/tmp/fileOLD", record(",1", "old form", "bob")));
  std::string waiting = pending("waiting");
  add("/var/tmp/fileOLD");
  EXPECT_EQ(texts(), "lost;named;later;old form;waiting;");
  EXPECT_FALSE(zept::test::path_exists(host("/var/tmp/fileOLD")));
  EXPECT_FALSE(zept::test::path_exists(host(waiting)));
}

TEST_F(PendingRecordsTest, ARecordTheDatabaseCannotTakeNowWaitsWithEveryLaterOne) {
  for (const char* text : {"first", "second"}) ASSERT_FALSE(pending(text).empty());
  zept::Database reader;
  ASSERT_EQ(reader.open(kOutboxDatabase), SQLITE_OK);
  ASSERT_EQ(reader.exec("begin exclusive"), SQLITE_OK);
  EXPECT_EQ(store_pending_records(context), 0);
  EXPECT_EQ(zept::pending_outbox_records().size(), 2u);

  ASSERT_EQ(reader.exec("commit"), SQLITE_OK);
  EXPECT_EQ(store_pending_records(context), 2);
  EXPECT_EQ(texts(), "first;second;");
}

}  // namespace
