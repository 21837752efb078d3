// The send interface's history and failure views over status files written
// by the test: line forms, slave lists, the start of a large history and
// files that are missing, short or garbled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "page_context.h"
#include "process_unit_root.h"
#include "send_status_views.h"
#include "statistics_pages.h"
#include "wire/api_status_record.h"

namespace zept::pagefill {
namespace {

using zept::test::read_unit;
using zept::test::write_unit;

// Tue Dec 15 05:52:01 2026
ApiStatusRecord record(uint32_t id, int code) {
  // The fields count as in the C library's struct tm: month 11 is December, year 126 is 2026 and
  // weekday 2 is Tuesday. The slave fields keep their defaults, so a test sets only those it
  // needs.
  ApiStatusRecord r;
  r.message_id = id;
  r.code = code;
  r.seconds = 1;
  r.minutes = 52;
  r.hours = 5;
  r.day_of_month = 15;
  r.month = 11;
  r.years_since_1900 = 126;
  r.day_of_week = 2;
  return r;
}

// Lays out a status file: a header of zero bytes, then the encoded records back to back with no
// gaps. Message ids come from the records themselves.
std::string status_file(const std::vector<ApiStatusRecord>& records) {
  std::string bytes(kApiStatusHeaderSize, '\0');
  for (const ApiStatusRecord& r : records) bytes += encode_api_status_record(r);
  return bytes;
}

// The header holds the number of the first entry still present and the number after the last one.
// Five entries starting at 10 give {10, 15}.
std::string slave_id_file(uint32_t first_present, const std::vector<ApiSlaveIdEntry>& entries) {
  std::string bytes = encode_api_slave_id_header({first_present, first_present + uint32_t(entries.size())});
  for (const ApiSlaveIdEntry& e : entries) bytes += encode_api_slave_id_entry(e);
  return bytes;
}

// The first part of the address is in the highest byte: 0x0a is 10 and the low byte is the final
// 2.
const uint32_t kSlave2 = 0x0a000002;  // 10.0.0.2
const uint32_t kSlave3 = 0x0a000003;

// Builds the expected line for the fixed time that record() sets, so it fits only records whose
// time is unchanged. The id is padded to five columns: 103 gets two extra spaces.
std::string line(int id, const std::string& status) {
  char head[64];
  std::snprintf(head, sizeof head, "[Tue Dec 15 05:52:01 2026] : [MSG ID] : %5d [STATUS] : ", id);
  return head + status + "\n";
}

class SendStatusViews : public zept::test::UnitRootTest {
 protected:
  SendStatusViews() : UnitRootTest({"/var/run", "/var/config"}) {}

