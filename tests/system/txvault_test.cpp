// txvault in a sandboxed unit root, fed by record files and "add" datagrams
// the way msgcore sends them, read back the way the page renderer and
// outbox-list read them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "datagram.h"
#include "sqlite_db.h"
#include "test_support.h"
#include "wire/endpoints.h"
#include "wire/outbox_page.h"
#include "wire/outbox_record.h"

using namespace zept;
namespace fs = std::filesystem;

namespace {

class TxvaultUnit : public ::testing::Test {
 protected:
  // The log socket exists before txvault is started, so lines it logs from its first moment can be
  // found by a test.
  void SetUp() override { log = std::make_unique<test::LogSink>(root / "/dev/log"); }

  // Can be called again after stop(), as the migration test does to check what a restart keeps.
  void start() {
    // Socket files of an earlier run would look ready.
    fs::remove(root / endpoints::kOutboxAddSocket);
    fs::remove(root / endpoints::kOutboxPageSocket);
    txvault = test::Process({root / "/bin/txvault"}, root.env(), root / "/var/log/txvault");
    // Both sockets are needed, because a test may send an "add" or a "display" as soon as this
    // returns.
    ASSERT_TRUE(test::wait_until(
        [&] {
          return fs::exists(root / endpoints::kOutboxAddSocket) &&
                 fs::exists(root / endpoints::kOutboxPageSocket);
        },
        std::chrono::seconds(30)))
        << txvault.stderr_text();
    // msgcore keeps its sending socket bound for its whole life.
    msgcore = bind_unix_datagram(root / endpoints::kOutboxSenderSocket);
    ASSERT_TRUE(msgcore.valid());
  }

  // Waits for the process to end, so that a following start() does not meet the old instance still
  // holding the database.
  void stop() {
    txvault.signal(SIGTERM);
    txvault.wait();
  }

  // Writes a record file under /var/tmp and hands it over with "add".
  std::string hand_over(const OutboxRecord& record, const std::string& name) {
    // The file is complete before the request goes out, since txvault may open it at once. The
    // request carries the path as the unit sees it, without the sandbox root that this process has
    // to put in front.
    test::write_file(root / ("/var/tmp/" + name), encode_outbox_record(record));
    std::string path = "/var/tmp/" + name;
    send_add(path);
    return path;
  }
  // Success here means that the datagram was sent, not that the record was accepted. Refused paths
  // pass this check too, so tests look at the count, the files or the log for the outcome.
  void send_add(const std::string& path) {
    EXPECT_TRUE(
        send_unix(msgcore.get(), root / endpoints::kOutboxAddSocket, with_nul("add " + path)));
  }

  // An absent file gives "", which differs from the "0" of an empty outbox.
  std::string count() {
    return fs::exists(root / "/var/run/outbox_count")
               ? test::read_file(root / "/var/run/outbox_count")
               : "";
  }
  // The usual way to wait for txvault, since an "add" is not answered here: a test hands over a
  // record and waits for the count that must follow.
  bool count_becomes(const std::string& expected) {
    return test::wait_until([&] { return count() == expected; }, std::chrono::seconds(20));
  }

  // The page renderer's request: "display USER OFFSET" from SQL_HTML_CM_TEMP.
  struct Page {
    // Stays -1 when no answer came, so a silent txvault is not mistaken for an outbox with 0
    // entries.
    long count = -1;
    std::vector<OutboxPageRow> rows;
  };
  Page display(const std::string& user, int offset) {
    Page page;
    // Bound before the request is sent, because the answer comes back to this socket's path.
    UniqueFd reply = bind_unix_datagram(root / endpoints::kOutboxPageReplySocket);
    EXPECT_TRUE(send_unix(reply.get(), root / endpoints::kOutboxPageSocket,
                          with_nul("display " + user + " " + std::to_string(offset))));
    Datagram answer;
    if (wait_readable(reply.get(), 20) != 1 || receive_datagram(reply.get(), 100, answer) <= 0)
      return page;
    std::string text(answer.text());
    // An answer such as "3 /var/tmp/x" gives the path after the first space, and stol stops at
    // that space and yields 3. Without a space, npos + 1 wraps to 0 and the whole text is taken as
    // the path, which then fails the prefix check below.
    std::string path = text.substr(text.find(' ') + 1);
    page.count = std::stol(text);
    EXPECT_TRUE(path.starts_with("/var/tmp/")) << text;
    EXPECT_TRUE(decode_outbox_page(test::read_file(root / path), page.rows));
    // The reader owns the page file. If it were left here, the check for leftovers in /var/tmp at
    // the end of the first test would fail.
    fs::remove(root / path);
    return page;
  }

