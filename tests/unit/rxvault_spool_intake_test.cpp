// rxvault's intake of the inbox spool: every spooled record reaches the inbox
// once, in arrival order, and its file goes only when the inbox holds it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "inbox_counts.h"
#include "inbox_service.h"
#include "rxvault_test_root.h"
#include "spool_intake.h"
#include "wire/inbox_handover.h"
#include "wire/inbox_spool.h"

using namespace zept;
using namespace zept::rxvault;
using namespace zept::rxvault::test_root;

namespace {

std::string datagram(const std::string& text) {
  return encode_inbox_record("SMSG^|^+4477^|^24/05/01^|^10:00:00^|^" + text + "^|^0^|^").record;
}

bool open_service(InboxService& service) {
  std::string error;
  bool converted = false;
  return service.store.open(error, converted) == SQLITE_OK && service.undelivered.open() == SQLITE_OK;
}

std::string texts(InboxService& service) {
  std::string out;
  service.store.database().run("select sms_txt from inbox order by rowid", {}, [&](Statement& row) {
    out += row.column_text(0) + ";";
    return true;
  });
  return out;
}

int64_t queued(InboxService& service, const std::string& text) {
  return service.undelivered.database().query_int("select count(*) from undelivered where sms_txt=?",
                                                  {std::string_view(text)}, -1);
}

class SpoolIntakeTest : public RxvaultRootTest {
 protected:
  void SetUp() override {
    RxvaultRootTest::SetUp();
    ASSERT_TRUE(create_inbox_counts_if_missing(0));
    ASSERT_TRUE(open_service(service));
  }
  std::string texts() { return ::texts(service); }
  InboxService service;
  InboxSpoolWriter spool;
};

TEST_F(SpoolIntakeTest, StoresEachSpooledRecordOnceInArrivalOrderAndEmptiesTheSpool) {
  ASSERT_EQ(service.add_to_table(*decode_inbox_record(datagram("second"))), AddResult::stored);
  for (const char* text : {"first", "second", "third"}) ASSERT_EQ(spool.add(datagram(text)), SpoolResult::spooled);
  ASSERT_EQ(spool.add("not a record"), SpoolResult::spooled);

  // "second" was stored before its file went: the duplicate check keeps it once.
  EXPECT_TRUE(store_spooled_records(service, datagram("third")));
  EXPECT_EQ(texts(), "second;first;third;");
  EXPECT_TRUE(inbox_spool_names().empty());

  EXPECT_FALSE(store_spooled_records(service, datagram("fourth")));
}

TEST_F(SpoolIntakeTest, ARecordTheDatabaseRefusesStaysWithEveryLaterOne) {
  for (const char* text : {"first", "second"}) ASSERT_EQ(spool.add(datagram(text)), SpoolResult::spooled);
  Database other;
  ASSERT_EQ(other.open(kInboxDbPath), SQLITE_OK);
  ASSERT_EQ(other.exec("begin exclusive"), SQLITE_OK);
  service.store.set_busy_timeout(0);
  service.duplicate_retry_wait = 0;
  EXPECT_TRUE(store_spooled_records(service, datagram("first")));
  EXPECT_EQ(inbox_spool_names().size(), 2u);

  ASSERT_EQ(other.exec("commit"), SQLITE_OK);
  EXPECT_FALSE(store_spooled_records(service));
  EXPECT_EQ(texts(), "first;second;");
  EXPECT_TRUE(inbox_spool_names().empty());
}

TEST_F(SpoolIntakeTest, AMessageTheQueueRefusesStaysSpooledAndOutOfTheInbox) {
  service.push_on = true;
  ASSERT_EQ(spool.add(datagram("pushed")), SpoolResult::spooled);
  Database other;
  ASSERT_EQ(other.open(kUndeliveredDbPath), SQLITE_OK);
  ASSERT_EQ(other.exec("begin exclusive"), SQLITE_OK);
  sqlite3_busy_timeout(service.undelivered.database().handle(), 0);
  store_spooled_records(service);
  EXPECT_EQ(texts(), "");
  EXPECT_EQ(inbox_spool_names().size(), 1u);

  ASSERT_EQ(other.exec("commit"), SQLITE_OK);
  store_spooled_records(service);
  EXPECT_EQ(texts(), "pushed;");
  EXPECT_EQ(queued(service, "pushed"), 1);
  EXPECT_TRUE(inbox_spool_names().empty());
}

// rxvault killed when the undelivered queue holds a new message and the
// inbox has not yet committed it: its next start stores it once in each.
// (Had the inbox committed first, the duplicate check would drop the record
// at the next start, and the message would never be pushed.)
TEST_F(RxvaultRootTest, AKillBetweenTheTwoCommitsLeavesTheMessageQueuedOnce) {
  ASSERT_TRUE(create_inbox_counts_if_missing(0));
  InboxSpoolWriter spool;
  ASSERT_EQ(spool.add(datagram("pushed")), SpoolResult::spooled);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InboxService doomed;
    if (!open_service(doomed)) _exit(1);
    doomed.push_on = true;
    doomed.between_commits = [] { kill(getpid(), SIGKILL); };
    store_spooled_records(doomed);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

  InboxService service;
  ASSERT_TRUE(open_service(service));
  service.push_on = true;
  store_spooled_records(service);
  EXPECT_EQ(texts(service), "pushed;");
  EXPECT_EQ(queued(service, "pushed"), 1);
  EXPECT_TRUE(inbox_spool_names().empty());
}

}  // namespace
