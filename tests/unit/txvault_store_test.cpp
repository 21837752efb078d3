// Storing, listing, clearing and trimming the outbox through the request
// handlers, as the loop calls them.
#include <sys/stat.h>
#include <unistd.h>

#include "datagram.h"
#include "parsing.h"
#include "requests.h"
#include "txvault_fixture.h"
#include "wire/endpoints.h"
#include "wire/outbox_request.h"

using namespace zept::txvault;
using txvault_test::host;
using txvault_test::record;
namespace test = zept::test;

namespace {

// Store times handed out in order, one second apart.
int g_clock = 0;
std::string next_time() {
  int t = g_clock++;
  char text[32];
  std::snprintf(text, sizeof text, "2026/01/%02d:%02d:%02d:%02d", 1 + t / 86400, t / 3600 % 24,
                t / 60 % 60, t % 60);
  return text;
}

class OutboxStoreTest : public txvault_test::TxvaultTest {
 protected:
  void SetUp() override {
    TxvaultTest::SetUp();
    g_clock = 0;
    ASSERT_EQ(store.open(), SQLITE_OK);
    ASSERT_TRUE(store.create_table());
    reply = zept::bind_unix_datagram(zept::endpoints::kOutboxPageReplySocket, true);
    ASSERT_TRUE(reply.valid());
    sender = zept::unbound_unix_datagram();
    context.reply_fd = sender.get();
  }

  // Hands a record file to the store as msgcore does.
  bool add(const zept::OutboxRecord& r, const std::string& path = "/var/tmp/fileRECORD") {
    if (!zept::write_outbox_record_file(path, r)) return false;
    return serve_add(context, path) == AddOutcome::stored;
  }

  // A display request and its reply: count and decoded page.
  struct Page {
    long count = -1;
    std::vector<zept::OutboxPageRow> rows;
  };
  Page display(const std::string& user, int64_t offset) {
    Page page;
    std::string path = serve_display(context, user, offset);
    zept::Datagram answer;
    if (path.empty() ||
        zept::receive_datagram(reply.get(), zept::kOutboxPageReplyMaxBytes, answer) <= 0)
      return page;
    EXPECT_EQ(answer.bytes.back(), '\0');  // the reply includes its NUL
    std::optional<zept::OutboxPageReply> decoded = zept::decode_page_reply(answer.bytes);
    if (!decoded) {
      ADD_FAILURE() << "no page reply: " << answer.text();
      return page;
    }
    EXPECT_EQ(decoded->page_path, path);
    EXPECT_TRUE(path.starts_with("/var/tmp/file"));
    // The page renderer may run as another user.
    struct stat info {};
    EXPECT_EQ(stat(host(path).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    page.count = decoded->count;
    EXPECT_TRUE(zept::decode_outbox_page(test::read_file(host(path)), page.rows));
    std::remove(host(path).c_str());
    return page;
  }

  int64_t rows_in_table() { return store.database().query_int("select count(*) from outbox", {}); }

  OutboxStore store;
  zept::UniqueFd reply;
  zept::UniqueFd sender;
  ServeContext context{store, -1, next_time};
};

std::vector<std::string> texts(const std::vector<zept::OutboxPageRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.sms_txt);
  return out;
}

}  // namespace

TEST_F(OutboxStoreTest, AddStoresTheRecordAndRemovesItsFile) {
  ASSERT_TRUE(add(record(",+447700900001,bob", "0041", "bob", 77, 3, 2)));
  EXPECT_FALSE(test::path_exists(host("/var/tmp/fileRECORD")));
  EXPECT_EQ(count_file(), "1");
  auto rows = all_rows(store.database());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].msgid, "77");
  EXPECT_EQ(rows[0].user, "bob");
  EXPECT_EQ(rows[0].sms_to, "+447700900001,bob");  // the leading separator dropped
  EXPECT_EQ(rows[0].sms_txt, "0041");
  EXPECT_EQ(rows[0].d_time, "2026/01/01:00:00:00");
  EXPECT_EQ(rows[0].hdled, "Slave3");
  EXPECT_EQ(rows[0].enc_type, "2");
}

