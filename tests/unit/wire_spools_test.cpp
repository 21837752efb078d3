// The hand-over spools: the inbox spool msgcore fills and rxvault drains, and
// the pending outbox records msgcore leaves in /var/tmp for txvault.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process_unit_root.h"
#include "test_support.h"
#include "wire/inbox_handover.h"
#include "wire/inbox_spool.h"
#include "wire/outbox_pending.h"

using namespace zept;
namespace fs = std::filesystem;

namespace {

using test::host;

// Adds /elsewhere, a directory outside both spools, with a file of known content. Links planted in
// the spools point at that file, so target() still reading "keep" shows that no write went through
// a link.
class SpoolTest : public test::UnitRootTest {
 protected:
  SpoolTest() : UnitRootTest({"/var/Inbox", "/var/tmp", "/elsewhere"}) {}
  void SetUp() override {
    UnitRootTest::SetUp();
    test::write_unit("/elsewhere/target", "keep");
  }
  std::string target() { return test::read_unit("/elsewhere/target"); }
};

// Only the text differs between records, so comparing whole datagrams tells which record sits
// where.
std::string datagram(int number) {
  return encode_inbox_record("SMSG^|^+4477^|^24/05/01^|^10:00:00^|^text " + std::to_string(number) +
                             "^|^0^|^")
      .record;
}

std::vector<std::string> spooled_bytes() {
  std::vector<std::string> all;
  for (const std::string& name : inbox_spool_names()) {
    std::string bytes;
    EXPECT_TRUE(read_inbox_spool_record(name, bytes)) << name;
    all.push_back(bytes);
  }
  return all;
}

std::string spool(const std::string& name) { return host(std::string(kInboxSpoolDir) + "/" + name); }

TEST_F(SpoolTest, InboxRecordsComeBackInArrivalOrderAcrossWritersUntilRemoved) {
  {
    InboxSpoolWriter writer;
    for (int number = 1; number <= 3; ++number) EXPECT_EQ(writer.add(datagram(number)), SpoolResult::spooled);
  }
  // A writer of a later run numbers on after what is still there.
  InboxSpoolWriter later;
  // The first writer is gone by now, so this one has to place record 4 behind files it did not
  // write itself.
  EXPECT_EQ(later.add(datagram(4)), SpoolResult::spooled);
  EXPECT_EQ(spooled_bytes(), (std::vector<std::string>{datagram(1), datagram(2), datagram(3), datagram(4)}));
  // Names are sixteen digits padded with zeros, which makes plain string order the same as numeric
  // order; numbering in an empty spool starts at 1.
  EXPECT_EQ(inbox_spool_names().front(), "0000000000000001");

  remove_inbox_spool_record(inbox_spool_names().front());
  EXPECT_EQ(spooled_bytes(), (std::vector<std::string>{datagram(2), datagram(3), datagram(4)}));
}

TEST_F(SpoolTest, APartWrittenWhenTheWriterDiedIsKeptWhenWholeAndDroppedOtherwise) {
  fs::create_directories(host(std::string(kInboxSpoolDir)));
  // Part 7 holds a complete record and comes back as 0000000000000007, while part 8 stops after
  // the start of the sender and is deleted. The new record takes 9, past both numbers, including
  // the dropped 8.
  test::write_file(spool("part-0000000000000007"), datagram(7));
  test::write_file(spool("part-0000000000000008"), "SMSG^|^+44");
  InboxSpoolWriter writer;
  EXPECT_EQ(writer.add(datagram(9)), SpoolResult::spooled);
  EXPECT_EQ(inbox_spool_names(), (std::vector<std::string>{"0000000000000007", "0000000000000009"}));
  EXPECT_FALSE(fs::exists(spool("part-0000000000000008")));
  EXPECT_EQ(spooled_bytes(), (std::vector<std::string>{datagram(7), datagram(9)}));
}

TEST_F(SpoolTest, AFullInboxSpoolTakesNothingMoreUntilRxvaultTookSome) {
  InboxSpoolWriter writer(3);
  for (int number = 1; number <= 3; ++number) EXPECT_EQ(writer.add(datagram(number)), SpoolResult::spooled);
  // The result is full and not failed, and no name is added. Once the oldest record is removed the
  // same writer accepts again, so the spool ends with 2, 3 and 5; record 4 is not kept for a later
  // try.
  EXPECT_EQ(writer.add(datagram(4)), SpoolResult::full);
  EXPECT_EQ(inbox_spool_names().size(), 3u);
  remove_inbox_spool_record(inbox_spool_names().front());
  EXPECT_EQ(writer.add(datagram(5)), SpoolResult::spooled);
  EXPECT_EQ(spooled_bytes(), (std::vector<std::string>{datagram(2), datagram(3), datagram(5)}));
}

TEST_F(SpoolTest, TheInboxSpoolNeverWritesOrReadsThroughALinkAndSkipsWhatIsNoRecord) {
  InboxSpoolWriter writer;
  ASSERT_EQ(writer.add(datagram(1)), SpoolResult::spooled);
  // Planted at the next names the writer would take.
  fs::create_symlink(host("/elsewhere/target"), spool("part-0000000000000002"));
  fs::create_symlink(host("/elsewhere/target"), spool("0000000000000003"));
  EXPECT_EQ(writer.add(datagram(4)), SpoolResult::spooled);
  EXPECT_EQ(target(), "keep");

  // Neither links, directories, other names nor a file too long for a record.
  fs::create_directory(spool("0000000000000010"));
  test::write_file(spool("notes"), datagram(11));
  test::write_file(spool("12"), datagram(12));
  test::write_file(spool("0000000000000013"), std::string(kInboxRecordMaxBytes + 1, 'x'));
  // Listing goes by name and file type, so the oversized 13 still appears; its length is refused
  // only when it is read.
  EXPECT_EQ(inbox_spool_names(),
            (std::vector<std::string>{"0000000000000001", "0000000000000004", "0000000000000013"}));
  std::string bytes;
  EXPECT_FALSE(read_inbox_spool_record("0000000000000013", bytes));
  EXPECT_FALSE(read_inbox_spool_record("0000000000000003", bytes));
  remove_inbox_spool_record("0000000000000003");
  EXPECT_FALSE(fs::is_symlink(spool("0000000000000003")));
  EXPECT_EQ(target(), "keep");

  // A link in place of the spool directory is not used at all.
  fs::remove_all(host(std::string(kInboxSpoolDir)));
  fs::create_directory_symlink(host("/elsewhere"), host(std::string(kInboxSpoolDir)));
  InboxSpoolWriter another;
  EXPECT_EQ(another.add(datagram(5)), SpoolResult::failed);
  // The one entry is the target file: a writer that followed the link would have left a part or
  // record file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(host("/elsewhere")), fs::directory_iterator()), 1);
}

TEST_F(SpoolTest, OutboxRecordsWaitUnderPendingNamesInTheOrderTheyWereMade) {
  std::vector<std::string> made;
  for (int number = 0; number < 3; ++number) {
    std::string name = "/var/tmp/out" + std::to_string(number);
    test::write_file(host(name), "record " + std::to_string(number));
    std::string pending = make_outbox_record_pending(name);
    ASSERT_TRUE(is_pending_outbox_record(pending)) << pending;
    EXPECT_FALSE(fs::exists(host(name)));
    EXPECT_EQ(test::read_file(host(pending)), "record " + std::to_string(number));
    made.push_back(pending);
  }
  EXPECT_EQ(pending_outbox_records(), made);
  // A source that does not exist gives an empty string, which is_pending_outbox_record() refuses,
  // so a caller can tell it from a pending name.
  EXPECT_EQ(make_outbox_record_pending("/var/tmp/missing"), "");
}

TEST_F(SpoolTest, OnlyRegularFilesOfThePendingFormArePendingOutboxRecords) {
  const std::string digits(20, '1');
  for (const std::string& path :
       {std::string(kPendingOutboxRecordPrefix) + digits, "/var/tmp/outbox_add_" + std::string(20, '0')})
    EXPECT_TRUE(is_pending_outbox_record(path)) << path;
  // The digits must be exactly twenty and end the path: 19 and 21 fail, and so does a minus sign
  // with 19 digits, although that also makes twenty characters. The directory is compared as
  // written, so a path through .. or without the leading slash is refused too.
  for (const std::string& path :
       {"/var/tmp/outbox_add_" + std::string(19, '1'), "/var/tmp/outbox_add_" + digits + "1",
        "/var/tmp/outbox_add_" + digits + "/x", "/var/tmp/outbox_add_-" + std::string(19, '1'),
        "/tmp/outbox_add_" + digits, "/var/tmp/../tmp/outbox_add_" + digits,
        "var/tmp/outbox_add_" + digits, "/var/tmp/out" + digits, std::string()})
    EXPECT_FALSE(is_pending_outbox_record(path)) << path;

  const std::string prefix = host(std::string(kPendingOutboxRecordPrefix));
  test::write_file(prefix + std::string(20, '2'), "record");
  fs::create_symlink(host("/elsewhere/target"), prefix + std::string(20, '1'));
  fs::create_directory(prefix + std::string(20, '3'));
  // Opening a FIFO for reading can block until a writer appears, so it has to be left out by file
  // type before the records are read.
  ASSERT_EQ(mkfifo((prefix + std::string(20, '4')).c_str(), 0600), 0);
  test::write_file(prefix + "5", "record");
  EXPECT_EQ(pending_outbox_records(),
            (std::vector<std::string>{std::string(kPendingOutboxRecordPrefix) + std::string(20, '2')}));
  EXPECT_EQ(target(), "keep");
}

}  // namespace
