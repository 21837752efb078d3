// The layouts mlink shares with msgcore and the pages: job files, the pid
// record and the message log lines.
#include <gtest/gtest.h>

#include "wire/job_file.h"
#include "message_log.h"
#include "wire/mlink_pid_record.h"
#include "test_support.h"

using namespace zept;

namespace {

// These tests pin byte offsets and text formats by comparing encoded output with literal bytes,
// then decoding it back. A job file is a 12-byte header, the text and one 50-byte slot per
// recipient. A pid record is 20 bytes at a position given by its index. Log lines are compared as
// finished text.
TEST(JobFile, BigEndianLayout) {
  JobFile job;
  job.encoding = 2;
  job.text = "0041";
  job.recipients = {"+4912345", "0170"};
  std::string bytes = encode_job_file(job);
  ASSERT_EQ(bytes.size(), 12u + 4 + 100);
  EXPECT_EQ(bytes.substr(0, 12), std::string("\0\0\0\2\0\0\0\2\0\0\0\4", 12));
  EXPECT_EQ(bytes.substr(12, 4), "0041");
  EXPECT_EQ(bytes.substr(16, 9), std::string("+4912345\0", 9));
  auto back = decode_job_file(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->recipients, job.recipients);
  EXPECT_EQ(back->text, "0041");
  EXPECT_EQ(back->encoding, 2);
}

TEST(JobFile, CutFilesAreRefused) {
  JobFile job;
  job.text = "Hello";
  job.recipients = {"1"};
  std::string bytes = encode_job_file(job);
  EXPECT_FALSE(decode_job_file(bytes.substr(0, 11)));
  EXPECT_FALSE(decode_job_file(bytes.substr(0, 14)));  // text cut
  // The only recipient slot is one byte short of 50, so it is dropped while the job itself still
  // decodes.
  auto no_recipient = decode_job_file(bytes.substr(0, 12 + 5 + 49));
  ASSERT_TRUE(no_recipient);
  EXPECT_TRUE(no_recipient->recipients.empty());
  std::string huge = bytes;
  // Byte 8 is the top byte of the text length: 5 becomes 0x7f000005, far more than the file holds.
  huge[8] = '\x7f';
  EXPECT_FALSE(decode_job_file(huge));
  // 49 characters are kept, so a terminating zero still fits the 50-byte slot.
  EXPECT_EQ(decode_recipient(encode_recipient(std::string(80, '9'))), std::string(49, '9'));
}

TEST(MlinkPidRecord, Layout) {
  MlinkPidRecord record;
  record.device = "/dev/ttyS0";
  record.pid = 0x1234;
  std::string bytes = encode_mlink_pid_record(record);
  ASSERT_EQ(bytes.size(), 20u);
  // The device is zero-padded to 16 bytes, then come the pid, high byte first, and two bytes of
  // dialout.
  EXPECT_EQ(bytes, std::string("/dev/ttyS0\0\0\0\0\0\0\x12\x34\0\0", 20));
  MlinkPidRecord back;
  ASSERT_TRUE(decode_mlink_pid_record(bytes, back));
  EXPECT_EQ(back.device, "/dev/ttyS0");
  EXPECT_EQ(back.pid, 0x1234);
  EXPECT_EQ(back.dialout, 0);

  test::TempDir dir;
  std::string path = dir / "pid";
  test::write_file(path, std::string(152, '\0'));
  ASSERT_TRUE(write_mlink_pid_record(path, 1, record));
  std::string content = test::read_file(path);
  EXPECT_EQ(content.size(), 152u);
  // Index 1 starts at 1 * 20; record 0 and the file size must stay as they were.
  EXPECT_EQ(content.substr(20, 20), bytes);
  EXPECT_EQ(content.substr(0, 20), std::string(20, '\0'));
  MlinkPidRecord read;
  ASSERT_TRUE(read_mlink_pid_record(path, 1, read));
  EXPECT_EQ(read.pid, 0x1234);
}

TEST(MessageLog, LineFormats) {
  EXPECT_EQ(message_log_line("sentlog", "SENT TO", "+4912", "Hi there"),
            "sentlog: [SENT TO] : +4912 : [MSG] : Hi there");
  EXPECT_EQ(message_log_line("faillog", "FAILED TO", "1", "x"), "faillog: [FAILED TO] : 1 : [MSG] : x");
  EXPECT_EQ(message_log_line("recvlog", "RECV FROM", "+49", "Hello\r\nOK\r\n"),
            "recvlog: [RECV FROM] : +49 : [MSG] : Hello");
  // only received texts are cut
  EXPECT_EQ(message_log_line("sentlog", "SENT TO", "1", "a\r\nOK"), "sentlog: [SENT TO] : 1 : [MSG] : a\r\nOK");
  EXPECT_EQ(live_log_line("SEND", "AT+CSQ"), "livelog: [SEND] : AT+CSQ");
}

}  // namespace
