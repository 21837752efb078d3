// cfgd's administration port handlers and the port conflict check, in a unit
// root made by mkroot (factory ports: telnet 23, web server 80, dial-out 1
// on 2001).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "access_handlers.h"
#include "cfgd_access_root.h"
#include "cli_common_api.h"
#include "port_conflict.h"
#include "process_unit_root.h"
#include "test_support.h"

namespace zept::cfgd::test {
namespace {

constexpr const char* kInetd = "/var/config/inetd.conf";
constexpr const char* kPorts = "/var/config/admin_access_ports";
constexpr const char* kErrorMark = "/var/tmp/admin_access_err";
constexpr const char* kAdminInUse = "ERROR:Port already in use for admin access (HTTP/Telnet/Dialout)";
constexpr const char* kApiInUse = "ERROR:Port already in use by Send API";

// Turns a result other than 1 into a visible word, so that a key absent from the file cannot be
// mistaken for one stored with an empty value.
std::string key_of(const char* file, const char* key) {
  std::string value;
  return cli_get_key_value(file, key, value) == 1 ? value : "<missing>";
}

using Ports = AccessRoot;

// Calls check_port_conflict directly, without a handler. The command's words tell it which setting
// is changing: port 81, held by the send API's HTTP port, is free for the web server but
// in_use_api for the API's own tcp-port.
TEST_F(Ports, ConflictCheck) {
  write_unit(kPorts, "telnet-port=23\nhttp-port=80\ndialout-port0=2001\ndialout-port1=2002\n");
  write_unit(kApiConfFile, "tcp-status=enable\ntcp-port=2040\napi-port=81\nlast-done=4000\n");
  struct Case {
    const char* command;
    // Key in kPorts whose value the command would replace. A hit on this key is unchanged, a hit
    // on another is in_use_admin: 2002 is refused for dialout-port0 because dialout-port1 holds
    // it, but is unchanged for dialout-port1 itself. The API commands pass an empty key, as their
    // ports are not kept in kPorts.
    const char* own_key;
    const char* port;
    // Ports compare as numbers, so 0023 equals the stored 23; a word that is no number is refused
    // as in_use_admin.
    PortCheck expected;
  } cases[] = {
      {"set telnet port 2323 1", "telnet-port", "2323", PortCheck::free},
      {"set telnet port 23 1", "telnet-port", "23", PortCheck::unchanged},
      {"set telnet port 0023 1", "telnet-port", "0023", PortCheck::unchanged},
      {"set telnet port 80 1", "telnet-port", "80", PortCheck::in_use_admin},
      {"set telnet-dialout port 1 2002", "dialout-port0", "2002", PortCheck::in_use_admin},
      {"set telnet-dialout port 2 2002", "dialout-port1", "2002", PortCheck::unchanged},
      {"set telnet port 2040 1", "telnet-port", "2040", PortCheck::in_use_api},
      {"set http port 2040", "http-port", "2040", PortCheck::in_use_api},
      // The web server and the HTTP send interface may share a port.
      {"set http port 81", "http-port", "81", PortCheck::free},
      {"set api api-port port 80", "", "80", PortCheck::free},
      {"set api tcp-port port 80", "", "80", PortCheck::in_use_admin},
      {"set api tcp-port port 2040", "", "2040", PortCheck::unchanged},
      {"set api tcp-port port 81", "", "81", PortCheck::in_use_api},
      // A message id is no port.
      {"set telnet port 4000 1", "telnet-port", "4000", PortCheck::free},
      {"set telnet port x 1", "telnet-port", "x", PortCheck::in_use_admin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_port_conflict(split_command_words(c.command), c.own_key, c.port, false), c.expected)
        << c.command;
  }

  // 9000 stands in neither file, so its results below depend just on which files exist and on the
  // last argument. With false a missing file counts as holding no ports; with true it is reported,
  // the admin file first.
  CommandWords words = split_command_words("set api api-port port 9000");
  EXPECT_EQ(check_port_conflict(words, "", "9000", true), PortCheck::free);
  std::filesystem::remove(host(kApiConfFile));
  EXPECT_EQ(check_port_conflict(words, "", "9000", false), PortCheck::free);
  EXPECT_EQ(check_port_conflict(words, "", "9000", true), PortCheck::api_file_missing);
  // The admin ports are compared before the missing API file is reported, so a real conflict on
  // port 80 wins over api_file_missing.
  EXPECT_EQ(check_port_conflict(split_command_words("set api tcp-port port 80"), "", "80", true),
            PortCheck::in_use_admin);
  std::filesystem::remove(host(kPorts));
  EXPECT_EQ(check_port_conflict(words, "", "9000", false), PortCheck::free);
  EXPECT_EQ(check_port_conflict(words, "", "9000", true), PortCheck::admin_file_missing);
}

TEST_F(Ports, TelnetPortMovesItsInetdLine) {
  std::string inetd = read_unit(kInetd);
  EXPECT_EQ(send("set telnet port 23 1"), "SUCCESS");  // its own port: nothing to do
  EXPECT_EQ(read_unit(kInetd), inetd);
  EXPECT_FALSE(unit_exists(kErrorMark));

  EXPECT_EQ(send("set telnet port 80 1"), kAdminInUse);
  EXPECT_TRUE(unit_exists(kErrorMark));
  EXPECT_EQ(read_unit(kInetd), inetd);
  EXPECT_EQ(key_of(kPorts, "telnet-port"), "23");

  EXPECT_EQ(send("set telnet port 2323 1"), "SUCCESS");
  EXPECT_EQ(lines_of(read_unit(kInetd))[1], "telnet,2323 stream tcp nowait root /bin/telnetd telnetd");
  EXPECT_EQ(lines_of(read_unit(kInetd))[2], lines_of(inetd)[2]);
  EXPECT_EQ(key_of(kPorts, "telnet-port"), "2323");
  // Queries count a service's lines from 0 while set commands count from 1, so this reads the line
  // that the 1 at the end of the set command chose.
  EXPECT_EQ(send("get telnet 0"), "2323");
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});
  EXPECT_EQ(read_unit(kBuildrunFile), "set telnet port 2323 1\n");
}

