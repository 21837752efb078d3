// The small readers of msgcore's datagrams and commands.
#include <gtest/gtest.h>

#include "gui_commands.h"
#include "message_processor.h"
#include "request_name.h"
#include "transceiver_supervisor.h"

using namespace zept::msgcore;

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

TEST(MsgcoreTransceiverSupervisor, DialoutDevices) {
  EXPECT_EQ(dialout_device("DialoutRelease /dev/ttyS0"), "/dev/ttyS0");
  EXPECT_EQ(dialout_device("DialoutRelease /dev/ttyS0\n"), "/dev/ttyS0");
  EXPECT_EQ(dialout_device("DialoutRelease"), "");
  EXPECT_EQ(dialout_device("DialoutRelease /etc/passwd"), "");
  EXPECT_EQ(dialout_device("DialoutRelease /dev/../etc/passwd"), "");
}
