// The outbox record file (msgcore -> txvault) and the page file (txvault ->
// page renderer).
#include <sys/stat.h>

#include "big_endian.h"
#include "txvault_fixture.h"

using namespace zept;
using txvault_test::host;
using txvault_test::record;

namespace {

// Compares the encoders' output with bytes put together by hand, then gives the decoders cut and
// altered copies of those bytes. Numbers take four bytes, and each string follows its own length.
// The offsets in the tests come from the one sample record, so a change to its fields moves them.
// The file tests write records under /var/tmp and check which kinds of file are read and what an
// in-place change leaves alone.
std::string be32(int32_t value) {
  std::string out;
  append_be32(out, value);
  return out;
}

// The bytes of ",+447700900001,bob" / handler 3 / enc 2 / msgid 77 / "0041" / "bob",
// spelled out field by field.
std::string sample_bytes() {
  // The recipients take 18 bytes after their 4-byte length, so the handler starts at 22, the
  // encoding at 26, the message id at 30, the text length at 34, the text at 38 and the user
  // length at 42. The whole record has 49 bytes.
  return be32(18) + ",+447700900001,bob" + be32(3) + be32(2) + be32(77) + be32(4) + "0041" +
         be32(3) + "bob";
}

class OutboxRecordTest : public txvault_test::TxvaultTest {};

}  // namespace

TEST_F(OutboxRecordTest, LayoutIsBigEndianFieldByField) {
  OutboxRecord expected = record(",+447700900001,bob", "0041", "bob", 77, 3, 2);
  EXPECT_EQ(encode_outbox_record(expected), sample_bytes());
  OutboxRecord decoded;
  ASSERT_EQ(decode_outbox_record(sample_bytes(), decoded), OutboxRecordError::none);
  EXPECT_EQ(decoded.recipients, expected.recipients);
  EXPECT_EQ(decoded.handler, 3);
  EXPECT_EQ(decoded.enc_type, 2);
  EXPECT_EQ(decoded.msgid, 77u);
  EXPECT_EQ(decoded.text, "0041");
  EXPECT_EQ(decoded.user, "bob");
  // 4 bytes of length plus 18 of recipients. The handler's place depends on the recipients, so it
  // has to be worked out for each record.
  EXPECT_EQ(outbox_record_handler_offset(sample_bytes()), 22);
  // Message ids above 2^31 stay unsigned.
  OutboxRecord big = record(",1", "x", "u", 4000000000u);
  ASSERT_EQ(decode_outbox_record(encode_outbox_record(big), decoded), OutboxRecordError::none);
  EXPECT_EQ(decoded.msgid, 4000000000u);
}

TEST_F(OutboxRecordTest, ShortOrLyingRecordsAreRefused) {
  std::string good = sample_bytes();
  // Every cut of a good record is refused.
  for (size_t size = 0; size < good.size(); ++size) {
    OutboxRecord decoded;
    OutboxRecordError error = decode_outbox_record(good.substr(0, size), decoded);
    // A cut can fall inside a number or leave a string shorter than its length says, so either
    // error is accepted.
    EXPECT_TRUE(error == OutboxRecordError::truncated || error == OutboxRecordError::bad_length)
        << "cut at " << size;
  }
  // Each case swaps one length and keeps the other bytes. Offsets 34 and 38 enclose the text
  // length, and the user length begins 7 bytes before the end: 4 for itself and 3 for "bob".
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"negative recipients length", be32(-1) + good.substr(4)},
      {"recipients length past the end", be32(1000) + good.substr(4)},
      {"huge recipients length", be32(0x7fffffff) + good.substr(4)},
      {"negative text length", good.substr(0, 34) + be32(-4) + good.substr(38)},
      {"text length past the end", good.substr(0, 34) + be32(400) + good.substr(38)},
      {"user length past the end", good.substr(0, good.size() - 7) + be32(4) + "bob"},
  };
  for (const Case& c : cases) {
    OutboxRecord decoded;
    // A refused record must leave the caller's object alone. The last case tests this hardest,
    // because its text is valid and only the user after it fails.
    decoded.text = "untouched";
    EXPECT_NE(decode_outbox_record(c.bytes, decoded), OutboxRecordError::none) << c.name;
    EXPECT_EQ(decoded.text, "untouched") << c.name;
  }
}