TEST_F(Ports, DialoutPortRestartsTheSuperServer) {
  EXPECT_EQ(send("set telnet-dialout port 1 2001"), "SUCCESS");  // dial-out 1's own port
  // tool_calls removes the log it has read, so the check after the change to 2005 sees that
  // change's calls alone.
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});

  // This unit's dial-out server, which the change must end.
  std::string telauto = zept::test::process_root() + "/bin/telauto";
  std::filesystem::create_directories(zept::test::process_root() + "/bin");
  // A copy of sleep under the server's name makes a process which the kernel lists as telauto and
  // whose program file lies inside the unit root. If nothing kills it, it ends by itself after 30
  // seconds.
  std::filesystem::copy_file("/bin/sleep", telauto, std::filesystem::copy_options::overwrite_existing);
  pid_t server = fork();
  if (server == 0) {
    execl(telauto.c_str(), "telauto", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until execl has taken effect the child still bears the test program's name, and a change sent
  // too early could miss it.
  ASSERT_TRUE(zept::test::wait_until([&] { return zept::test::read_file("/proc/" + std::to_string(server) + "/comm") == "telauto\n"; }));

  EXPECT_EQ(send("set telnet-dialout port 1 2005"), "SUCCESS");
  int status = 0;
  ASSERT_EQ(waitpid(server, &status, 0), server);
  // sleep running out would be a normal exit, so the signal proves that the change ended the
  // process. The call list below has no killall in it: the tool on PATH was not used for this.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(lines_of(read_unit(kInetd))[2],
            "telnet-dialout,2005 stream tcp nowait root /bin/telauto telauto /dev/ttyS0");
  EXPECT_EQ(key_of(kPorts, "dialout-port0"), "2005");
  EXPECT_EQ(send("get telnet-dialout 0"), "2005");
  EXPECT_EQ(tool_calls(), (std::vector<std::string>{"/sbin/inetd_conf "}));
  EXPECT_EQ(read_unit(kBuildrunFile), "set telnet-dialout port 1 2005\n");

  // No second dial-out line: nothing stored, nothing restarted.
  EXPECT_EQ(send("set telnet-dialout port 2 2006"), "ERROR");
  EXPECT_EQ(key_of(kPorts, "dialout-port1"), "<missing>");
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});
}

TEST_F(Ports, ServiceQueriesMatchTheWholeServiceName) {
  // Lines are counted per service, skipping the other service and the commented line: telnet 1 is
  // telnet,2323 at the end, not telnet,99. That last line has nothing after its port, which both
  // the query and the change must cope with.
  write_unit(kInetd,
             "# comment\ntelnet-dialout,2001 stream tcp\ntelnet,23 stream tcp\n#telnet,99 x\n"
             "telnet-dialout,2002 stream tcp\ntelnet,2323\n");
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"get telnet 0", "23"},           {"get telnet 1", "2323"},          {"get telnet 2", "ERROR"},
      {"get telnet-dialout 0", "2001"}, {"get telnet-dialout 1", "2002"}, {"get telnet x", "ERROR"},
      {"get telnet", "ERROR"},
  };
  // call goes straight to the handler, so the ERROR replies come from it and not from the grammar.
  for (const Case& c : cases) EXPECT_EQ(call(apps_modifyportnumber, c.command), c.reply) << c.command;

  ASSERT_EQ(call(apps_modifyportnumber, "set telnet-dialout port 2 2010"), "SUCCESS");
  EXPECT_EQ(read_unit(kInetd),
            "# comment\ntelnet-dialout,2001 stream tcp\ntelnet,23 stream tcp\n#telnet,99 x\n"
            "telnet-dialout,2010 stream tcp\ntelnet,2323\n");
  ASSERT_EQ(call(apps_modifyportnumber, "set telnet port 2424 2"), "SUCCESS");
  EXPECT_EQ(lines_of(read_unit(kInetd)).back(), "telnet,2424");
}

