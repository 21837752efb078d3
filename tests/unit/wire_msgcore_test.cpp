// The wire formats on msgcore's ports and in its shared records: what one
// side writes, the other reads back, and what the readers refuse.
#include <gtest/gtest.h>

#include "big_endian.h"
#include "wire/api_status_record.h"
#include "wire/endpoints.h"
#include "wire/gui_frame.h"
#include "wire/job_reference.h"
#include "wire/lb_message.h"
#include "wire/mlink_pid_record.h"

using namespace zept;

// The length is decimal text that starts at the first byte and ends at a NUL or at the end of the
// datagram. Signs, blanks and trailing letters make it no length at all, which differs from a
// length of 0.
TEST(WireGuiFrame, LengthDatagrams) {
  struct Case {
    std::string bytes;
    std::optional<size_t> length;
  } cases[] = {
      {std::string("12\0\0\0\0", 6), 12},
      {"5", 5},
      {std::string("0\0", 2), 0},
      {"99999", 99999},
      {"1234567", 123456},  // only the six bytes of the datagram count
      {"", std::nullopt},
      {std::string("\0\0\0\0\0\0", 6), std::nullopt},
      {"abc", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"12x", std::nullopt},
      {" 12", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_gui_length(c.bytes), c.length) << c.bytes;
}

TEST(WireGuiFrame, TheServerReadsTheLengthEveryClientWrites) {
  // The sizes cover one to several digits and both ends of the allowed range; a size of 0 has to
  // come back as 0, not as a missing length.
  for (size_t size : {size_t{0}, size_t{1}, size_t{35}, size_t{599}, size_t{9999}, kGuiLargestCommand}) {
    std::optional<std::string> length = encode_gui_length(std::string(size, 'c'));
    ASSERT_TRUE(length) << size;
    // The datagram has the same size whatever the number of digits, because the rest is filled
    // with NULs: "7" is followed by five of them.
    EXPECT_EQ(length->size(), kGuiLengthDatagramSize);
    EXPECT_EQ(decode_gui_length(*length), size);
  }
  EXPECT_EQ(*encode_gui_length("get-sms"), std::string("7\0\0\0\0\0", 6));
  // A command the six bytes cannot announce is never sent.
  EXPECT_FALSE(encode_gui_length(std::string(kGuiLargestCommand + 1, 'c')));
}

TEST(WireGuiFrame, CommandsAreCutToTheAnnouncedLengthAndTheirFirstNul) {
  EXPECT_EQ(decode_gui_command("get-sms total-entries phone_book^|^", 7), "get-sms");
  // An announced length beyond the text that arrived is no error; the command is what is there,
  // without padding.
  EXPECT_EQ(decode_gui_command("short", 100), "short");
  EXPECT_EQ(decode_gui_command(std::string("ab\0cd", 5), 5), "ab");
  EXPECT_EQ(decode_gui_command("anything", 0), "");
}

TEST(WireGuiFrame, RepliesAreCutAt599BytesAndTheirFirstNul) {
  EXPECT_EQ(encode_gui_reply("OK"), "OK");
  EXPECT_EQ(encode_gui_reply(""), "");
  EXPECT_EQ(encode_gui_reply(std::string(599, 'a')).size(), 599u);
  // A longer reply is cut rather than refused, so its sender gets no sign of the loss here.
  EXPECT_EQ(encode_gui_reply(std::string(1000, 'a')).size(), 599u);
  EXPECT_EQ(encode_gui_reply(std::string("SUCCESS\0junk", 12)), "SUCCESS");
}

// The words after LB_OK are a kind, a message id, a mode and an optional result. "request" reports
// an outcome and asks for a job as well, "reply" only reports, and a bare LB_OK only asks.
// take_job and outcome are therefore checked separately.
TEST(WireLbMessage, Words) {
  LbMessage plain = decode_lb_message("LB_OK");
  EXPECT_TRUE(plain.take_job);
  EXPECT_FALSE(plain.outcome);

  LbMessage full = decode_lb_message("LB_OK request 12 0 10.1.2.3:2:77 extra words here");
  EXPECT_TRUE(full.take_job);
  ASSERT_TRUE(full.outcome);
  EXPECT_EQ(full.outcome->message_id, 12u);
  EXPECT_EQ(full.outcome->mode, kLbOneSlaveOneId);
  // The result is a single word; what follows it is ignored.
  EXPECT_EQ(full.outcome->result, "10.1.2.3:2:77");

  LbMessage reply = decode_lb_message("LB_OK reply 12 -1 ERROR");
  EXPECT_FALSE(reply.take_job);
  ASSERT_TRUE(reply.outcome);
  EXPECT_EQ(reply.outcome->mode, kLbNoSlave);
  EXPECT_EQ(reply.outcome->result, "ERROR");

  LbMessage several = decode_lb_message("LB_OK request 12 2");
  ASSERT_TRUE(several.outcome);
  // A missing result still leaves a usable outcome with its id and mode.
  EXPECT_FALSE(several.outcome->result);

  // A mode or id that is no number drops the outcome but not the wish for a job, so a balancer
  // that sends a garbled report can still be given work.
  EXPECT_FALSE(decode_lb_message("LB_OK request 12 zz").outcome);
  EXPECT_TRUE(decode_lb_message("LB_OK request 12 zz").take_job);
  EXPECT_FALSE(decode_lb_message("LB_OK request 1x 2").outcome);
  EXPECT_TRUE(decode_lb_message("LB_OK request 1x 2").take_job);
  EXPECT_FALSE(decode_lb_message("LB_OK request 12").take_job) << "two words after LB_OK are nothing";
  EXPECT_FALSE(decode_lb_message("LB_OK other").take_job);
  EXPECT_FALSE(decode_lb_message("LB_OK other 12 2").outcome);
  EXPECT_FALSE(decode_lb_message("LB_UP").take_job);
  // Words after LB_OK that match no known form do not fall back to the meaning of a bare LB_OK.
  EXPECT_FALSE(decode_lb_message("LB_OK LB_UP").take_job);
  EXPECT_FALSE(decode_lb_message("xLB_OK").take_job);
  // The text ends at its first NUL, so this reads as a bare LB_OK.
  EXPECT_TRUE(decode_lb_message(std::string("LB_OK\0junk", 10)).take_job);
}

TEST(WireLbMessage, MsgcoreReadsWhatTheBalancerWrites) {
  EXPECT_EQ(encode_lb_up(), "LB_UP");
  EXPECT_EQ(decode_lb_message(encode_lb_up()).take_job, false);
  EXPECT_EQ(encode_lb_ok(std::nullopt), "LB_OK");
  EXPECT_TRUE(decode_lb_message(encode_lb_ok(std::nullopt)).take_job);

  // One outcome for each of the four modes, with different ids so that a mix-up shows. The last
  // has no result, which has to come back as missing and not as an empty text.
  const LbOutcome outcomes[] = {
      {7, kLbNoSlave, "ERROR"},
      {8, kLbOneSlaveOneId, encode_lb_slave_result("10.0.0.9", 3, 4242)},
      {9, kLbOneSlaveIdsInFile, "2"},
      {10, kLbSeveralSlaves, std::nullopt},
  };
  for (const LbOutcome& sent : outcomes) {
    // The flag chooses between the words "request" and "reply"; the outcome has to survive
    // unchanged with both.
    for (bool take_job : {true, false}) {
      std::string text = encode_lb_ok(sent, take_job);
      LbMessage read = decode_lb_message(text);
      EXPECT_EQ(read.take_job, take_job) << text;
      ASSERT_TRUE(read.outcome) << text;
      EXPECT_EQ(read.outcome->message_id, sent.message_id) << text;
      EXPECT_EQ(read.outcome->mode, sent.mode) << text;
      EXPECT_EQ(read.outcome->result, sent.result) << text;
    }
  }
  EXPECT_EQ(encode_lb_ok(outcomes[0], false), "LB_OK reply 7 -1 ERROR");
}

TEST(WireLbMessage, SlaveResults) {
  std::optional<LbSlaveResult> result = decode_lb_slave_result(encode_lb_slave_result("10.1.2.3", 2, 77));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->address, "10.1.2.3");
  EXPECT_EQ(result->slave_number, 2);
  EXPECT_EQ(result->slave_message_id, 77u);
  for (const char* bad : {"10.1.2.3", "10.1.2.3:2", "10.1.2.3:x:77", "10.1.2.3:2:", "10.1.2.3:2:77x",
                          "10.1.2.3::77", "10.1.2.3:2:-77"})
    EXPECT_FALSE(decode_lb_slave_result(bad)) << bad;
}

