// The small readers of msgcore's commands: the GUI command table, the
// "send-sms" command and the dial-out device word.
#include <gtest/gtest.h>

#include "gui_commands.h"
#include "request_name.h"
#include "transceiver_supervisor.h"

using namespace zept::msgcore;

// A handler receives the whole command, its own word included. Text without a blank gets the parse
// message, even for a registered word, while an unknown word followed by more text gets "ERROR".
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

// The trailing line end is removed from the path, and a leading "api" becomes the interface flag
// instead of part of the path.
TEST(MsgcoreRequestNames, TheCommandNamesThePath) {
  RequestCommand web = parse_request_command("send-sms /tmp/a-0-0-2\r\n");
  EXPECT_EQ(web.path, "/tmp/a-0-0-2");
  EXPECT_FALSE(web.interface_job);
  RequestCommand api = parse_request_command("send-sms api /tmp/a-5-0-2");
  EXPECT_EQ(api.path, "/tmp/a-5-0-2");
  EXPECT_TRUE(api.interface_job);
}

// Only names below /dev/ come back. An empty string stands for a missing device, another
// directory, or a path that starts in /dev/ and climbs out with "..".
TEST(MsgcoreTransceiverSupervisor, DialoutDevices) {
  EXPECT_EQ(dialout_device("DialoutRelease /dev/ttyS0"), "/dev/ttyS0");
  EXPECT_EQ(dialout_device("DialoutRelease /dev/ttyS0\n"), "/dev/ttyS0");
  EXPECT_EQ(dialout_device("DialoutRelease"), "");
  EXPECT_EQ(dialout_device("DialoutRelease /etc/passwd"), "");
  EXPECT_EQ(dialout_device("DialoutRelease /dev/../etc/passwd"), "");
}