TEST_F(OutboxStoreTest, HandlerCodesBecomeLabels) {
  struct Case {
    int32_t code;
    const char* label;
  } cases[] = {{0, "Local"},  {1, "Slave1"},          {3, "Slave3"},
               {4, "Slave4"}, {5, "Multiple Slaves"}, {9, "Local"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(add(record(",1", "t", "admin", 0, c.code)));
    EXPECT_EQ(all_rows(store.database()).back().hdled, c.label) << c.code;
  }
}

TEST_F(OutboxStoreTest, RecipientsKeepPlusAndLeadingZeros) {
  for (const char* to : {",+447700900001", ",00447700900001", ",007", ",+1,0044"}) {
    ASSERT_TRUE(add(record(to, "t", "admin")));
    EXPECT_EQ(all_rows(store.database()).back().sms_to, std::string(to).substr(1));
  }
  EXPECT_EQ(store.database().query_int("select count(*) from outbox where typeof(sms_to) <> 'text'",
                                       {}, -1),
            0);
  // Why the column is declared text: with a numeric declaration SQLite turns
  // the recipient into a number.
  zept::Database numeric;
  ASSERT_EQ(numeric.open(":memory:"), SQLITE_OK);
  numeric.exec("create table t (sms_to long)");
  numeric.run("insert into t values (?)", {std::string_view("+447700900001")});
  std::string stored;
  numeric.run("select sms_to from t", {}, [&](zept::Statement& row) {
    stored = row.column_text(0);
    return false;
  });
  EXPECT_EQ(stored, "447700900001");
}

TEST_F(OutboxStoreTest, QuotesAreStoredAndShownUnchanged) {
  std::string text = "it's \"quoted\"'); drop table outbox; --";
  ASSERT_TRUE(add(record(",o'brien's phone", text, "o'brien", 5)));
  Page page = display("o'brien", 0);
  ASSERT_EQ(page.count, 1);
  ASSERT_EQ(page.rows.size(), 1u);
  EXPECT_EQ(page.rows[0].sms_txt, text);
  EXPECT_EQ(page.rows[0].sms_to, "o'brien's phone");
  EXPECT_EQ(page.rows[0].user, "o'brien");
  EXPECT_EQ(display("admin", 0).count, 1);
}

TEST_F(OutboxStoreTest, PagesAreNewestFirstPerUserAndAllForAdmin) {
  // bob gets messages 0..24, alice one between every fifth.
  for (int i = 0; i < 25; ++i) {
    ASSERT_TRUE(add(record(",1", "bob " + std::to_string(i), "bob", i)));
    if (i % 5 == 0) {
      ASSERT_TRUE(add(record(",2", "alice " + std::to_string(i), "alice", i)));
    }
  }
  Page admin = display("admin", 0);
  EXPECT_EQ(admin.count, 30);
  EXPECT_EQ(texts(admin.rows),
            (std::vector<std::string>{"bob 24", "bob 23", "bob 22", "bob 21", "alice 20", "bob 20",
                                      "bob 19", "bob 18", "bob 17", "bob 16"}));
  Page bob = display("bob", 10);
  EXPECT_EQ(bob.count, 25);
  ASSERT_EQ(bob.rows.size(), 10u);
  EXPECT_EQ(bob.rows.front().sms_txt, "bob 14");  // bob's 11th newest
  EXPECT_EQ(bob.rows.back().sms_txt, "bob 5");    // ... to his 20th
  Page last = display("bob", 20);
  EXPECT_EQ(texts(last.rows),
            (std::vector<std::string>{"bob 4", "bob 3", "bob 2", "bob 1", "bob 0"}));
  Page nobody = display("carol", 0);
  EXPECT_EQ(nobody.count, 0);
  EXPECT_TRUE(nobody.rows.empty());
  // Rows of the same second come newest first as well.
  context.now = [] { return std::string("2027/01/01:00:00:00"); };
  ASSERT_TRUE(add(record(",1", "same 1", "dave")));
  ASSERT_TRUE(add(record(",1", "same 2", "dave")));
  EXPECT_EQ(texts(display("dave", 0).rows), (std::vector<std::string>{"same 2", "same 1"}));
}

TEST_F(OutboxStoreTest, AnUndeliverableReplyRemovesThePageFile) {
  ASSERT_TRUE(add(record(",1", "x", "bob")));
  reply.reset();
  std::remove(host(zept::endpoints::kOutboxPageReplySocket).c_str());
  EXPECT_EQ(serve_display(context, "bob", 0), "");
  for (const auto& entry : std::filesystem::directory_iterator(host("/var/tmp")))
    ADD_FAILURE() << "left behind: " << entry.path();
}

TEST_F(OutboxStoreTest, ClearRemovesOneUsersEntriesOrAllForAdmin) {
  for (const char* user : {"bob", "alice", "bob", "carol"})
    ASSERT_TRUE(add(record(",1", "t", user)));
  ASSERT_TRUE(serve_clear(context, "bob"));
  EXPECT_EQ(count_file(), "2");
  EXPECT_EQ(display("bob", 0).count, 0);
  EXPECT_EQ(display("admin", 0).count, 2);
  ASSERT_TRUE(serve_clear(context, "admin"));
  EXPECT_EQ(count_file(), "0");
  EXPECT_EQ(rows_in_table(), 0);
}

TEST_F(OutboxStoreTest, TextsOfOneTo5120CharactersAreStored) {
  struct Case {
    std::string text;
    bool stored;
  } cases[] = {{"", false},
               {std::string("\0abc", 4), false},  // a C text that is empty
               {"a", true},
               {std::string(5120, 'x'), true},
               {std::string(5121, 'x'), false}};
  int64_t expected = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(add(record(",1", c.text, "bob")), c.stored) << c.text.size();
    expected += c.stored;
    EXPECT_EQ(rows_in_table(), expected);
    EXPECT_FALSE(test::path_exists(host("/var/tmp/fileRECORD")));
  }
}

