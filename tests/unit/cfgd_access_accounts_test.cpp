// cfgd's allowed networks, administrator password, web users and the other
// administration access settings, in a unit root made by mkroot (factory
// administrator password "admin", LAN 192.168.1.0/24 the first allowed
// network).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access_handlers.h"
#include "cfgd_access_root.h"
#include "fields.h"
#include "password_hash.h"

namespace zept::cfgd::test {
namespace {

constexpr const char* kNetworks = "/var/config/allowed_networks";
constexpr const char* kPassword = "/var/config/password";
// Accounts live in two files: this one holds name, password hash and level sorted by name, the
// next only the names in the order they were added.
constexpr const char* kUsers = "/var/config/user-sms";
constexpr const char* kUserOrder = "/var/config/sms-users";

using AllowedNetworks = AccessRoot;

TEST_F(AllowedNetworks, HostLinesAndCoveringNetworks) {
  struct Case {
    const char* what;
    const char* before;
    const char* command;
    const char* reply;
    const char* after;
  } cases[] = {
      {"a network drops the host lines it covers",
       "192.168.1.0 255.255.255.0\n192.168.2.5 255.255.255.255\n10.0.0.1 255.255.255.255\n192.168.2.9 255.255.255.255\n",
       "set allowed-network 192.168.2.0 255.255.255.0", "SUCCESS",
       "192.168.1.0 255.255.255.0\n10.0.0.1 255.255.255.255\n192.168.2.0 255.255.255.0\n"},
      {"a host inside a class-C network exists already", "192.168.1.0 255.255.255.0\n",
       "set allowed-network 192.168.1.7 255.255.255.255", "ERROR:Network already exists",
       "192.168.1.0 255.255.255.0\n"},
      {"the same pair exists already", "192.168.1.0 255.255.255.0\n10.1.0.0 255.255.0.0\n",
       "set allowed-network 10.1.0.0 255.255.0.0", "ERROR:Network already exists",
       "192.168.1.0 255.255.255.0\n10.1.0.0 255.255.0.0\n"},
      {"a host elsewhere is added", "192.168.1.0 255.255.255.0\n",
       "set allowed-network 10.0.0.1 255.255.255.255", "SUCCESS",
       "192.168.1.0 255.255.255.0\n10.0.0.1 255.255.255.255\n"},
      {"a host beside a network of a nearby address", "192.168.1.0 255.255.255.0\n10.0.0.10 255.255.255.255\n",
       "set allowed-network 10.0.0.1 255.255.255.255", "SUCCESS",
       "192.168.1.0 255.255.255.0\n10.0.0.10 255.255.255.255\n10.0.0.1 255.255.255.255\n"},
      {"editing to a host of another class-C network drops that network",
       "192.168.1.0 255.255.255.0\n172.16.4.0 255.255.255.0\n10.0.0.1 255.255.255.255\n",
       "edit allowed-network 10.0.0.1 255.255.255.255 172.16.4.20 255.255.255.255", "SUCCESS",
       "192.168.1.0 255.255.255.0\n172.16.4.20 255.255.255.255\n"},
      {"editing to a host of the LAN exists already", "192.168.1.0 255.255.255.0\n10.0.0.1 255.255.255.255\n",
       "edit allowed-network 10.0.0.1 255.255.255.255 192.168.1.20 255.255.255.255",
       "ERROR:Network already exists", "192.168.1.0 255.255.255.0\n10.0.0.1 255.255.255.255\n"},
      {"editing a pair that is not there adds the new one", "192.168.1.0 255.255.255.0\n",
       "edit allowed-network 10.9.9.0 255.255.255.0 10.8.0.0 255.255.0.0", "SUCCESS",
       "192.168.1.0 255.255.255.0\n10.8.0.0 255.255.0.0\n"},
      {"an edit replayed from buildrun as set", "192.168.1.0 255.255.255.0\n10.9.9.0 255.255.255.0\n",
       "set allowed-network 10.9.9.0 255.255.255.0 10.8.0.0 255.255.0.0", "SUCCESS",
       "192.168.1.0 255.255.255.0\n10.8.0.0 255.255.0.0\n"},
      {"del removes every line of the pair",
       "192.168.1.0 255.255.255.0\n10.0.0.1 255.255.255.255\n10.0.0.2 255.255.255.255\n10.0.0.1 255.255.255.255\n",
       "del allowed-network 10.0.0.1 255.255.255.255", "SUCCESS",
       "192.168.1.0 255.255.255.0\n10.0.0.2 255.255.255.255\n"},
      {"queries change nothing", "192.168.1.0 255.255.255.0\n", "get allowed-network", "SUCCESS",
       "192.168.1.0 255.255.255.0\n"},
      {"wrong word count", "192.168.1.0 255.255.255.0\n", "set allowed-network 10.0.0.1", "ERROR",
       "192.168.1.0 255.255.255.0\n"},
      {"edit with one pair", "192.168.1.0 255.255.255.0\n", "edit allowed-network 10.0.0.1 255.255.255.255",
       "ERROR", "192.168.1.0 255.255.255.0\n"},
      {"no address", "192.168.1.0 255.255.255.0\n", "set allowed-network 10.0.0 255.255.255.255", "ERROR",
       "192.168.1.0 255.255.255.0\n"},
      {"no mask", "192.168.1.0 255.255.255.0\n", "set allowed-network 10.0.0.0 255.0.255.0", "ERROR",
       "192.168.1.0 255.255.255.0\n"},
  };
  // Each case writes its own list first, so none depends on the one before. The file is compared
  // after refusals as well, because an error must leave it unchanged.
  for (const Case& c : cases) {
    write_unit(kNetworks, c.before);
    EXPECT_EQ(call(allowedNetwork_handler, c.command), c.reply) << c.what;
    EXPECT_EQ(read_unit(kNetworks), c.after) << c.what;
  }
  // No working copy may remain after successful or refused commands.
  EXPECT_FALSE(unit_exists("/var/tmp/tmp_netfile"));
}

TEST_F(AllowedNetworks, BuildrunReplayGivesTheSameList) {
  write_unit(kNetworks, "192.168.1.0 255.255.255.0\n");
  ASSERT_EQ(send("set allowed-network 10.9.9.0 255.255.255.0"), "SUCCESS");
  ASSERT_EQ(send("edit allowed-network 10.9.9.0 255.255.255.0 10.8.0.0 255.255.0.0"), "SUCCESS");
  ASSERT_EQ(send("set allowed-network 172.16.0.1 255.255.255.255"), "SUCCESS");
  std::string made = read_unit(kNetworks);
  std::vector<std::string> recorded = lines_of(read_unit(kBuildrunFile));

  // Going back to the LAN alone makes the replay do all the work: if nothing had been recorded,
  // the final comparison would fail.
  write_unit(kNetworks, "192.168.1.0 255.255.255.0\n");
  for (const std::string& line : recorded) EXPECT_EQ(send(line), "SUCCESS") << line;
  EXPECT_EQ(read_unit(kNetworks), made);
}

using Accounts = AccessRoot;

// Takes the hash out of a line of the form admin:hash: by skipping the six characters of "admin:"
// and leaving out the final colon and line feed, eight in all. A value-returning function cannot
// use ASSERT, so a malformed line is reported and the code goes on; one shorter than six
// characters then makes substr throw.
std::string stored_admin_password() {
  std::string line = read_unit(kPassword);
  EXPECT_TRUE(line.rfind("admin:", 0) == 0 && line.size() > 8 && line.substr(line.size() - 2) == ":\n")
      << line;
  return line.substr(6, line.size() - 8);
}

// Each accepted change sets the old password that the next command must give: admin, then s3cret,
// then 39 times y.
TEST_F(Accounts, AdministratorPasswordNeedsTheOldOne) {
  EXPECT_TRUE(verify_password("admin", stored_admin_password()));  // the factory password
  std::string factory = read_unit(kPassword);

  EXPECT_EQ(send("set admin password wrong s3cret"), "ERROR:Invalid Old Password");
  // The word NULL is no way around the check of the old password.
  EXPECT_EQ(send("set admin password NULL s3cret"), "ERROR:Invalid Old Password");
  // The longest accepted password has 39 characters: 40 are refused here and 39 pass below. NULL
  // as the new password, a missing word and the verb get are refused as well.
  EXPECT_EQ(call(admin_access_password_fnhandler, "set admin password admin " + std::string(40, 'x')), "ERROR");
  EXPECT_EQ(call(admin_access_password_fnhandler, "set admin password admin NULL"), "ERROR");
  EXPECT_EQ(call(admin_access_password_fnhandler, "set admin password admin"), "ERROR");
  EXPECT_EQ(call(admin_access_password_fnhandler, "get admin password admin s3cret"), "ERROR");
  // The file must match byte for byte after all these refusals, so not even a new hash of the same
  // password is written.
  EXPECT_EQ(read_unit(kPassword), factory);

  EXPECT_EQ(send("set admin password admin s3cret"), "SUCCESS");
  std::string stored = stored_admin_password();
  // Only a hash may reach the file, so the new password must not be found in it as text.
  EXPECT_EQ(read_unit(kPassword).find("s3cret"), std::string::npos);
  EXPECT_TRUE(verify_password("s3cret", stored));
  EXPECT_FALSE(verify_password("admin", stored));
  EXPECT_EQ(send("set admin password admin again"), "ERROR:Invalid Old Password");
  EXPECT_EQ(send("set admin password s3cret " + std::string(39, 'y')), "SUCCESS");
  EXPECT_TRUE(verify_password(std::string(39, 'y'), stored_admin_password()));
  // Never recorded: no password reaches buildrun.
  EXPECT_EQ(read_unit(kBuildrunFile), "");

  // Without the password file no old password is right, not even the factory one, so deleting the
  // file does not bring the factory login back.
  std::filesystem::remove(host(kPassword));
  EXPECT_EQ(send("set admin password admin x"), "ERROR:Invalid Old Password");
}

// One set command updates both files, and their orders differ: zoe comes third in the order file
// but last in the sorted one.
TEST_F(Accounts, WebUsersSortedByNameAndCountedInOrder) {
  EXPECT_EQ(send("set user mona pw-m Sender"), "SUCCESS");
  EXPECT_EQ(send("set user carl pw-c Admin"), "SUCCESS");
  EXPECT_EQ(send("set user zoe pw-z Sender"), "SUCCESS");
  EXPECT_EQ(send("set user Bob pw-b Sender"), "SUCCESS");  // upper case sorts first
  EXPECT_EQ(read_unit(kUserOrder), "mona^|^\ncarl^|^\nzoe^|^\nBob^|^\n");

  std::vector<std::string> lines = lines_of(read_unit(kUsers));
  ASSERT_EQ(lines.size(), 4u);
  // These three arrays follow the sorted order of the user file, not the order of the commands
  // above.
  const char* names[] = {"Bob", "carl", "mona", "zoe"};
  const char* passwords[] = {"pw-b", "pw-c", "pw-m", "pw-z"};
  const char* levels[] = {"Sender", "Admin", "Sender", "Sender"};
  for (size_t i = 0; i < lines.size(); ++i) {
    // A record ends in a separator too, so name, hash and level give exactly three fields and no
    // empty fourth one.
    std::vector<std::string_view> fields = split_ended_fields(lines[i]);
    ASSERT_EQ(fields.size(), 3u) << lines[i];
    EXPECT_EQ(fields[0], names[i]);
    EXPECT_TRUE(verify_password(passwords[i], fields[1])) << lines[i];
    EXPECT_EQ(fields[2], levels[i]);
    EXPECT_EQ(lines[i].find(passwords[i]), std::string::npos);
  }
  // The reply is the path of the user file, which the caller then reads itself.
  EXPECT_EQ(send("get user list"), "/var/config/user-sms");
  EXPECT_EQ(read_unit(kBuildrunFile), "");

  std::string users = read_unit(kUsers);
  std::string order = read_unit(kUserOrder);
  // The name alone decides: another password and level do not turn this into an update, and
  // neither file is touched.
  EXPECT_EQ(send("set user carl other Sender"), "ERROR:User Already Exists");
  EXPECT_EQ(read_unit(kUsers), users);
  EXPECT_EQ(read_unit(kUserOrder), order);

  // A delete has to remove the user from both files and keep the order of the others.
  EXPECT_EQ(send("del user mona"), "SUCCESS");
  EXPECT_EQ(read_unit(kUserOrder), "carl^|^\nzoe^|^\nBob^|^\n");
  EXPECT_EQ(lines_of(read_unit(kUsers)).size(), 3u);
  EXPECT_EQ(read_unit(kUsers).find("mona"), std::string::npos);
  // Deleting an unknown name succeeds, but without the order file even a user who still has a
  // record cannot be deleted.
  EXPECT_EQ(send("del user nobody"), "SUCCESS");
  std::filesystem::remove(host(kUserOrder));
  EXPECT_EQ(send("del user carl"), "ERROR");
}

// Twenty names already fill the list, and the refusal has to come before anything is written to
// the user file. This reply ends in a line feed, unlike the other errors tested here.
TEST_F(Accounts, TwentyFirstUserAndBadFieldsRefused) {
  std::string order;
  for (int i = 0; i < 20; ++i) order += "user" + std::to_string(i) + "^|^\n";
  write_unit(kUserOrder, order + "\nleft^|^\n");  // the list ends at the empty line
  EXPECT_EQ(send("set user another pw Sender"), "MAX_ALLOWED_USERS Reached\n");
  EXPECT_EQ(read_unit(kUsers), "");

  // The list is emptied so that the user limit cannot be what refuses the commands below.
  write_unit(kUserOrder, "");
  // A separator inside the name or level would split the record into extra fields. The others have
  // a missing or surplus word, a verb that users do not support, or a name starting with a dash.
  for (const char* command : {"set user a^|^b pw Sender", "set user a pw Sen^|^der", "set user a pw",
                              "set user a pw Sender x", "edit user a pw Sender", "del user",
                              "set user -a pw Sender"}) {
    EXPECT_EQ(call(cli_user_handler, command), "ERROR") << command;
  }
  // Forty characters are too many here, as for the administrator.
  EXPECT_EQ(call(cli_user_handler, "set user a " + std::string(40, 'p') + " Sender"), "ERROR");
  EXPECT_EQ(read_unit(kUsers), "");
  EXPECT_EQ(read_unit(kUserOrder), "");
}

TEST_F(Accounts, UserIdTimeoutsAndAdminNetworks) {
  // The file does not exist yet, which is an error and not an empty reply. Once it does, the "id="
  // in front and the line feed are stripped.
  EXPECT_EQ(send("get user_id"), "ERROR");
  write_unit("/var/run/user_id", "id=48151\n");
  EXPECT_EQ(send("get user_id"), "48151");

  // The two timeouts are kept in separate files, written without a line feed, so setting one
  // leaves the other alone.
  EXPECT_EQ(send("set http timeout 900"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/config/httptimeout"), "900");
  EXPECT_EQ(send("get http timeout"), "900");
  EXPECT_EQ(send("set http tmp-timeout 3600"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/config/tmp_httptimeout"), "3600");
  EXPECT_EQ(send("get http tmp-timeout"), "3600");
  EXPECT_EQ(call(http_access_timeout_fnhandler, "set http timeout soon"), "ERROR");
  EXPECT_EQ(call(http_access_timeout_fnhandler, "set http timeout"), "ERROR");
  // A value that is no number and a missing value both leave the earlier 900 in place.
  EXPECT_EQ(read_unit("/var/config/httptimeout"), "900");

  // Both verbs can be repeated: a second set adds no second line, and a second del still succeeds.
  // LAN is in the list before the first command, so WAN1 follows it.
  EXPECT_EQ(send("set admin network WAN1"), "SUCCESS");
  EXPECT_EQ(send("set admin network WAN1"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/config/admin_networks"), "LAN\nWAN1\n");
  EXPECT_EQ(send("del admin network LAN"), "SUCCESS");
  EXPECT_EQ(send("del admin network LAN"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/config/admin_networks"), "WAN1\n");
  // A slash in the name is refused, and networks can be set and deleted here but not queried by
  // name.
  EXPECT_EQ(call(admin_access_network_fnhandler, "set admin network a/b"), "ERROR");
  EXPECT_EQ(call(admin_access_network_fnhandler, "get admin network WAN1"), "ERROR");
}

}  // namespace
}  // namespace zept::cfgd::test