TEST(WireLbMessage, TheBalancerReadsMsgcoresAnswers) {
  // The NUL belongs to the message, which makes it seven bytes long.
  EXPECT_EQ(encode_lb_no_jobs(), std::string("NOJOBS\0", 7));
  EXPECT_FALSE(decode_lb_answer(encode_lb_no_jobs()));

  // A reference for a web job and one for an interface job both decode to the bare path;
  // interface_job is what tells them apart afterwards.
  std::optional<JobReference> web = decode_lb_answer(job_reference("/var/tmp/fileAb12-0-2"));
  ASSERT_TRUE(web);
  EXPECT_EQ(web->path, "/var/tmp/fileAb12-0-2");
  EXPECT_FALSE(web->interface_job);

  std::optional<JobReference> api = decode_lb_answer(distributed_interface_reference("/var/tmp/fileAb12-5-0-2"));
  ASSERT_TRUE(api);
  EXPECT_EQ(api->path, "/var/tmp/fileAb12-5-0-2");
  EXPECT_TRUE(api->interface_job);
}

namespace {

// Nearly every field gets a value of its own, so that two swapped fields show up in the bytes.
// code, slave_number and slave_entry_count hold the largest values of their 10, 3 and 11 bits, and
// the two negative values test the sign.
ApiStatusRecord every_field_set() {
  ApiStatusRecord record;
  record.message_id = 0x01020304;
  record.code = 1023;
  record.seconds = 59;
  record.minutes = 58;
  record.hours = 23;
  record.day_of_month = 31;
  record.month = 11;
  record.years_since_1900 = 126;
  record.day_of_week = 6;
  record.day_of_year = 364;
  record.daylight_saving = -1;
  record.utc_offset = -3600;
  record.slave_address = 0xc0a80109;  // 192.168.1.9
  record.slave_number = 7;
  record.slave_message_id = 4242;
  record.first_slave_entry = 0x0a0b0c0d;
  record.slave_entry_count = 2047;
  return record;
}

// Reads four bytes, high byte first, without a bounds check: the caller has to make sure that at
// least four bytes follow the offset.
uint32_t be32_at(const std::string& bytes, size_t at) {
  return get_be32(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}

}  // namespace

TEST(WireApiStatusRecord, EveryFieldAtItsPlace) {
  const ApiStatusRecord record = every_field_set();
  std::string bytes = encode_api_status_record(record);
  // A hard stop, because the reads below rely on the full record being there.
  ASSERT_EQ(bytes.size(), kApiStatusRecordSize);
  EXPECT_EQ(be32_at(bytes, 0), 0x01020304u);
  // The code sits at the top of a 16-bit value: 1023 shifted left by 6 is 0xffc0, and the two
  // bytes after it stay zero.
  EXPECT_EQ(bytes.substr(4, 4), std::string("\xff\xc0\0\0", 4)) << "code in bits 15 to 6";
  EXPECT_EQ(be32_at(bytes, 8), 59u);
  EXPECT_EQ(be32_at(bytes, 28), 126u);
  // A daylight_saving of -1 is written as two's complement, all bits set.
  EXPECT_EQ(be32_at(bytes, 40), 0xffffffffu);
  EXPECT_EQ(static_cast<int32_t>(be32_at(bytes, 44)), -3600);
  EXPECT_EQ(be32_at(bytes, 48), 0u) << "the word without meaning";
  EXPECT_EQ(bytes.substr(52, 4), std::string("\xc0\xa8\x01\x09", 4)) << "network order";
  // Here the field is one byte: 7 shifted left by 5 is 0xe0.
  EXPECT_EQ(bytes.substr(56, 4), std::string("\xe0\0\0\0", 4)) << "slave number in bits 7 to 5";
  EXPECT_EQ(be32_at(bytes, 60), 4242u);
  EXPECT_EQ(be32_at(bytes, 64), 0x0a0b0c0du);
  // 2047 shifted left by 5 is 0xffe0.
  EXPECT_EQ(bytes.substr(68, 4), std::string("\xff\xe0\0\0", 4)) << "count in bits 15 to 5";

  std::optional<ApiStatusRecord> back = decode_api_status_record(bytes);
  ASSERT_TRUE(back);
  // Encoding the decoded record again compares all stored fields at once, including those not
  // checked one by one below.
  EXPECT_EQ(encode_api_status_record(*back), bytes);
  EXPECT_EQ(back->code, 1023);
  EXPECT_EQ(back->daylight_saving, -1);
  EXPECT_EQ(back->slave_number, 7);
  EXPECT_EQ(back->slave_entry_count, 2047);
}

TEST(WireApiStatusRecord, NarrowFieldsKeepTheirBitsAndShortRecordsAreNone) {
  ApiStatusRecord record;
  // Only the low bits survive: 1630 keeps 606 of its ten bits, 11 keeps 3 of its three, and 2052
  // keeps 4 of its eleven. Too large a value is therefore cut without an error and does not spill
  // into neighbouring bits.
  record.code = 1024 + 606;  // wider than its ten bits
  record.slave_number = 8 + 3;
  record.slave_entry_count = 2048 + 4;
  std::string bytes = encode_api_status_record(record);
  EXPECT_EQ(bytes[5] & 0x3f, 0) << "the low bits of the status word stay zero";
  std::optional<ApiStatusRecord> back = decode_api_status_record(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->code, 606);
  EXPECT_EQ(back->slave_number, 3);
  EXPECT_EQ(back->slave_entry_count, 4);

  EXPECT_FALSE(decode_api_status_record(bytes.substr(0, kApiStatusRecordSize - 1)));
  EXPECT_FALSE(decode_api_status_record(""));
  // The records start after four leading bytes and are 72 bytes each, counted from the first id:
  // with 100 as the first, id 105 lies at 4 + 5 * 72 = 364.
  EXPECT_EQ(api_status_record_offset(100, 100), 4u);
  EXPECT_EQ(api_status_record_offset(100, 105), 4u + 5 * 72);
}

TEST(WireApiStatusRecord, SlaveIdFileHeaderAndEntries) {
  // The total has different bytes at both ends, so a wrong byte order could not pass unnoticed.
  std::string header = encode_api_slave_id_header({3, 0x01000002});
  EXPECT_EQ(header, std::string("\0\0\0\x03\x01\0\0\x02", 8));
  std::optional<ApiSlaveIdHeader> read_header = decode_api_slave_id_header(header);
  ASSERT_TRUE(read_header);
  EXPECT_EQ(read_header->first_present, 3u);
  EXPECT_EQ(read_header->total, 0x01000002u);
  EXPECT_FALSE(decode_api_slave_id_header(header.substr(0, 7)));

  // Twelve bytes: message id 103 (0x67), the address with its first number first, and the slave's
  // own id 71 (0x47).
  std::string entry = encode_api_slave_id_entry({103, ipv4_address_number("10.0.0.2"), 71});
  EXPECT_EQ(entry, std::string("\0\0\0\x67\x0a\0\0\x02\0\0\0\x47", 12));
  std::optional<ApiSlaveIdEntry> read_entry = decode_api_slave_id_entry(entry);
  ASSERT_TRUE(read_entry);
  EXPECT_EQ(read_entry->message_id, 103u);
  EXPECT_EQ(read_entry->slave_address, 0x0a000002u);
  EXPECT_EQ(read_entry->slave_message_id, 71u);
  // Text that is no address gives 0 instead of an error, so a caller has to treat 0 as "no
  // address".
  EXPECT_EQ(ipv4_address_number("not an address"), 0u);
}

TEST(WireApiStatusRecord, TheSlaveIdListMsgcoreReadsBack) {
  const std::vector<SlaveIdList> slaves = {{"10.0.0.2", 0, {71, 72}}, {"10.0.0.3", 3, {81}}};
  std::string text = encode_slave_id_info(slaves);
  // One line per slave: address, colon, slave index, then each id behind its own semicolon.
  EXPECT_EQ(text, "10.0.0.2:0;71;72\n10.0.0.3:3;81\n");
  std::vector<SlaveIdList> back = decode_slave_id_info(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].address, "10.0.0.3");
  EXPECT_EQ(back[1].slave_index, 3);
  EXPECT_EQ(back[0].message_ids, (std::vector<uint32_t>{71, 72}));