TEST_F(OutboxStoreTest, BadRecordFilesStoreNothingAndCrashNothing) {
  std::string good = zept::encode_outbox_record(record(",1", "hello", "bob"));
  std::string bad[] = {"", good.substr(0, 3), good.substr(0, good.size() - 1),
                       std::string("\xff\xff\xff\xff", 4) + good.substr(4),
                       std::string("\x00\x00\x10\x00", 4) + good.substr(4)};
  for (const std::string& bytes : bad) {
    test::write_file(host("/var/tmp/fileBAD"), bytes);
    EXPECT_EQ(serve_add(context, "/var/tmp/fileBAD"), AddOutcome::not_stored);
    EXPECT_FALSE(test::path_exists(host("/var/tmp/fileBAD")));
  }
  EXPECT_EQ(serve_add(context, "/var/tmp/fileMISSING"), AddOutcome::not_stored);
  EXPECT_EQ(rows_in_table(), 0);
}

TEST_F(OutboxStoreTest, OnlyFilesOfTheTemporaryDirectoriesAreTaken) {
  std::string bytes = zept::encode_outbox_record(record(",1", "secret", "bob"));
  // Each refused name exists (inside the root) and must stay as it is.
  const char* refused[] = {"/var/config/record", "/var/tmp/../config/record2",
                           "var/tmp/rel",        "/var/tmp/sub/record",
                           "/var/run/record",    "/var/tmp/",
                           "/tmp//record"};
  std::filesystem::create_directories(host("/var/tmp/sub"));
  for (const char* path : refused) {
    std::string target = path[0] == '/' ? host(path) : host(std::string("/") + path);
    if (!std::string(path).ends_with("/")) test::write_file(target, bytes);
    EXPECT_EQ(serve_add(context, path), AddOutcome::not_stored) << path;
    if (!std::string(path).ends_with("/")) {
      EXPECT_EQ(test::read_file(target), bytes) << path;
    }
  }
  // A link in /var/tmp to a file elsewhere is neither read nor followed.
  test::write_file(host("/var/config/target"), bytes);
  ASSERT_EQ(symlink(host("/var/config/target").c_str(), host("/var/tmp/link").c_str()), 0);
  EXPECT_EQ(serve_add(context, "/var/tmp/link"), AddOutcome::not_stored);
  EXPECT_EQ(test::read_file(host("/var/config/target")), bytes);
  EXPECT_EQ(rows_in_table(), 0);
  // Shell characters in a good name are only characters.
  EXPECT_TRUE(add(record(",1", "ok", "bob"), "/tmp/a;touch pwned'$(id)"));
  EXPECT_FALSE(test::path_exists(host("/tmp/pwned")));
  EXPECT_EQ(rows_in_table(), 1);
}