  // Turns "no view" into a text that no real view produces, so a test can tell it apart from a
  // view that is empty.
  std::string view(SendStatusView which) { return build_send_status_view(which).value_or("<no view>"); }
  // Goes through the page tag instead of the builder. This also rewrites the view's file, so tests
  // can call it for that effect alone and ignore the returned page.
  std::string shown(const char* log_name) {
    PageContext page(ModelRecord{}, false);
    logs({"webscript", "logs", log_name, "1"}, page);
    return page.out;
  }
};

TEST(SendStatusTexts, CodesAndTimes) {
  // Covers both functions for each code. 600 and 616 lie just outside the failures 601 and 615,
  // and an unknown code isn't a failure, so it belongs to the history and is shown with its
  // number.
  struct Code {
    int code;
    const char* text;
    bool failure;
  } codes[] = {
      {0, "Done", false},
      {4, "Error", true},
      {6, "Distributed to Slave", false},
      {9, "Request Canceled", false},
      {601, "Authentication Failed", true},
      {612, "System Error", true},
      {615, "Invalid encoding type", true},
      {10, "Unknown Status (10)", false},
      {600, "Unknown Status (600)", false},
      {616, "Unknown Status (616)", false},
      {-1, "Unknown Status (-1)", false},
  };
  for (const Code& c : codes) {
    EXPECT_EQ(send_status_text(c.code), c.text) << c.code;
    EXPECT_EQ(is_send_failure(c.code), c.failure) << c.code;
  }

  ApiStatusRecord r = record(1, 0);
  EXPECT_EQ(status_time_text(r), "Tue Dec 15 05:52:01 2026");
  // A single-digit day is padded with a space, not a zero, which keeps the columns aligned.
  r.day_of_month = 1;
  EXPECT_EQ(status_time_text(r), "Tue Dec  1 05:52:01 2026");
  // Weekday and month out of range (a record being rewritten, a garbled file).
  r.day_of_week = 7;
  r.month = -1;
  EXPECT_EQ(status_time_text(r), "??? ???  1 05:52:01 2026");
}

TEST_F(SendStatusViews, EachViewShowsItsRecords) {
  ApiStatusRecord single = record(103, 6);
  single.slave_number = 2;
  single.slave_address = kSlave2;
  single.slave_message_id = 77;
  // Mixes both kinds so that each record must land in exactly one view: 101 and 104 in the
  // failures, the rest in the history, including the unknown code 700.
  write_unit(kApiStatusFile, status_file({record(100, 0), record(101, 612), record(102, 2), single,
                                          record(104, 4), record(105, 700)}));
  EXPECT_EQ(view(SendStatusView::history), line(100, "Done") + line(102, "In Progress") +
                                               line(103, "Distributed to Slave2 [10.0.0.2(77)]") +
                                               line(105, "Unknown Status (700)"));
  EXPECT_EQ(view(SendStatusView::failures), line(101, "System Error") + line(104, "Error"));

  // The tag rebuilds the file and shows it escaped.
  write_unit("/var/run/http-sent-logs", "old");
  std::string page = shown("httpsendfailurelog");
  EXPECT_EQ(page, "<PRE>\n" + line(101, "System Error") + line(104, "Error") + "</PRE>\n");
  EXPECT_EQ(read_unit(kSendFailureFile), line(101, "System Error") + line(104, "Error"));
  // Showing the failure view must leave the history's file alone, so the text written earlier is
  // still there.
  EXPECT_EQ(read_unit(kSendHistoryFile), "old");
  shown("httpsentlog");
  EXPECT_EQ(read_unit(kSendHistoryFile), view(SendStatusView::history));
}

TEST_F(SendStatusViews, SlaveLists) {
  // Entries 10 to 12 of the slave id file belong to this message. The numbers are absolute, so
  // with a file that begins at 10 they are its first three entries.
  ApiStatusRecord several = record(200, 8);
  several.first_slave_entry = 10;
  several.slave_entry_count = 3;
  // Has a slave number as well as entries 13 and 14, so the line names Slave1 and then lists the
  // ids.
  ApiStatusRecord one_slave = record(201, 6);
  one_slave.slave_number = 1;
  one_slave.first_slave_entry = 13;
  one_slave.slave_entry_count = 2;
  // Asks for entries 14 to 18 while the file ends after 14. The whole list is dropped and not
  // shown in part.
  ApiStatusRecord beyond = record(202, 8);
  beyond.first_slave_entry = 14;
  beyond.slave_entry_count = 5;
  // Entry 9 lies just before the first one present, so this also falls back to the short form.
  ApiStatusRecord trimmed = record(203, 8);
  trimmed.first_slave_entry = 9;
  trimmed.slave_entry_count = 1;
  ApiStatusRecord none = record(204, 8);
  // A failure keeps its plain form even with entries.
  ApiStatusRecord failed = record(205, 611);
  failed.slave_entry_count = 2;
  failed.first_slave_entry = 10;
  write_unit(kApiStatusFile, status_file({several, one_slave, beyond, trimmed, none, failed}));
  // The file's first entries were trimmed away: it begins at entry 10.
  write_unit(kApiSlaveIdFile, slave_id_file(10, {{200, kSlave2, 12},
                                                 {200, kSlave2, 13},
                                                 {200, kSlave3, 14},
                                                 {201, kSlave3, 40},
                                                 {201, kSlave3, 41}}));
  const std::string plain = line(202, "Distributed to Slaves") + line(203, "Distributed to Slaves") +
                            line(204, "Distributed to Slaves");
  EXPECT_EQ(view(SendStatusView::history), line(200, "Distributed to Slaves 10.0.0.2[12,13] 10.0.0.3[14]") +
                                               line(201, "Distributed to Slave1 10.0.0.3[40,41]") + plain);
  EXPECT_EQ(view(SendStatusView::failures), line(205, "Broadcast Error"));

  // Without the slave id file the lines keep their short forms.
  std::remove(zept::test::host(kApiSlaveIdFile).c_str());
  EXPECT_EQ(view(SendStatusView::history),
            line(200, "Distributed to Slaves") + line(201, "Distributed to Slave1") + plain);
  write_unit(kApiSlaveIdFile, "\0\0\0");
  EXPECT_EQ(view(SendStatusView::history),
            line(200, "Distributed to Slaves") + line(201, "Distributed to Slave1") + plain);
}

TEST_F(SendStatusViews, LargeHistoryStartsBeforeTheLastDoneMessage) {
  // 600000 bytes: 8333 records from id 100 and a part of one more.
  std::vector<ApiStatusRecord> records;
  // 8333 records of 72 bytes are 599976 bytes. The 4-byte header and the 20 trailing bytes bring
  // the file to 600000, and the incomplete last record must not produce a line.
  for (uint32_t id = 100; id < 100 + 8333; ++id) records.push_back(record(id, 0));
  const std::string large = status_file(records) + std::string(20, '\0');
  ASSERT_EQ(large.size(), 600000u);
  // The view starts 50 ids before last-done: 1000 gives 950, which skips 850 records. 150 gives
  // exactly the first id, 100, and 151 is the first value that drops a record. A value that is
  // missing or not a number shows the whole file.
  struct Case {
    const std::string* file;
    const char* api_conf;
    int first_id;
    size_t lines;
  } cases[] = {
      {&large, "last-done=1000\n", 950, 8333 - 850},
      {&large, "last-done=120\n", 100, 8333},
      {&large, "last-done=149\n", 100, 8333},
      {&large, "last-done=150\n", 100, 8333},
      {&large, "last-done=151\n", 101, 8332},
      {&large, "last-done=90\n", 100, 8333},   // below the first id: the whole file
      {&large, "last-done=x\n", 100, 8333},
      {&large, "other=1\n", 100, 8333},
      {&large, "last-done=99999\n", 0, 0},     // past the end: nothing to show
  };
  for (const Case& c : cases) {
    write_unit(kApiStatusFile, *c.file);
    write_unit("/var/config/api.conf", c.api_conf);
    std::string text = view(SendStatusView::history);
    SCOPED_TRACE(c.api_conf);
    // Every record here gives one line, so counting line ends counts the records shown.
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), c.lines);
    if (c.lines > 0) {
      EXPECT_EQ(text.substr(0, text.find('\n') + 1), line(c.first_id, "Done"));
    }
  }
  // A small file is shown whole whatever "last-done" says.
  write_unit(kApiStatusFile, status_file({record(100, 0), record(101, 0)}));
  // For a large file this value would skip past both records, so seeing them proves that the size
  // decides whether last-done is used.
  write_unit("/var/config/api.conf", "last-done=1000\n");
  EXPECT_EQ(view(SendStatusView::history), line(100, "Done") + line(101, "Done"));
  // The failure view always reads from the first record.
  write_unit(kApiStatusFile, large);
  // The large file contains only Done records. The result is an empty view, not the "<no view>"
  // that a missing file gives.
  EXPECT_EQ(view(SendStatusView::failures), "");
}

