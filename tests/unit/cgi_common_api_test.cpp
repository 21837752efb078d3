// The web session file and the session check of the command client.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cgi_common_api.h"
#include "password_hash.h"
#include "process_unit_root.h"
#include "unique_fd.h"
#include "wire/login_notice.h"
#include "wire/session_record.h"

namespace zept {
namespace {

using zept::test::host;
using zept::test::read_unit;
using zept::test::unit_exists;
using zept::test::write_unit;

// No session file exists until a test writes one or a login creates it; NoSessionSendsNothing
// depends on that.
class Sessions : public zept::test::UnitRootTest {
 protected:
  Sessions() : UnitRootTest({"/var/run"}) {}
};

// Pins the byte layout of a session record: address at 0, user at 50, id at 100, auth at 104.
// Moving a field would make session files that are already written unreadable.
TEST(SessionRecord, LayoutAndLimits) {
  SessionRecord record{"192.168.1.20", "admin", 4242, -1};
  std::string bytes = encode_session_record(record);
  ASSERT_EQ(bytes.size(), kSessionRecordSize);
  // The explicit length keeps the closing NUL in the expected text; without it the string would
  // end before the NUL. The number fields below need it for their zero bytes too.
  EXPECT_EQ(bytes.substr(0, 13), std::string("192.168.1.20\0", 13));
  EXPECT_EQ(bytes.substr(50, 6), std::string("admin\0", 6));
  // 4242 is 0x1092, so the id is stored with its high byte first.
  EXPECT_EQ(bytes.substr(100, 4), std::string("\0\0\x10\x92", 4));
  // The auth value fills two bytes, and two zero bytes follow it. Decoding must bring back -1, not
  // 65535.
  EXPECT_EQ(bytes.substr(104, 4), std::string("\xff\xff\0\0", 4));
  auto decoded = decode_session_record(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->user, "admin");
  EXPECT_EQ(decoded->id, 4242);
  EXPECT_EQ(decoded->auth, -1);
  // A text always keeps room for its NUL.
  SessionRecord long_name{"1.2.3.4", std::string(80, 'u'), 1, 0};
  // The user field runs from byte 50 to byte 99, so 80 letters are cut to 49 and the last byte
  // stays NUL.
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
  // The name is filled beforehand so that the failed lookups below can prove they leave the
  // caller's text alone.
  std::string name = "unchanged";
  EXPECT_TRUE(get_username_for_userid(3002, name));
  EXPECT_EQ(name, "bob");
  name = "unchanged";
  // A negative id must not match the session with the same digits.
  EXPECT_FALSE(get_username_for_userid(-3002, name));
  EXPECT_FALSE(get_username_for_userid(4000, name));
  EXPECT_EQ(name, "unchanged");
}

TEST_F(Sessions, NoSessionSendsNothing) {
  // No session file at all: every command is refused before a socket opens.
  EXPECT_EQ(check_userid(1), -1);
  // One command of each kind is tried, one for msgcore and one for configuration, as both must
  // pass the session check first.
  EXPECT_EQ(cli_set_parameter("send-sms /var/tmp/x", 1), "TIMEOUT");
  EXPECT_EQ(cli_set_parameter("get sntp status", 1), "TIMEOUT");
}

TEST(CommandClient, WhichCommandsGoToMsgcore) {
  for (const char* gui : {"get-sms phone_book 1^|^", "send-sms /var/tmp/a", "CSVEXPORT", "sms-jobs-cancel 1",
                          "set-sms-http set-sms-status 1"}) {
    EXPECT_TRUE(is_gui_command(gui)) << gui;
  }
  // Near misses: "set-sms" without "-http" and "getsms" without its hyphen stay configuration
  // commands.
  for (const char* configuration : {"get sntp status", "set spanned-sms 4", "set-sms 1 status", "getsms"}) {
    EXPECT_FALSE(is_gui_command(configuration)) << configuration;
  }
  // Each marker becomes one space, so two in a row leave two spaces.
  EXPECT_EQ(replace_percent_with_space("a*^*b*^**^*c", "*^*"), "a b  c");
}


// A session file holding one record for each name, ids 3001 on.
std::string sessions_of(const std::vector<std::string>& users) {
  std::string bytes;
  int32_t id = 3001;
  // The address is only a distinct text such as "10.0.1.u0". Ids count up in list order, so the
  // first user has 3001 and the sixth 3006.
  for (const std::string& user : users) bytes += encode_session_record({"10.0.1." + user, user, id++, 0});
  return bytes;
}

// Keeps the file's order, so tests can check who holds which place. A cut record at the end does
// not show here, which is why the tests compare the file size as well.
std::vector<std::string> users_in(const std::string& bytes) {
  std::vector<std::string> users;
  for (const SessionRecord& record : decode_session_file(bytes)) users.push_back(record.user);
  return users;
}

TEST_F(Sessions, LoginRecordsOneSessionPerUser) {
  SessionRecord replaced;
  // A missing file is created with the one login.
  EXPECT_EQ(update_session_file_user(kSessionFile, "10.0.0.1", "bob", 0, 4001, &replaced), kSessionAdded);
  EXPECT_EQ(update_session_file_user(kSessionFile, "10.0.0.2", "carol", 0, 4002, &replaced), kSessionAdded);
  // Bob again from elsewhere: his record is replaced in place, the old one handed back.
  EXPECT_EQ(update_session_file_user(kSessionFile, "10.0.0.3", "bob", 0, 4003, &replaced), kSessionReplaced);
  // The caller gets the record as it was before the login, with the old id and address.
  EXPECT_EQ(replaced.id, 4001);
  EXPECT_EQ(replaced.ip, "10.0.0.1");
  std::string bytes = read_unit(kSessionFile);
  // Still two records: bob's second login was not appended, and he keeps the place before carol.
  ASSERT_EQ(bytes.size(), 2 * kSessionRecordSize);
  auto records = decode_session_file(bytes);
  EXPECT_EQ(records[0].user, "bob");
  EXPECT_EQ(records[0].id, 4003);
  EXPECT_EQ(records[0].ip, "10.0.0.3");
  EXPECT_EQ(records[1].user, "carol");
  // The id and the address must both belong to the same current record; an empty address matches
  // nothing.
  EXPECT_TRUE(session_of_client(4003, "10.0.0.3"));
  EXPECT_FALSE(session_of_client(4003, "10.0.0.1"));  // the address of the old session
  EXPECT_FALSE(session_of_client(4001, "10.0.0.1"));  // the old id
  EXPECT_FALSE(session_of_client(4003, ""));
}

TEST_F(Sessions, FullTableAdmitsOnlyTheAdministrator) {
  std::vector<std::string> nineteen;
  for (int i = 0; i < 19; ++i) nineteen.push_back("u" + std::to_string(i));
  write_unit(kSessionFile, sessions_of(nineteen));
  // The 20th user still fits, the 21st does not and changes nothing.
  EXPECT_EQ(update_session_file_user(kSessionFile, "10.0.0.20", "twentieth", 0, 5020), kSessionAdded);
  std::string full = read_unit(kSessionFile);
  // 19 users and the twentieth fill the table, so the limit is 20 records.
  ASSERT_EQ(full.size(), kMaxSessions * kSessionRecordSize);
  EXPECT_EQ(update_session_file_user(kSessionFile, "10.0.0.21", "late", 0, 5021), kSessionTableFull);
  // The whole file is compared, so a refused login may not alter a single byte.
  EXPECT_EQ(read_unit(kSessionFile), full);
  // A user already in the full table is still replaced.
  EXPECT_EQ(update_session_file_user(kSessionFile, "10.0.0.22", "u5", 0, 5022), kSessionReplaced);
  // The administrator takes the first place and is told whose it was.
  SessionRecord replaced;
  // The result is kSessionTableFull even though the administrator was let in, the same value that
  // "late" got when refused. A caller cannot tell the two apart by the result alone.
  EXPECT_EQ(update_session_file_user(kSessionFile, "10.0.0.23", "admin", 0, 5023, &replaced), kSessionTableFull);
  EXPECT_EQ(replaced.user, "u0");
  EXPECT_EQ(replaced.id, 3001);
  auto users = users_in(read_unit(kSessionFile));
  ASSERT_EQ(users.size(), kMaxSessions);
  EXPECT_EQ(users[0], "admin");
  // Only u0 gives way; the others keep their places, and the table stays at 20 records.
  EXPECT_EQ(users[1], "u1");
  EXPECT_EQ(check_userid(5023), 1);
  EXPECT_EQ(check_userid(3001), -1);
}

TEST_F(Sessions, CutRecordAtTheEndIsDropped) {
  write_unit(kSessionFile, sessions_of({"bob"}) + std::string(40, 'x'));
  EXPECT_EQ(update_session_file_user(kSessionFile, "10.0.0.2", "carol", 0, 4002), kSessionAdded);
  std::string bytes = read_unit(kSessionFile);
  // The new record has to start where the 40 stray bytes began. Appended behind them, it would sit
  // 40 bytes off the record grid and carol could not be read back.
  EXPECT_EQ(bytes.size(), 2 * kSessionRecordSize);
  EXPECT_EQ(users_in(bytes), (std::vector<std::string>{"bob", "carol"}));
}

class Accounts : public zept::test::UnitRootTest {
 protected:
  Accounts() : UnitRootTest({"/var/config"}) {}
};

TEST_F(Accounts, AdministratorPassword) {
  EXPECT_EQ(authenticate_user("admin", "admin"), 0);  // no password file
  // The line holds the name, the hash and a closing ':'.
  write_unit(kAdminPasswordFile, "admin:" + hash_password("s3cret") + ":\n");
  EXPECT_EQ(authenticate_user("admin", "s3cret"), 1);
  // A password cut short, a name in other case and another user's name are each refused.
  EXPECT_EQ(authenticate_user("admin", "s3cre"), 0);
  EXPECT_EQ(authenticate_user("Admin", "s3cret"), 0);
  EXPECT_EQ(authenticate_user("bob", "s3cret"), 0);
  // The stored form is never taken for the password itself.
  std::string stored = hash_password("x");
  write_unit(kAdminPasswordFile, "admin:" + stored + ":\n");
  // Handing in the stored hash as the password must fail, or reading the file would be enough to
  // log in.
  EXPECT_EQ(authenticate_user("admin", stored), 0);
  write_unit(kAdminPasswordFile, "admin:" + stored + "\n");  // no closing ':'
  // The password is right here, but the hash field is not ended, so the entry does not count.
  EXPECT_EQ(authenticate_user("admin", "x"), 0);
}

TEST_F(Accounts, WebUserLevels) {
  const std::string bob = hash_password("pw1");
  const std::string eve = hash_password("pw2");
  const std::string ann = hash_password("pw3");
  const std::string max = hash_password("pw4");
  // Every field, the level included, must end in its own delimiter. The empty line ends the list,
  // so zed is not found although his entry is well formed and uses bob's hash.
  write_unit(kWebUsersFile, "bob^|^" + bob + "^|^Sender^|^\n" +  // may only send
                                "eve^|^" + eve + "^|^Admin^|^\n" +  // any other level
                                "ann^|^" + ann + "\n" +             // a password without its delimiter
                                "max^|^" + max + "^|^Sender\n" +     // a level without its delimiter
                                "\n" + "zed^|^" + bob + "^|^Sender^|^\n");  // past the list's end
  struct Case {
    const char* user;
    const char* password;
    // 0 means refused, 1 is the level "Sender", and 2 stands for another level such as "Admin".
    int level;
  } cases[] = {
      {"bob", "pw1", 1}, {"bob", "pw2", 0}, {"eve", "pw2", 2}, {"ann", "pw3", 0},
      {"max", "pw4", 0}, {"zed", "pw1", 0}, {"nobody", "pw1", 0}, {"bo", "pw1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(configured_user_level(c.user, c.password), c.level) << c.user;
}

TEST(Tokenizer, OnlyEndedFieldsCount) {
  auto fields = cgi_custom_strtok("a^|^^|^b^|^tail", "^|^");
  // The empty field between two delimiters is kept, while "tail" is dropped because no delimiter
  // follows it.
  EXPECT_EQ(fields, (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_TRUE(cgi_custom_strtok("no delimiter", "^|^").empty());
}

class StartPage : public zept::test::UnitRootTest {
 protected:
  StartPage() : UnitRootTest({"/var/xscale", "/var/run"}) {}
};

TEST_F(StartPage, UrlLinesFollowTheLogins) {
  EXPECT_EQ(replace_url_in_index_html("home.html?3001"), -1);  // no start page
  // Two lines mention url, but only the one with a quoted address may be rewritten; "location =
  // url;" must come through unchanged.
  const std::string index = "<html><head><script>\nvar target = url=\"login.html\";\nlocation = url;\n</script>";
  write_unit(kStartPage, index);
  EXPECT_EQ(replace_url_in_index_html("smsSend.html?4242"), 0);
  // The line is replaced from the address to its end, so the semicolon after "login.html" is gone.
  EXPECT_EQ(read_unit(kStartPage),
            "<html><head><script>\nvar target = url=\"smsSend.html?4242\"\nlocation = url;\n</script>");
  // A switch to the bare home page leaves a line that points elsewhere.
  EXPECT_EQ(replace_url_in_index_html("home.html"), 0);
  EXPECT_NE(read_unit(kStartPage).find("smsSend.html?4242"), std::string::npos);
  // Going back to the login page first is what lets the next switch to home.html take effect.
  EXPECT_EQ(replace_url_in_index_html("login.html"), 0);
  EXPECT_EQ(replace_url_in_index_html("home.html"), 0);
  EXPECT_NE(read_unit(kStartPage).find("url=\"home.html\""), std::string::npos);
}

TEST_F(StartPage, LoginNoticeReachesAReaderOnly) {
  // Nobody reads the pipe: nothing is written, nothing waits.
  EXPECT_FALSE(update_fifo_file(4242));
  struct stat status{};
  // The pipe itself is created even though the notice was not delivered.
  ASSERT_EQ(::stat(host("/var/run/FIFO").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  // Without O_NONBLOCK this open would wait for a writer, and the test, which is to write next,
  // would hang.
  UniqueFd reader(::open(host("/var/run/FIFO").c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader);
  EXPECT_TRUE(update_fifo_file(4242));
  // Ten bytes more than a notice, so that an overlong write would show in the count read.
  std::string record(kLoginNoticeSize + 10, '\0');
  ssize_t n = ::read(reader.get(), record.data(), record.size());
  ASSERT_EQ(n, static_cast<ssize_t>(kLoginNoticeSize));
  record.resize(static_cast<size_t>(n));
  EXPECT_EQ(record.substr(0, 11), std::string("login 4242\0", 11));
  EXPECT_EQ(decode_login_notice(record), 4242);
  // Without its first byte the record is too short and out of step, and it is refused rather than
  // read as some other id.
  EXPECT_FALSE(decode_login_notice(record.substr(1)));
}

}  // namespace
}  // namespace zept