TEST_F(OutboxStoreTest, TheCountFileIsReplacedNeverWrittenThroughALink) {
  // /var/run is writable by everyone: a link planted at the name goes, the
  // file it points to stays as it was.
  test::write_file(host("/var/config/target"), "keep");
  ASSERT_EQ(symlink(host("/var/config/target").c_str(), host("/var/run/outbox_count").c_str()), 0);
  ASSERT_TRUE(write_count_file(12345));
  EXPECT_EQ(test::read_file(host("/var/config/target")), "keep");
  struct stat info {};
  ASSERT_EQ(lstat(host("/var/run/outbox_count").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // A shorter count leaves no digits of the longer one behind.
  ASSERT_TRUE(write_count_file(7));
  EXPECT_EQ(count_file(), "7");
}

TEST_F(OutboxStoreTest, RequestsOnlyCountOnTheirOwnSocket) {
  ASSERT_TRUE(zept::write_outbox_record_file("/var/tmp/fileA", record(",1", "a", "bob")));
  serve_request(context, Endpoint::page_socket, "add /var/tmp/fileA");
  EXPECT_EQ(rows_in_table(), 0);
  serve_request(context, Endpoint::add_socket, "add /var/tmp/fileA");
  EXPECT_EQ(rows_in_table(), 1);
  serve_request(context, Endpoint::add_socket, "clear admin");
  EXPECT_EQ(rows_in_table(), 1);
  serve_request(context, Endpoint::page_socket, "clear admin");
  EXPECT_EQ(rows_in_table(), 0);
}

namespace {

// Fills the table directly with `count` rows of `text_size` characters, one
// second apart, and returns the database file size.
long fill(OutboxStore& store, int count, size_t text_size) {
  store.database().exec("begin");
  for (int i = 0; i < count; ++i) {
    OutboxEntry entry{i, "bob", "1", std::string(text_size, 'a' + i % 26), next_time(), "Local", 0};
    store.insert(entry);
  }
  store.database().exec("commit");
  return zept::file_size(std::string(kOutboxDatabase).c_str());
}

}  // namespace

TEST_F(OutboxStoreTest, AboveTheLimitTheOldest70PercentGoFirst) {
  ASSERT_GT(fill(store, 1000, 600), kTrimLimit);
  ASSERT_TRUE(add(record(",1", "newest", "bob")));
  EXPECT_EQ(rows_in_table(), 301);
  EXPECT_EQ(count_file(), "301");
  // The 700 oldest are gone, every later one stayed.
  EXPECT_EQ(store.database().query_int("select min(msgid) from outbox where msgid > 0", {}), 700);
  EXPECT_LE(zept::file_size(std::string(kOutboxDatabase).c_str()), kTrimLimit);
  // Below the limit nothing more goes.
  ASSERT_TRUE(add(record(",1", "next", "bob")));
  EXPECT_EQ(rows_in_table(), 302);
}

TEST_F(OutboxStoreTest, StillTooLargeAfterTheFirstTrimAnother20PercentGo) {
  ASSERT_GT(fill(store, 1000, 2000), 3 * kTrimLimit);
  ASSERT_TRUE(add(record(",1", "newest", "bob")));
  // 300 stay after the first trim, 20 % of them (60) go in the second.
  EXPECT_EQ(rows_in_table(), 241);
  EXPECT_EQ(store.database().query_int("select min(msgid) from outbox where msgid > 0", {}), 760);
}

TEST_F(OutboxStoreTest, EntriesOfTheSameTimeAreTrimmedTogether) {
  // 1000 rows where every ten share a second.
  store.database().exec("begin");
  for (int i = 0; i < 1000; ++i) {
    char time[32];
    std::snprintf(time, sizeof time, "2026/01/01:00:%02d:%02d", i / 10 / 60, i / 10 % 60);
    store.insert({i, "bob", "1", std::string(700, 'x'), time, "Local", 0});
  }
  store.database().exec("commit");
  // 10 % of a second's group cannot be split: the 695 oldest times reach
  // into the 70th group, which goes whole.
  ASSERT_TRUE(store.delete_oldest(695));
  EXPECT_EQ(rows_in_table(), 300);
}