TEST_F(SendStatusViews, MissingShortAndOddFiles) {
  // No status file: the last view's file stands and is shown, escaped.
  write_unit(kSendHistoryFile, "old <line> & more\n");
  // A missing status file gives no value at all, which is what keeps the tag from overwriting the
  // saved view.
  EXPECT_EQ(build_send_status_view(SendStatusView::history), std::nullopt);
  EXPECT_EQ(shown("httpsentlog"), "<PRE>\nold &lt;line&gt; &amp; more\n</PRE>\n");
  EXPECT_EQ(read_unit(kSendHistoryFile), "old <line> & more\n");
  // Nor any view yet: nothing at all.
  EXPECT_EQ(shown("httpsendfailurelog"), "");

  // Sizes around the layout: shorter than the header, the header alone, a record one byte short of
  // 72, and a full record of 0xff bytes. The short record is dropped. The full one is printed with
  // its odd values: a year of -1 becomes 1899 and the code reads as 1023.
  struct Case {
    std::string file;
    std::string history;
  } cases[] = {
      {"", ""},
      {std::string(2, '\0'), ""},
      {std::string(4, '\0'), ""},
      {status_file({record(100, 0)}) + std::string(71, 'x'), line(100, "Done")},
      {status_file({record(100, 0)}) + std::string(72, '\xff'), line(100, "Done") +
           "[??? ??? -1 -01:-01:-01 1899] : [MSG ID] :    -1 [STATUS] : Unknown Status (1023)\n"},
  };
  for (const Case& c : cases) {
    write_unit(kApiStatusFile, c.file);
    // Puts an older view in place so the check below shows it being replaced. An empty status file
    // clears the view, whereas a missing one leaves it standing.
    write_unit(kSendHistoryFile, "old");
    EXPECT_EQ(view(SendStatusView::history), c.history) << c.file.size();
    shown("httpsentlog");
    EXPECT_EQ(read_unit(kSendHistoryFile), c.history);
  }
}

}  // namespace
}  // namespace zept::pagefill