  // A line without ";" ends the list; ids that are no numbers are left out.
  back = decode_slave_id_info("10.0.0.4:x;91;;9z;92;\nno semicolon\n10.0.0.5:1;93\n");
  // The third line is well formed but comes after the one that ends the list, so it is not read.
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].address, "10.0.0.4");
  // An index that is no number becomes 0, and the line with its ids is still kept.
  EXPECT_EQ(back[0].slave_index, 0);
  EXPECT_EQ(back[0].message_ids, (std::vector<uint32_t>{91, 92}));
  EXPECT_TRUE(decode_slave_id_info("").empty());
}

// The record is 20 bytes: sixteen for the name, two for the pid and two for dialout, high byte
// first. A reader may not count on a NUL after the name, since a name of full length has none.
TEST(WireMlinkPidRecord, ADeviceNameFillsItsSixteenBytes) {
  MlinkPidRecord record;
  record.device = "/dev/ttyUSB12345";  // sixteen characters: no room for a NUL
  record.pid = 0xfffe;
  record.dialout = 1;
  std::string bytes = encode_mlink_pid_record(record);
  EXPECT_EQ(bytes, "/dev/ttyUSB12345" + std::string("\xff\xfe\0\x01", 4));
  MlinkPidRecord back;
  ASSERT_TRUE(decode_mlink_pid_record(bytes, back));
  EXPECT_EQ(back.device, record.device);
  EXPECT_EQ(back.dialout, 1);
  // A longer name is cut to its first sixteen characters when written, and so reads back as the
  // shorter device.
  record.device += "-longer";
  ASSERT_TRUE(decode_mlink_pid_record(encode_mlink_pid_record(record), back));
  EXPECT_EQ(back.device, "/dev/ttyUSB12345");
  EXPECT_FALSE(decode_mlink_pid_record(bytes.substr(0, 19), back));
}