TEST_F(OutboxRecordTest, FilesAreReadOnlyWhenRegular) {
  OutboxRecord written = record(",1", "hi", "bob", 1);
  ASSERT_TRUE(write_outbox_record_file("/var/tmp/rec", written));
  OutboxRecord read;
  ASSERT_EQ(read_outbox_record_file("/var/tmp/rec", read), OutboxRecordError::none);
  EXPECT_EQ(read.text, "hi");

  EXPECT_EQ(read_outbox_record_file("/var/tmp/missing", read), OutboxRecordError::cannot_open);
  ASSERT_EQ(symlink(host("/var/tmp/rec").c_str(), host("/var/tmp/link").c_str()), 0);
  // The link leads to the record that was read successfully above, so it is refused for being a
  // link and not for its content.
  EXPECT_EQ(read_outbox_record_file("/var/tmp/link", read), OutboxRecordError::not_regular);
  ASSERT_EQ(mkfifo(host("/var/tmp/pipe").c_str(), 0600), 0);
  // Opening a pipe for reading normally waits for a writer, and there is none here, so the call
  // must refuse it without waiting.
  EXPECT_EQ(read_outbox_record_file("/var/tmp/pipe", read), OutboxRecordError::not_regular);
  EXPECT_EQ(read_outbox_record_file("/var/tmp", read), OutboxRecordError::not_regular);
}

TEST_F(OutboxRecordTest, HandlerIsRewrittenInPlace) {
  ASSERT_TRUE(write_outbox_record_file("/var/tmp/kept", record(",+4477,grp", "text", "bob", 9, 1)));
  // The recipients are 10 bytes long, so the handler lies at offset 14. Only its four bytes may
  // change, as the other fields are checked to be the same.
  ASSERT_TRUE(set_outbox_record_handler("/var/tmp/kept", 5));
  OutboxRecord read;
  ASSERT_EQ(read_outbox_record_file("/var/tmp/kept", read), OutboxRecordError::none);
  EXPECT_EQ(read.handler, 5);
  EXPECT_EQ(read.recipients, ",+4477,grp");
  EXPECT_EQ(read.msgid, 9u);
  EXPECT_EQ(read.text, "text");
  // With a recipients length of 50 the handler would lie at offset 54, but the file has 7 bytes.
  // The call must fail without writing or extending the file.
  test::write_file(host("/var/tmp/short"), be32(50) + "abc");
  EXPECT_FALSE(set_outbox_record_handler("/var/tmp/short", 5));
  EXPECT_EQ(test::read_file(host("/var/tmp/short")), be32(50) + "abc");
}

TEST_F(OutboxRecordTest, PageRowsRoundTripEvenWithTheDelimiterInTheText) {
  // The delimiter inside the first text makes eight pieces out of seven columns. The text has to
  // take the extra piece, or the columns after it would shift by one.
  std::vector<OutboxPageRow> rows{
      {"12", "bob", "+447700900001", "a^|^b 'quoted'", "2026/03/04:10:20:30", "Slave3", "0"},
      {"0", "admin", "", "", "2026/03/04:10:20:31", "Local", "2"},
  };
  std::string bytes;
  for (const auto& row : rows) bytes += encode_outbox_page_row(row);
  // Length, then the seven columns joined.
  std::string joined =
      "12^|^bob^|^+447700900001^|^a^|^b 'quoted'^|^2026/03/04:10:20:30^|^Slave3^|^0";
  EXPECT_EQ(bytes.substr(0, 4 + joined.size()), be32(static_cast<int32_t>(joined.size())) + joined);
  std::vector<OutboxPageRow> decoded;
  ASSERT_TRUE(decode_outbox_page(bytes, decoded));
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(decoded[0].sms_txt, "a^|^b 'quoted'");
  EXPECT_EQ(decoded[0].hdled, "Slave3");
  EXPECT_EQ(decoded[1].d_time, "2026/03/04:10:20:31");
  EXPECT_EQ(decoded[1].enc_type, "2");
  decoded.clear();
  // Without its last byte the second row is incomplete. The page is reported as bad, yet the first
  // row is still delivered.
  EXPECT_FALSE(decode_outbox_page(bytes.substr(0, bytes.size() - 1), decoded));
  EXPECT_EQ(decoded.size(), 1u);
}
