// The small readers of msgcore's datagrams and commands.
#include <gtest/gtest.h>

#include "gui_commands.h"
#include "gui_framing.h"
#include "lb_messages.h"
#include "message_processor.h"
#include "outlets.h"
#include "request_name.h"
#include "transceiver.h"

using namespace zept::msgcore;

TEST(MsgcoreGuiFraming, LengthDatagrams) {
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
      {"12x", std::nullopt},
      {" 12", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_length_datagram(c.bytes), c.length) << c.bytes;
}

TEST(MsgcoreGuiFraming, CommandsAreCutToTheAnnouncedLengthAndTheirFirstNul) {
  EXPECT_EQ(cut_command("get-sms total-entries phone_book^|^", 7), "get-sms");
  EXPECT_EQ(cut_command("short", 100), "short");
  EXPECT_EQ(cut_command(std::string("ab\0cd", 5), 5), "ab");
  EXPECT_EQ(cut_command("anything", 0), "");
}

TEST(MsgcoreGuiFraming, RepliesAreCutAt599Bytes) {
  EXPECT_EQ(gui_reply_bytes("OK"), "OK");
  EXPECT_EQ(gui_reply_bytes(""), "");
  EXPECT_EQ(gui_reply_bytes(std::string(599, 'a')).size(), 599u);
  EXPECT_EQ(gui_reply_bytes(std::string(1000, 'a')).size(), 599u);
}

TEST(MsgcoreGuiCommands, PrefixesWordsAndUnknownCommands) {
  GuiCommands commands;
  commands.add_prefix("send-sms", [](std::string_view c) { return "sent:" + std::string(c); });
  commands.add_word("sms-jobs-cancel", [](std::string_view c) { return "cancel:" + std::string(c); });
  EXPECT_EQ(commands.dispatch("send-sms /tmp/x-0-0-2"), "sent:send-sms /tmp/x-0-0-2");
  EXPECT_EQ(commands.dispatch("sms-jobs-cancel 2"), "cancel:sms-jobs-cancel 2");
  EXPECT_EQ(commands.dispatch("sms-jobs-cancel"), "Invalid String to Parse");
  EXPECT_EQ(commands.dispatch("save-address-book"), "Invalid String to Parse");
  EXPECT_EQ(commands.dispatch("no-such-word ^|^"), "ERROR");
  EXPECT_EQ(commands.dispatch(""), "Invalid String to Parse");
}

TEST(MsgcoreLbMessages, Words) {
  LbMessage plain = parse_lb_message("LB_OK");
  EXPECT_TRUE(plain.take_job);
  EXPECT_FALSE(plain.has_outcome);

  LbMessage full = parse_lb_message("LB_OK request 12 0 10.1.2.3:2:77 extra words here");
  EXPECT_TRUE(full.take_job);
  EXPECT_TRUE(full.has_outcome);
  EXPECT_EQ(full.message_id, 12u);
  EXPECT_TRUE(full.mode_valid);
  EXPECT_EQ(full.mode, 0);
  EXPECT_EQ(full.result, "10.1.2.3:2:77");

  LbMessage reply = parse_lb_message("LB_OK reply 12 -1 ERROR");
  EXPECT_FALSE(reply.take_job);
  EXPECT_EQ(reply.mode, -1);
  EXPECT_EQ(reply.result, "ERROR");

  EXPECT_FALSE(parse_lb_message("LB_OK request 12 zz").mode_valid);
  EXPECT_FALSE(parse_lb_message("LB_OK request 1x 2").has_outcome);
  EXPECT_TRUE(parse_lb_message("LB_OK request 1x 2").take_job);
  EXPECT_FALSE(parse_lb_message("LB_UP").take_job);
  EXPECT_FALSE(parse_lb_message("xLB_OK").take_job);
  EXPECT_TRUE(parse_lb_message(std::string("LB_OK\0junk", 10)).take_job);
}

TEST(MsgcoreRequestNames, FieldsFromTheName) {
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
    RequestNameFields fields = parse_request_name(c.path);
    EXPECT_EQ(fields.message_id, c.id) << c.path;
    EXPECT_EQ(fields.modem, c.modem) << c.path;
    EXPECT_EQ(fields.priority, c.priority) << c.path;
  }
  RequestCommand web = parse_request_command("send-sms /tmp/a-0-0-2\r\n");
  EXPECT_EQ(web.path, "/tmp/a-0-0-2");
  EXPECT_FALSE(web.interface_job);
  RequestCommand api = parse_request_command("send-sms api /tmp/a-5-0-2");
  EXPECT_EQ(api.path, "/tmp/a-5-0-2");
  EXPECT_TRUE(api.interface_job);
}

TEST(MsgcoreMlinkMessages, KindsByBeginning) {
  EXPECT_EQ(classify_mlink_message(""), MlinkMessageKind::kNextJob);
  EXPECT_EQ(classify_mlink_message("P_JB"), MlinkMessageKind::kNextJob);
  EXPECT_EQ(classify_mlink_message("SMSGapi 12 0"), MlinkMessageKind::kInterfaceOutcome);
  EXPECT_EQ(classify_mlink_message("SMSG^|^+1^|^"), MlinkMessageKind::kReceivedMessage);
  EXPECT_EQ(classify_mlink_message("what"), MlinkMessageKind::kOther);
}

TEST(MsgcoreTransceiver, PortTableAndDialoutDevices) {
  EXPECT_EQ(mlink_port_for_modem(1), 40403);
  EXPECT_EQ(mlink_port_for_modem(7), 40409);
  EXPECT_EQ(mlink_port_for_modem(8), 40411);
  EXPECT_EQ(mlink_port_for_modem(0), 0);
  EXPECT_EQ(mlink_port_for_modem(9), 0);
  EXPECT_EQ(dialout_device("DialoutRelease /dev/ttyS0"), "/dev/ttyS0");
  EXPECT_EQ(dialout_device("DialoutRelease /dev/ttyS0\n"), "/dev/ttyS0");
  EXPECT_EQ(dialout_device("DialoutRelease"), "");
  EXPECT_EQ(dialout_device("DialoutRelease /etc/passwd"), "");
  EXPECT_EQ(dialout_device("DialoutRelease /dev/../etc/passwd"), "");
}