// Ports run from 40403 for number 1 to 40409 for number 7; number 8 skips one. Numbers outside 1
// to 8 give 0, which a caller has to check before using the port.
TEST(WireEndpoints, TransceiverPortTable) {
  EXPECT_EQ(endpoints::transceiver_port(1), 40403);
  EXPECT_EQ(endpoints::transceiver_port(7), 40409);
  EXPECT_EQ(endpoints::transceiver_port(8), 40411) << "40410 is taken on the unit";
  EXPECT_EQ(endpoints::transceiver_port(0), 0);
  EXPECT_EQ(endpoints::transceiver_port(9), 0);
}

// The pieces after the file part are message id, modem and priority. Missing or unreadable pieces
// become 0, 0 and 2, and a priority out of range, like the 9 in the last row, also becomes 2.
TEST(WireJobName, MessageIdModemAndPriorityOfRequestAndJobNames) {
  struct Case {
    const char* path;
    uint32_t id;
    int modem;
    int priority;
  } cases[] = {
      {"/var/tmp/fileAbc123-0-0-3", 0, 0, 3},
      {"/var/tmp/file-4021-0-1", 4021, 0, 1},
      {"/var/tmp/file-7-0", 7, 0, 2},
      {"/var/tmp/file", 0, 0, 2},
      {"/var/tmp/file-x-y-z", 0, 0, 2},
      {"/var/tmp/file-1-0-9", 1, 0, 2},
  };
  for (const Case& c : cases) {
    JobNameFields fields = parse_job_name(c.path);
    EXPECT_EQ(fields.message_id, c.id) << c.path;
    EXPECT_EQ(fields.modem, c.modem) << c.path;
    EXPECT_EQ(fields.priority, c.priority) << c.path;
  }
  // The names msgcore makes are read back as made.
  JobNameFields job = parse_job_name("/var/tmp/fileXy12" + job_name_suffix(4021u, 1, 3));
  EXPECT_EQ(job.message_id, 4021u);
  EXPECT_EQ(job.modem, 1);
  EXPECT_EQ(job.priority, 3);
  // Without a message id the suffix has one piece less and no placeholder for it.
  EXPECT_EQ(job_name_suffix(std::nullopt, 0, 2), "-0-2");
  // The two pieces of "-0-1" stand where "-7-0" above has its id and modem, so the 1 is not taken
  // as the priority and the default 2 results.
  EXPECT_EQ(parse_job_name("/var/tmp/fileXy12" + job_name_suffix(std::nullopt, 0, 1)).priority, 2)
      << "a web-form job name has no priority piece";
}