TEST_F(Ports, SetFormsAndRefusals) {
  std::string inetd = read_unit(kInetd);
  // 0 and 65536 lie just outside the range of port numbers, and line numbers start at 1. The last
  // case is a well-formed request that loses to telnet's own port 23.
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"set telnet port 2323", "ERROR: Insufficient no of arguments"},
      {"set telnet port 2323 1 2", "ERROR: Too many arguments"},
      {"set telnet port 0 1", "ERROR"},
      {"set telnet port 65536 1", "ERROR"},
      {"set telnet port -23 1", "ERROR"},
      {"set telnet port 2323 0", "ERROR"},
      {"set telnet-dialout port 0 2005", "ERROR"},
      {"del telnet port 2323 1", "ERROR"},
      {"set telnet-dialout port 1 23", kAdminInUse},
  };
  for (const Case& c : cases) EXPECT_EQ(call(apps_modifyportnumber, c.command), c.reply) << c.command;
  EXPECT_EQ(read_unit(kInetd), inetd);
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});
}

TEST_F(Ports, WebServerPortRestartsTheWebServer) {
  EXPECT_EQ(send("get http port"), "80");
  EXPECT_EQ(send("set http port 80"), "SUCCESS");
  EXPECT_TRUE(unit_exists(kErrorMark));  // the page reads it even for an unchanged port
  EXPECT_EQ(send("set http port 23"), kAdminInUse);
  // Gives the send API port 2040, so that the next refusal names the API and not the admin ports.
  cli_set_key_value(kApiConfFile, "tcp-port", "2040");
  EXPECT_EQ(send("set http port 2040"), kApiInUse);
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});

  EXPECT_EQ(send("set http port 8080"), "SUCCESS");
  EXPECT_EQ(send("get http port"), "8080");
  // The line breaks on both sides make it a whole line: a commented line or Port 80801 would not
  // match.
  EXPECT_NE(read_unit("/var/config/boa.conf").find("\nPort 8080\n"), std::string::npos);
  EXPECT_EQ(key_of(kPorts, "http-port"), "8080");
  EXPECT_EQ(key_of(kApiConfFile, "boa-status"), "reboot");
  // Started in the background.
  EXPECT_TRUE(zept::test::wait_until([] { return unit_exists(kToolLog); }));
  EXPECT_EQ(tool_calls(), std::vector<std::string>{"/sbin/boa_restart 80 8080"});
  EXPECT_EQ(read_unit(kBuildrunFile), "set http port 8080\n");
}

TEST_F(Ports, DialoutAuthorisationAndRedirect) {
  EXPECT_EQ(send("get dialout auth 1"), "");
  EXPECT_EQ(send("set dialout auth 1 enable"), "SUCCESS");
  // Number 1 is stored as auth0; the query answers checked for an enabled port and an empty text
  // otherwise.
  EXPECT_EQ(key_of("/var/config/admin_dialout_auth", "auth0"), "enable");
  EXPECT_EQ(send("get dialout auth 1"), "checked");
  EXPECT_EQ(send("get dialout auth 2"), "");
  EXPECT_EQ(call(telnet_auth_fnhandler, "set dialout auth 0 enable"), "ERROR");
  EXPECT_EQ(call(telnet_auth_fnhandler, "set dialout auth 1"), "ERROR");

  EXPECT_EQ(send("set http redirect 192.168.1.1 8080 home.html"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/run/ip-redirect"), "ip-address=192.168.1.1\nport=8080\npage=home.html\n");
  // Refused in turn: a missing page, an address that is not one, a page name with angle brackets,
  // and a get.
  for (const char* command : {"set http redirect 192.168.1.1 8080", "set http redirect x 8080 home.html",
                              "set http redirect 192.168.1.1 8080 <script>", "get http redirect a b c"}) {
    EXPECT_EQ(call(http_redirect_ip, command), "ERROR") << command;
  }
}

TEST_F(Ports, InjectedWordsRunNothing) {
  std::string inetd = read_unit(kInetd);
  std::string boa = read_unit("/var/config/boa.conf");
  for (const std::string& word : kInjections) {
    std::string bad = injected(word);
    for (const CommandWords& words : {
             CommandWords{"set", "telnet", "port", bad, "1"},
             CommandWords{"set", "telnet", "port", "2323", bad},
             CommandWords{"set", "telnet-dialout", "port", bad, "2005"},
             CommandWords{"set", "telnet-dialout", "port", "1", bad},
         }) {
      EXPECT_EQ(call(apps_modifyportnumber, words), "ERROR") << bad;
    }
    EXPECT_EQ(call(http_modifyportnumber, CommandWords{"set", "http", "port", bad}), "ERROR") << bad;
    EXPECT_EQ(call(http_redirect_ip, CommandWords{"set", "http", "redirect", "10.0.0.1", "80", bad}), "ERROR");
  }
  EXPECT_EQ(read_unit(kInetd), inetd);
  EXPECT_EQ(read_unit("/var/config/boa.conf"), boa);
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});
  // An injected touch that reached a shell would have created this file.
  EXPECT_FALSE(unit_exists(kCanary));
}

}  // namespace
}  // namespace zept::cfgd::test
