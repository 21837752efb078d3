// The wire formats on msgcore's ports and in its shared records: what one
// side writes, the other reads back, and what the readers refuse.
#include <gtest/gtest.h>

#include "wire/gui_frame.h"
#include "wire/lb_message.h"

using namespace zept;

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
  for (size_t size : {size_t{0}, size_t{1}, size_t{35}, size_t{599}, size_t{9999}, kGuiLargestCommand}) {
    std::optional<std::string> length = encode_gui_length(std::string(size, 'c'));
    ASSERT_TRUE(length) << size;
    EXPECT_EQ(length->size(), kGuiLengthDatagramSize);
    EXPECT_EQ(decode_gui_length(*length), size);
  }
  EXPECT_EQ(*encode_gui_length("get-sms"), std::string("7\0\0\0\0\0", 6));
  // A command the six bytes cannot announce is never sent.
  EXPECT_FALSE(encode_gui_length(std::string(kGuiLargestCommand + 1, 'c')));
}

TEST(WireGuiFrame, CommandsAreCutToTheAnnouncedLengthAndTheirFirstNul) {
  EXPECT_EQ(decode_gui_command("get-sms total-entries phone_book^|^", 7), "get-sms");
  EXPECT_EQ(decode_gui_command("short", 100), "short");
  EXPECT_EQ(decode_gui_command(std::string("ab\0cd", 5), 5), "ab");
  EXPECT_EQ(decode_gui_command("anything", 0), "");
}

TEST(WireGuiFrame, RepliesAreCutAt599BytesAndTheirFirstNul) {
  EXPECT_EQ(encode_gui_reply("OK"), "OK");
  EXPECT_EQ(encode_gui_reply(""), "");
  EXPECT_EQ(encode_gui_reply(std::string(599, 'a')).size(), 599u);
  EXPECT_EQ(encode_gui_reply(std::string(1000, 'a')).size(), 599u);
  EXPECT_EQ(encode_gui_reply(std::string("SUCCESS\0junk", 12)), "SUCCESS");
}

TEST(WireLbMessage, Words) {
  LbMessage plain = decode_lb_message("LB_OK");
  EXPECT_TRUE(plain.take_job);
  EXPECT_FALSE(plain.outcome);

  LbMessage full = decode_lb_message("LB_OK request 12 0 10.1.2.3:2:77 extra words here");
  EXPECT_TRUE(full.take_job);
  ASSERT_TRUE(full.outcome);
  EXPECT_EQ(full.outcome->message_id, 12u);
  EXPECT_EQ(full.outcome->mode, kLbOneSlaveOneId);
  EXPECT_EQ(full.outcome->result, "10.1.2.3:2:77");

  LbMessage reply = decode_lb_message("LB_OK reply 12 -1 ERROR");
  EXPECT_FALSE(reply.take_job);
  ASSERT_TRUE(reply.outcome);
  EXPECT_EQ(reply.outcome->mode, kLbNoSlave);
  EXPECT_EQ(reply.outcome->result, "ERROR");

  LbMessage several = decode_lb_message("LB_OK request 12 2");
  ASSERT_TRUE(several.outcome);
  EXPECT_FALSE(several.outcome->result);

  EXPECT_FALSE(decode_lb_message("LB_OK request 12 zz").outcome);
  EXPECT_TRUE(decode_lb_message("LB_OK request 12 zz").take_job);
  EXPECT_FALSE(decode_lb_message("LB_OK request 1x 2").outcome);
  EXPECT_TRUE(decode_lb_message("LB_OK request 1x 2").take_job);
  EXPECT_FALSE(decode_lb_message("LB_OK request 12").take_job) << "two words after LB_OK are nothing";
  EXPECT_FALSE(decode_lb_message("LB_OK other").take_job);
  EXPECT_FALSE(decode_lb_message("LB_OK other 12 2").outcome);
  EXPECT_FALSE(decode_lb_message("LB_UP").take_job);
  EXPECT_FALSE(decode_lb_message("LB_OK LB_UP").take_job);
  EXPECT_FALSE(decode_lb_message("xLB_OK").take_job);
  EXPECT_TRUE(decode_lb_message(std::string("LB_OK\0junk", 10)).take_job);
}

TEST(WireLbMessage, MsgcoreReadsWhatTheBalancerWrites) {
  EXPECT_EQ(encode_lb_up(), "LB_UP");
  EXPECT_EQ(decode_lb_message(encode_lb_up()).take_job, false);
  EXPECT_EQ(encode_lb_ok(std::nullopt), "LB_OK");
  EXPECT_TRUE(decode_lb_message(encode_lb_ok(std::nullopt)).take_job);

  const LbOutcome outcomes[] = {
      {7, kLbNoSlave, "ERROR"},
      {8, kLbOneSlaveOneId, encode_lb_slave_result("10.0.0.9", 3, 4242)},
      {9, kLbOneSlaveIdsInFile, "2"},
      {10, kLbSeveralSlaves, std::nullopt},
  };
  for (const LbOutcome& sent : outcomes) {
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
  EXPECT_EQ(encode_lb_no_jobs(), std::string("NOJOBS\0", 7));
  EXPECT_FALSE(decode_lb_answer(encode_lb_no_jobs()));

  std::optional<JobReference> web = decode_lb_answer(job_reference("/var/tmp/fileAb12-0-2"));
  ASSERT_TRUE(web);
  EXPECT_EQ(web->path, "/var/tmp/fileAb12-0-2");
  EXPECT_FALSE(web->interface_job);

  std::optional<JobReference> api = decode_lb_answer(distributed_interface_reference("/var/tmp/fileAb12-5-0-2"));
  ASSERT_TRUE(api);
  EXPECT_EQ(api->path, "/var/tmp/fileAb12-5-0-2");
  EXPECT_TRUE(api->interface_job);
}