  // cfgd's "clear" from its own socket, no reply awaited.
  void clear(const std::string& user) {
    UniqueFd cfgd = bind_unix_datagram(root / endpoints::kCfgdOutboxSocket);
    EXPECT_TRUE(
        send_unix(cfgd.get(), root / endpoints::kOutboxPageSocket, with_nul("clear " + user)));
    // Closing the descriptor does not remove a socket's file, so it is deleted by hand.
    fs::remove(root / endpoints::kCfgdOutboxSocket);
  }

  test::RunResult outbox_list(const std::vector<std::string>& args) {
    std::vector<std::string> argv{test::bin_dir() + "/outbox-list"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run(argv, root.env());
  }

  std::string standins() {
    return fs::exists(root / "/var/log/standins.log")
               ? test::read_file(root / "/var/log/standins.log")
               : "";
  }

  // Declared first and so destroyed last, after the log sink, the process and the socket that use
  // paths inside it.
  test::UnitRoot root;
  std::unique_ptr<test::LogSink> log;
  test::Process txvault;
  UniqueFd msgcore;
};

// Recipients are passed with a comma in front, as in ",555"; the page shows the list without that
// first comma.
OutboxRecord record(std::string recipients, std::string text, std::string user, uint32_t msgid,
                    int32_t handler = 0, int32_t enc = 0) {
  OutboxRecord r;
  r.recipients = std::move(recipients);
  r.text = std::move(text);
  r.user = std::move(user);
  r.msgid = msgid;
  r.handler = handler;
  r.enc_type = enc;
  return r;
}

}  // namespace

TEST_F(TxvaultUnit, StoresHandedOverMessagesAndShowsThemNewestFirst) {
  start();
  EXPECT_EQ(count(), "0");
  hand_over(record(",+447700900001,0044123,Friends", "Meet at 5, it's \"on\"", "bob", 101, 3),
            "fileAAAAAA");
  ASSERT_TRUE(count_becomes("1"));
  hand_over(record(",07700900002", "00410042", "admin", 102, 5, 2), "fileBBBBBB");
  ASSERT_TRUE(count_becomes("2"));
  hand_over(record(",555", "third'; drop table outbox; --", "alice", 0, 0), "fileCCCCCC");
  ASSERT_TRUE(count_becomes("3"));
  // A stored record's file must be gone: once handed over, it is txvault's to remove.
  for (const char* name : {"fileAAAAAA", "fileBBBBBB", "fileCCCCCC"})
    EXPECT_FALSE(fs::exists(root / (std::string("/var/tmp/") + name))) << name;

  // admin is shown the entries of all three users, while bob below gets just his own.
  Page all = display("admin", 0);
  ASSERT_EQ(all.count, 3);
  ASSERT_EQ(all.rows.size(), 3u);
  // Within one second the later store comes first.
  EXPECT_EQ(all.rows[0].sms_txt, "third'; drop table outbox; --");
  // Handler 5 is shown as "Multiple Slaves", whereas handler 3 of the first record becomes
  // "Slave3".
  EXPECT_EQ(all.rows[1].hdled, "Multiple Slaves");
  EXPECT_EQ(all.rows[1].enc_type, "2");
  EXPECT_EQ(all.rows[2].sms_to, "+447700900001,0044123,Friends");
  EXPECT_EQ(all.rows[2].sms_txt, "Meet at 5, it's \"on\"");
  EXPECT_EQ(all.rows[2].hdled, "Slave3");
  EXPECT_EQ(all.rows[2].msgid, "101");
  Page bob = display("bob", 0);
  EXPECT_EQ(bob.count, 1);
  ASSERT_EQ(bob.rows.size(), 1u);
  EXPECT_EQ(bob.rows[0].user, "bob");

  // The person's tool sees the same.
  auto listed = outbox_list({});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("Outbox of admin: 3 entries"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Slave3"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("+447700900001,0044123,Friends"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("AB"), std::string::npos) << listed.out;  // UCS-2 shown readable
  auto added =
      outbox_list({"add", "--to", "+447700900009", "--text", "by hand", "--user", "carol"});
  ASSERT_EQ(added.status, 0) << added.err;
  ASSERT_TRUE(count_becomes("4"));
  auto carol = outbox_list({"carol"});
  EXPECT_NE(carol.out.find("Outbox of carol: 1 entry"), std::string::npos) << carol.out;
  EXPECT_NE(carol.out.find("by hand"), std::string::npos) << carol.out;

  clear("bob");
  // Of four entries one was bob's, so those of admin, alice and carol remain.
  ASSERT_TRUE(count_becomes("3"));
  EXPECT_EQ(display("bob", 0).count, 0);
  EXPECT_EQ(display("admin", 0).count, 3);
  // Clearing as admin empties the whole outbox, including the entries of alice and carol.
  ASSERT_EQ(outbox_list({"clear", "admin"}).status, 0);
  ASSERT_TRUE(count_becomes("0"));
  // Page files are the reader's to remove; none are left by txvault.
  for (const auto& entry : fs::directory_iterator(root / "/var/tmp"))
    ADD_FAILURE() << "left behind: " << entry.path();
  EXPECT_TRUE(txvault.running());
}

TEST_F(TxvaultUnit, BadInputCrashesNothingRunsNothingAndStoresNothing) {
  start();
  // The bad variants are made from one valid encoding: empty, cut after 2 bytes, cut 2 bytes
  // before the end, and twice with the first four bytes overwritten to claim a huge length.
  std::string good = encode_outbox_record(record(",1", "secret text", "bob", 1));
  // Record files that are short or lie about their lengths.
  std::vector<std::string> bad_records{"", good.substr(0, 2), good.substr(0, good.size() - 2),
                                       std::string("\xff\xff\xff\xf0", 4) + good.substr(4),
                                       std::string("\x7f\xff\xff\xff", 4) + good.substr(4)};
  for (size_t i = 0; i < bad_records.size(); ++i) {
    std::string name = "/var/tmp/fileBAD" + std::to_string(i);
    test::write_file(root / name, bad_records[i]);
    send_add(name);
  }
  // Names outside the temporary directories, with "..", or through a link:
  // refused and untouched.
  test::write_file(root / "/var/config/outside", good);
  // A subdirectory of /var/tmp is refused as well: a record must lie directly in the temporary
  // directory.
  fs::create_directories(root / "/var/tmp/sub");
  test::write_file(root / "/var/tmp/sub/deeper", good);
  fs::create_symlink(root / "/var/config/outside", root / "/var/tmp/fileLINK");
  // Opening a FIFO for reading normally blocks until a writer comes, so a txvault that opened it
  // like a plain file would hang and the good record below would not be counted.
  ASSERT_EQ(mkfifo((root / "/var/tmp/fileFIFO").c_str(), 0600), 0);
  for (const char* path :
       {"/var/config/outside", "/var/tmp/../config/outside", "/var/tmp/sub/deeper", "var/tmp/fileX",
        "/var/tmp/fileLINK", "/var/tmp/fileFIFO", "/tmp/$(touch /tmp/pwned)",
        "/tmp/x;touch${IFS}/tmp/pwned2"})
    send_add(path);
  // Requests that are no requests, or carry SQL and shell text.
  UniqueFd other = unbound_unix_datagram();
  // Results of these sends are ignored; what counts is that txvault keeps working afterwards. The
  // three NULs need an explicit length, or the string would be empty.
  for (const std::string& junk :
       {std::string("display x' or '1'='1 0"), std::string("display admin 0; drop table outbox"),
        std::string("clear bob' or '1'='1"), std::string("clear $(touch /tmp/pwned3)"),
        std::string(2000, 'A'), std::string("\0\0\0", 3), std::string("add"),
        std::string("display ")})
    send_unix(other.get(), root / endpoints::kOutboxPageSocket, junk);
  send_unix(other.get(), root / endpoints::kOutboxAddSocket, std::string(5000, 'B'));

  // A good record after all of it is stored: everything before was handled.
  hand_over(record(",+4477", "the good one", "bob", 2), "fileGOOD");
  // The count must be exactly 1, so it shows both that the good record was stored and that none of
  // the bad ones were.
  ASSERT_TRUE(count_becomes("1")) << txvault.stderr_text();
  EXPECT_TRUE(txvault.running());
  // This request queues behind the junk on the page socket, so an answer shows that the junk was
  // read and survived; the good record alone proves that just for the add socket.
  Page page = display("admin", 0);
  ASSERT_EQ(page.rows.size(), 1u);
  EXPECT_EQ(page.rows[0].sms_txt, "the good one");

  // Refusing a path must not delete or change what it points to, including the target of the link.
  EXPECT_EQ(test::read_file(root / "/var/config/outside"), good);
  EXPECT_EQ(test::read_file(root / "/var/tmp/sub/deeper"), good);
  EXPECT_TRUE(fs::is_symlink(root / "/var/tmp/fileLINK"));
  EXPECT_TRUE(fs::exists(root / "/var/tmp/fileFIFO"));
  // These files had acceptable names, so they are removed even though their contents could not be
  // stored.
  for (size_t i = 0; i < bad_records.size(); ++i)
    EXPECT_FALSE(fs::exists(root / ("/var/tmp/fileBAD" + std::to_string(i)))) << i;
  // Looked for on the host as well as in the sandbox, because a shell running "touch /tmp/pwned"
  // would use the real /tmp.
  for (const char* pwned : {"/tmp/pwned", "/tmp/pwned2", "/tmp/pwned3"}) {
    EXPECT_FALSE(fs::exists(root / pwned)) << pwned;
    EXPECT_FALSE(fs::exists(pwned)) << pwned;
  }
  // The log shows that these paths were examined and turned down, not just lost on the way.
  EXPECT_TRUE(log->wait_for("add refused: /var/config/outside").has_value());
  EXPECT_TRUE(log->wait_for("fileLINK is not a regular file").has_value());
  EXPECT_EQ(standins(), "");
}

TEST_F(TxvaultUnit, AnOlderLayoutIsMigratedAtStartAndBackedUpToFlashOnce) {
  {
    // The old table has no enc_type column and declares sms_to as long. The block closes the
    // database before txvault opens it.
    Database db;
    ASSERT_EQ(db.open(root / "/var/Outbox/Outbox.db"), SQLITE_OK);
    ASSERT_EQ(db.exec("create table outbox (msgid INTEGER,hdled varchar(18),user varchar(51),"
                      "sms_to long,sms_txt varchar(1400),d_time datetime);"
                      "insert into outbox values (7,'Slave2','bob','4477','old one',"
                      "'2020/01/02:03:04:05')"),
              SQLITE_OK);
  }
  start();
  EXPECT_EQ(count(), "1");
  std::string flash =
      "/bin/flash -w -c -f " + root.path() + "/var/Outbox.tar.gz -d " + root.path() + "/dev/mtd6\n";
  EXPECT_EQ(standins(), flash);
  EXPECT_FALSE(fs::exists(root / "/var/Outbox.tar.gz"));
  Page page = display("bob", 0);
  ASSERT_EQ(page.rows.size(), 1u);
  EXPECT_EQ(page.rows[0].hdled, "Slave2");
  EXPECT_EQ(page.rows[0].d_time, "2020/01/02:03:04:05");
  // The old row had no such column, so the migration has to supply "0".
  EXPECT_EQ(page.rows[0].enc_type, "0");

  hand_over(record(",+447700900001", "new one", "bob", 8), "fileNEW");
  ASSERT_TRUE(count_becomes("2"));
  stop();
  // Everything survives a restart, which finds the current layout.
  start();
  EXPECT_EQ(count(), "2");
  // The same single line after the restart: a database that already has the current layout is not
  // backed up again.
  EXPECT_EQ(standins(), flash);
  page = display("bob", 0);
  ASSERT_EQ(page.rows.size(), 2u);
  // SQLite gives a column declared long numeric affinity, which would turn this text into
  // 447700900001. The kept plus sign shows that the column was really changed to hold text.
  EXPECT_EQ(page.rows[0].sms_to, "+447700900001");
}
