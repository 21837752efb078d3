// The web session file and the session check of the command client.
#include <gtest/gtest.h>

#include <string>

#include "cgi_common_api.h"
#include "process_unit_root.h"
#include "wire/session_record.h"

namespace zept {
namespace {

using zept::test::write_unit;

class Sessions : public zept::test::UnitRootTest {
 protected:
  Sessions() : UnitRootTest({"/var/run"}) {}
};

TEST(SessionRecord, LayoutAndLimits) {
  SessionRecord record{"192.168.1.20", "admin", 4242, -1};
  std::string bytes = encode_session_record(record);
  ASSERT_EQ(bytes.size(), kSessionRecordSize);
  EXPECT_EQ(bytes.substr(0, 13), std::string("192.168.1.20\0", 13));
  EXPECT_EQ(bytes.substr(50, 6), std::string("admin\0", 6));
  EXPECT_EQ(bytes.substr(100, 4), std::string("\0\0\x10\x92", 4));
  EXPECT_EQ(bytes.substr(104, 4), std::string("\xff\xff\0\0", 4));
  auto decoded = decode_session_record(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->user, "admin");
  EXPECT_EQ(decoded->id, 4242);
  EXPECT_EQ(decoded->auth, -1);
  // A text always keeps room for its NUL.
  SessionRecord long_name{"1.2.3.4", std::string(80, 'u'), 1, 0};
  EXPECT_EQ(decode_session_record(encode_session_record(long_name))->user, std::string(49, 'u'));
  EXPECT_FALSE(decode_session_record(bytes.substr(0, 107)));
  // Only whole records count.
  EXPECT_EQ(decode_session_file(bytes + bytes + "tail").size(), 2u);
}

TEST_F(Sessions, CheckAndNameByUserId) {
  write_unit(kSessionFile, encode_session_record({"10.0.0.1", "admin", 3001, 0}) +
                               encode_session_record({"10.0.0.2", "bob", 3002, 0}));
  EXPECT_EQ(check_userid(3002), 1);
  EXPECT_EQ(check_userid(3003), -1);
  std::string name = "unchanged";
  EXPECT_TRUE(get_username_for_userid(3002, name));
  EXPECT_EQ(name, "bob");
  name = "unchanged";
  EXPECT_FALSE(get_username_for_userid(-3002, name));
  EXPECT_FALSE(get_username_for_userid(4000, name));
  EXPECT_EQ(name, "unchanged");
}

TEST_F(Sessions, NoSessionSendsNothing) {
  // No session file at all: every command is refused before a socket opens.
  EXPECT_EQ(check_userid(1), -1);
  EXPECT_EQ(cli_set_parameter("send-sms /var/tmp/x", 1), "TIMEOUT");
  EXPECT_EQ(cli_set_parameter("get sntp status", 1), "TIMEOUT");
}

TEST(CommandClient, WhichCommandsGoToMsgcore) {
  for (const char* gui : {"get-sms phone_book 1^|^", "send-sms /var/tmp/a", "CSVEXPORT", "sms-jobs-cancel 1",
                          "set-sms-http set-sms-status 1"}) {
    EXPECT_TRUE(is_gui_command(gui)) << gui;
  }
  for (const char* configuration : {"get sntp status", "set spanned-sms 4", "set-sms 1 status", "getsms"}) {
    EXPECT_FALSE(is_gui_command(configuration)) << configuration;
  }
  EXPECT_EQ(replace_percent_with_space("a*^*b*^**^*c", "*^*"), "a b  c");
}

}  // namespace
}  // namespace zept
