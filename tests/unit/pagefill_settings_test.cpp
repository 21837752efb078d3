// The settings pages: the cellular modem settings and modem controls,
// international dialling, the push settings, the load balancer's slaves and
// the administration access and notification lists.
#include <gtest/gtest.h>

#include <string>

#include "page_context.h"
#include "process_unit_root.h"
#include "settings_pages.h"

namespace zept::pagefill {
namespace {

using test::write_unit;

// Holds each character that HTML escaping has to change (<, >, ", ' and &), plus a closing script
// tag. Used as a stored setting, it shows whether a page escapes what it reads from a file.
constexpr const char* kHostile = "<b>\"x'&</script>";
// The exact form the pages must give: the single quote becomes &#039; with its leading zero, and
// the slash stays as it is.
constexpr const char* kHostileEscaped = "&lt;b&gt;&quot;x&#039;&amp;&lt;/script&gt;";

using Generator = void (*)(const TagTokens&, PageContext&);

// Tests write configuration files with write_unit(), call render() and search or compare the page
// text. Files stay in place between render() calls within a test, so a test that needs a missing
// file clears the directory with fresh_unit_dirs() first.
class SettingsPages : public test::UnitRootTest {
 protected:
  SettingsPages() : UnitRootTest({"/var/config", "/var/run", "/var/tmp"}) {}

  // Puts two words in front of the caller's, because a generator receives the whole tag and finds
  // its own argument third: {"2"} arrives as {"webscript", "tag", "2"}. The page context is new
  // for each call, so output from an earlier call can't satisfy a later check.
  std::string render(Generator generator, TagTokens words, ModelRecord model = {}) {
    PageContext page(std::move(model), false);
    TagTokens tokens{"webscript", "tag"};
    tokens.insert(tokens.end(), words.begin(), words.end());
    generator(tokens, page);
    return page.out;
  }
};

// A plain substring search, so an expected text has to run far enough to be decisive. Ending it
// with the closing quote or ">" is what rules out a longer value or an extra attribute.
bool has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

// Sets only the WAN count and leaves the rest of the record at its defaults, so a difference from
// the default model's output comes from that count.
ModelRecord two_wan_model() {
  ModelRecord model;
  model.wan_count = 2;
  return model;
}

TEST_F(SettingsPages, CellularModemShowsTheModemsOwnSettings) {
  // The page numbers modems from 1 and the files from 0, so modem 2 reads mdm1_initstrings.
  // Strings 2 and 5 are hostile to cover both a visible and a hidden field.
  write_unit("/var/config/mdm1_initstrings",
             std::string("initstring1=AT+CMEE=1\ninitstring2=") + kHostile +
                 "\ninitstring3=\ninitstring4=AT+CMGF=1\ninitstring5=" + kHostile +
                 "\nsignal_strength_cmd=AT+CSQ\nsim_number=+4917\nstatus=enabled\n");
  // The first modem's file differs in both string and status, so a page that used the wrong index
  // would show MODEM ONE and leave the status box clear.
  write_unit("/var/config/mdm0_initstrings", "initstring1=MODEM ONE\nstatus=disable\n");
  // The keys count from 0 as well: auth1 belongs to modem 2, and its value is the opposite of
  // auth0 so that a mix-up shows.
  write_unit("/var/config/admin_dialout_auth", "auth0=disable\nauth1=enable\n");
  // Only uncommented telnet-dialout lines are counted. The plain telnet line and the commented
  // 2999 line are decoys: counting either would move modem 2 away from port 2002.
  write_unit("/var/config/inetd.conf",
             "# service,port ...\ntelnet,23 stream tcp nowait root /bin/telnetd telnetd\n"
             "telnet-dialout,2001 stream tcp nowait root /bin/telauto telauto /dev/ttyS0\n"
             "#telnet-dialout,2999 stream tcp nowait root /bin/telauto telauto /dev/ttyS9\n"
             "telnet-dialout,2002 stream tcp nowait root /bin/telauto telauto /dev/ttyS1\n");
  std::string page = render(get_cellModem, {"2"});

  EXPECT_TRUE(has(page, "Network Setup &gt;&gt; Cellular Modem"));
  EXPECT_TRUE(has(page, "name=\"mstat\" id=\"mstat\" checked>"));  // "enabled" begins "enable"
  EXPECT_TRUE(has(page, "name=\"SimInitString1\" id=\"SimInitString1\" maxlength=\"100\" value=\"AT+CMEE=1\""));
  // The value sits inside a quoted attribute, where a raw double quote would end the attribute
  // early and turn the rest into markup.
  EXPECT_TRUE(has(page, std::string("name=\"SimInitString2\" id=\"SimInitString2\" maxlength=\"100\" value=\"") +
                            kHostileEscaped + "\""));
  // Saved with the three shown, the other two strings go back unchanged.
  EXPECT_TRUE(has(page, "type=\"hidden\" name=\"initstring4\" id=\"initstring4\" value=\"AT+CMGF=1\""));
  EXPECT_TRUE(has(page, std::string("type=\"hidden\" name=\"initstring5\" id=\"initstring5\" value=\"") +
                            kHostileEscaped + "\""));
  EXPECT_TRUE(has(page, "id=\"SimInitString4\" maxlength=\"100\" value=\"AT+CSQ\""));
  EXPECT_TRUE(has(page, "id=\"SimInitString5\" maxlength=\"50\" value=\"+4917\""));
  EXPECT_FALSE(has(page, "MODEM ONE"));
  // Searches the whole page, so the hostile string must not appear raw in any field, including
  // ones not checked above.
  EXPECT_FALSE(has(page, "</script>"));
  // The buttons must carry the modem number as the page counts it, 2, and not the 1 used in the
  // file names.
  for (const char* call : {"setModemStatus(2)", "setModemInitStrings(2)", "setSignalStrengthCmd(2)",
                           "setSimno(2,2)", "saveform(2)"}) {
    EXPECT_TRUE(has(page, std::string("onclick=\"") + call + "\"")) << call;
  }
  // The enable and disable choices are a pair. The first must end in "checked>" and the second
  // must close straight after its onclick, which proves that exactly one is selected.
  EXPECT_TRUE(has(page, "id=\"telnetdial1\" value=\"enable\" onclick=\"activate('checked')\" checked>"));
  EXPECT_TRUE(has(page, "id=\"telnetdial2\" value=\"disable\" onclick=\"activate('')\">"));
  // The second live dial-out line; the commented one does not count.
  EXPECT_TRUE(has(page, "name=\"telnetport\" id=\"telnetport\" maxlength=\"5\" value=\"2002\""));
}

TEST_F(SettingsPages, CellularModemWithoutFilesShowsEmptyFields) {
  // With no inetd.conf the port falls back to this file, whose key counts from 0: modem 1 takes
  // dialout-port0.
  write_unit("/var/config/admin_access_ports", "dialout-port0=2001\n");
  std::string page = render(get_cellModem, {"1"});
  EXPECT_TRUE(has(page, "name=\"mstat\" id=\"mstat\">"));
  EXPECT_TRUE(has(page, "id=\"SimInitString1\" maxlength=\"100\" value=\"\""));
  // The leading space matters: the onclick text activate('checked') contains the word too, but
  // after a quote. With no files, neither the status box nor a dial-out choice is selected.
  EXPECT_FALSE(has(page, " checked"));
  // No inetd line: the port the access settings keep.
  EXPECT_TRUE(has(page, "id=\"telnetport\" maxlength=\"5\" value=\"2001\""));
}

TEST_F(SettingsPages, ModemPagesRefuseModemNumbersOutsideOneToEight) {
  // Modem 1 has a real file here, so an empty page for "1x" comes from refusing the number and not
  // from finding nothing to show.
  write_unit("/var/config/mdm0_initstrings", "initstring1=x\n");
  // 0 and 9 are the nearest values outside the range. "1x" would pass as 1 under a parser that
  // stops at the first non-digit, and "../../x" must not reach a file name.
  for (const char* modem : {"0", "9", "-1", "1x", "", "../../x"}) {
    EXPECT_EQ(render(get_cellModem, {modem}), "") << modem;
    EXPECT_EQ(render(get_adminModem, {modem}), "") << modem;
  }
}

TEST_F(SettingsPages, AdminModemControls) {
  // No file is written first, as the controls depend on the modem number alone.
  std::string page = render(get_adminModem, {"3"});
  EXPECT_TRUE(has(page, "Reset Modem"));
  EXPECT_TRUE(has(page, "<input type=\"hidden\" name=\"modem\" id=\"modem\" value=\"3\">"));
  EXPECT_TRUE(has(page, "onclick=\"resetModem(3)\""));
  EXPECT_TRUE(has(page, "Cancel Jobs"));
  // The match is exact, so the space in "cancelJobs(3, 1)" is part of the expected page text while
  // the other three calls have none.
  for (const char* call : {"cancelJobs(3,0)", "cancelJobs(3, 1)", "cancelJobs(3,2)", "cancelJobs(3,3)"}) {
    EXPECT_TRUE(has(page, std::string("value=\"Cancel\" onclick=\"") + call + "\"")) << call;
  }
}

TEST_F(SettingsPages, InternationalDialing) {
  // The setting must be exactly "enable": "enabled" leaves the box clear, unlike the modem status,
  // where a longer word counts. The order of the two keys doesn't matter. Digits that aren't a
  // number show as empty, but 0 is a real value and shows as "0".
  struct Case {
    const char* file;  // nullptr: no file
    bool checked;
    const char* digits;
  } cases[] = {
      {"int-dialing=enable\nmax-digits=12\n", true, "12"},
      {"int-dialing=disable\nmax-digits=0\n", false, "0"},
      {"max-digits=7\nint-dialing=enable\n", true, "7"},
      {"int-dialing=enabled\nmax-digits=x\n", false, ""},
      {"", false, ""},
      {nullptr, false, ""},
  };
  for (const Case& c : cases) {
    // A null entry skips the write, which separates a missing file from the empty one in the row
    // before. Both must give a clear box and an empty field.
    if (c.file) write_unit("/var/config/international_dialing", c.file);
    std::string page = render(international_dialing, {});
    // One string covers both outcomes: ending in ">" directly after the onclick proves the box is
    // clear, so no separate negative check is needed.
    std::string box = std::string("name=\"intldial\" id=\"intldial\" onclick=\"enablefld()\"") +
                      (c.checked ? " checked>" : ">");
    EXPECT_TRUE(has(page, "Disable International Number")) << page;
    EXPECT_TRUE(has(page, box)) << (c.file ? c.file : "(none)") << page;
    EXPECT_TRUE(has(page, std::string("name=\"maxdigits\" id=\"maxdigits\" maxlength=\"4\" value=\"") + c.digits +
                              "\""))
        << page;
    // Clears the file after each row. Without this the last row, which writes none, would read
    // what the row before left behind.
    test::fresh_unit_dirs({"/var/config"});
  }
}

TEST_F(SettingsPages, PushSettingsWhileOffShowOnlyTheSwitch) {
  // Protocol 0 selects TCP and 1 selects HTTP, as the next test shows.
  write_unit("/var/config/http_server_conf", "status=disable\nprotocol=0\ntimeout=60\n");
  // The server details exist on purpose, so their absence from the page shows that the switch
  // hides them and not that there was nothing to read.
  write_unit("/var/config/http_server_conf_1", "hostname=push.example\n");
  std::string page = render(display_recvapi_state, {});
  EXPECT_TRUE(has(page, "Non Polling Receive API Configuration"));
  EXPECT_TRUE(has(page, "name=\"serverStat\" id=\"serverStat\" onclick=\"recvserverstatus()\">"));
  EXPECT_TRUE(has(page, "id=\"serverhttp\" value=\"HTTP\"> HTTP"));
  EXPECT_TRUE(has(page, "id=\"servertcp\" value=\"TCP\" checked> TCP"));
  EXPECT_TRUE(has(page, "onclick=\"setrecvHttpStatus()\""));
  EXPECT_FALSE(has(page, "httpServer"));
  EXPECT_FALSE(has(page, "push.example"));
}

TEST_F(SettingsPages, PushSettingsWhileOnNeverShowThePassword) {
  // The interval is set below the minimum so that the page has to raise it from 10 to 30.
  write_unit("/var/config/http_server_conf", "status=enable\nprotocol=1\ntimeout=10\n");
  // Leaves out max_msgs to reach its default, and sets the two flags to opposite values,
  // send-enc=1 and send_msgindex=0, so that swapping them would fail. The keys mix hyphens and
  // underscores and must be matched as written.
  write_unit("/var/config/http_server_conf_1",
             std::string("hostname=push.example\nport=8080\ndefault-page=/in.cgi\nsend-enc=1\nsend_msgindex=0\n"
                         "authentication=1\nusername=") +
                 kHostile + "\npassword=TopSecret\n");
  std::string page = render(display_recvapi_state, {});
  EXPECT_TRUE(has(page, "id=\"serverStat\" onclick=\"recvserverstatus()\" checked>"));
  EXPECT_TRUE(has(page, "id=\"serverhttp\" value=\"HTTP\" checked> HTTP"));
  EXPECT_TRUE(has(page, "id=\"httpServer\" maxlength=\"100\" value=\"push.example\""));
  EXPECT_TRUE(has(page, "id=\"Port\" maxlength=\"5\" value=\"8080\""));
  EXPECT_TRUE(has(page, "id=\"defltPage\" maxlength=\"100\" value=\"/in.cgi\""));
  EXPECT_TRUE(has(page, "id=\"sendEncFlag\" checked>"));
  EXPECT_TRUE(has(page, "id=\"serverAuth\" onclick=\"recvstatusChanged()\" checked>"));
  EXPECT_TRUE(has(page, std::string("id=\"httpUsername\" maxlength=\"50\" value=\"") + kHostileEscaped + "\""));
  // The password box is still present, with an empty value, so a new password can be typed without
  // the stored one being sent to the browser.
  EXPECT_TRUE(has(page, "type=\"password\" name=\"httpPassword\" id=\"httpPassword\" maxlength=\"50\" value=\"\""));
  // Covers the whole page, so the password may not turn up in a hidden field or a script either.
  EXPECT_FALSE(has(page, "TopSecret"));
  // A retry interval below 30 seconds is shown as 30; no max_msgs means 1.
  EXPECT_TRUE(has(page, "id=\"httpTimeout\" maxlength=\"5\" value=\"30\"> seconds"));
  EXPECT_TRUE(has(page, "id=\"maxMsgs\" maxlength=\"5\" value=\"1\""));
  // Closing straight after the id means the box is clear, as send_msgindex=0 asks.
  EXPECT_TRUE(has(page, "id=\"sendMsgIndex\">"));
  for (const char* call : {"setrecvHttpServer()", "setrecvHttpServerDPage()", "setrecvHttpAuth()",
                           "setrecvHttptime()"}) {
    EXPECT_TRUE(has(page, std::string("onclick=\"") + call + "\"")) << call;
  }
}

TEST_F(SettingsPages, PushRetryIntervalAndMessageCount) {
  // 10 is raised to 30, 30 is kept as the boundary and 45 passes unchanged. A value that isn't a
  // number and a missing line both end at 30 as well.
  struct Case {
    const char* timeout_line;
    const char* shown;
  } cases[] = {{"timeout=10\n", "30"}, {"timeout=30\n", "30"}, {"timeout=45\n", "45"},
               {"timeout=junk\n", "30"}, {"", "30"}};
  for (const Case& c : cases) {
    // Each pass rewrites both files completely, so nothing has to be cleared between rows.
    write_unit("/var/config/http_server_conf", std::string("status=enable\n") + c.timeout_line);
    write_unit("/var/config/http_server_conf_1", "max_msgs=25\n");
    std::string page = render(display_recvapi_state, {});
    EXPECT_TRUE(has(page, std::string("id=\"httpTimeout\" maxlength=\"5\" value=\"") + c.shown + "\"")) << c.shown;
    EXPECT_TRUE(has(page, "id=\"maxMsgs\" maxlength=\"5\" value=\"25\""));
  }
}

TEST_F(SettingsPages, SlaveConfigurationWithoutItsLine) {
  // Only slave 1 has a line. Its values differ from the defaults, so a form for slave 3 that
  // borrowed them would show u1 or port 2041.
  write_unit("/var/config/lb_conf", "master enable\nslave1 enable u1 p1 10.0.0.1 2041\n");
  std::string page = render(lb_slave_config, {"3"});
  EXPECT_TRUE(has(page, "Slave Configuration"));
  // The chosen slave's tab has the class "test" and the other three have "tab", so the loop below
  // also proves that just one is marked.
  EXPECT_TRUE(has(page, "<span id=\"anch3\" class=\"test\"><a href=\"javascript:changeColor1(3);\">Slave3</a>"));
  for (const char* other : {"anch1", "anch2", "anch4"}) {
    EXPECT_TRUE(has(page, std::string("<span id=\"") + other + "\" class=\"tab\">")) << other;
  }
  EXPECT_TRUE(has(page, "name=\"status\" id=\"status\">"));
  EXPECT_TRUE(has(page, "id=\"username\" maxlength=\"50\" value=\"\""));
  EXPECT_TRUE(has(page, "id=\"ipaddress\" maxlength=\"15\" value=\"\""));
  // 2040 is the default port. The other fields have no default and stay empty.
  EXPECT_TRUE(has(page, "id=\"port\" maxlength=\"15\" value=\"2040\""));
  EXPECT_TRUE(has(page, "onclick=\"saveform(3)\""));
  EXPECT_FALSE(has(page, "u1"));
}

TEST_F(SettingsPages, SlaveConfigurationNeverShowsThePassword) {
  // A line holds the slave's name, state, user name, password, address and port, separated by
  // spaces. The form picks the line by name, not by position in the file.
  write_unit("/var/config/lb_conf",
             "master enable\nslave1 enable u1 p1 10.0.0.1 2041\nslave2 enable ops S3cretPass 10.0.0.2 2042\n");
  std::string page = render(lb_slave_config, {"2"});
  EXPECT_TRUE(has(page, "name=\"status\" id=\"status\" checked>"));
  EXPECT_TRUE(has(page, "id=\"username\" maxlength=\"50\" value=\"ops\""));
  EXPECT_TRUE(has(page, "type=\"password\" name=\"password\" id=\"password\" maxlength=\"50\" value=\"\""));
  EXPECT_TRUE(has(page, "id=\"ipaddress\" maxlength=\"15\" value=\"10.0.0.2\""));
  EXPECT_TRUE(has(page, "id=\"port\" maxlength=\"15\" value=\"2042\""));
  EXPECT_FALSE(has(page, "S3cretPass"));
  // The address from slave 1's line must not leak into slave 2's form.
  EXPECT_FALSE(has(page, "10.0.0.1"));

  // A missing file: the same empty form; a slave number out of range: nothing.
  test::fresh_unit_dirs({"/var/config"});
  // 4 is the highest slave number and still gives a form without a file, while 5 gives an empty
  // page.
  EXPECT_TRUE(has(render(lb_slave_config, {"4"}), "id=\"port\" maxlength=\"15\" value=\"2040\""));
  for (const char* slave : {"0", "5", "x", ""}) EXPECT_EQ(render(lb_slave_config, {slave}), "") << slave;
}

TEST_F(SettingsPages, ExistingAddresses) {
  // Only eth0's address belongs in the list, at index 0. The eth1 line is there to be ignored.
  write_unit("/var/config/interface", "eth0 192.168.1.1 255.255.255.0\neth1 10.10.10.1 255.255.255.0\n");
  // Slaves 2 and 4 are left out, slave 3 is disabled, and its address contains double quotes that
  // would end a script string.
  write_unit("/var/config/lb_conf",
             "master enable\nslave1 enable a b 10.0.0.1 2040\nslave3 disable a b 10.0.0.3\"+alert(1)+\" 2040\n");
  // Index n is slave n, so a missing slave leaves an empty string in its place and the later ones
  // don't shift. A disabled slave is still listed. The values stand in script, so quotes become
  // \x22 and not an HTML entity. The space after the first "=" is part of the exact text.
  EXPECT_EQ(render(existing_ips, {}),
            "existing_ips[0]= \"192.168.1.1\";\n"
            "existing_ips[1]=\"10.0.0.1\";\n"
            "existing_ips[2]=\"\";\n"
            "existing_ips[3]=\"10.0.0.3\\x22+alert(1)+\\x22\";\n"
            "existing_ips[4]=\"\";\n");
  test::fresh_unit_dirs({"/var/config"});
  EXPECT_EQ(render(existing_ips, {}),
            "existing_ips[0]= \"\";\nexisting_ips[1]=\"\";\nexisting_ips[2]=\"\";\nexisting_ips[3]=\"\";\n"
            "existing_ips[4]=\"\";\n");
}

TEST_F(SettingsPages, NotificationEventsByModel) {
  // A value of 1 puts an event in the "send" list and 0 in the "dont_send" list. Wan_Link_Down is
  // 1 here but needs a model with two WAN ports to be listed.
  write_unit("/var/config/email_notify",
             "Log_File_Full=1\nInvalid_Telnet_Login=0\nInvalid_Web_Login=1\nWan_Link_Down=1\n");
  EXPECT_EQ(render(admin_email_notify, {"send"}),
            "<option value=\"Log_File_Full\">Log File Full\n<option value=\"Invalid_Web_Login\">Invalid Web Login\n");
  EXPECT_EQ(render(admin_email_notify, {"send"}, two_wan_model()),
            "<option value=\"Log_File_Full\">Log File Full\n<option value=\"Invalid_Web_Login\">Invalid Web Login\n"
            "<option value=\"Wan_Link_Down\">Wan Link Down\n");
  EXPECT_EQ(render(admin_email_notify, {"dont_send"}),
            "<option value=\"Invalid_Telnet_Login\">Invalid Telnet Login\n");
  // Now the file names a single event. The other events must not appear under "dont_send", since
  // one that is absent from the file is not treated as 0.
  write_unit("/var/config/email_notify", "Wan_Link_Down=0\n");
  EXPECT_EQ(render(admin_email_notify, {"dont_send"}), "");
  EXPECT_EQ(render(admin_email_notify, {"dont_send"}, two_wan_model()),
            "<option value=\"Wan_Link_Down\">Wan Link Down\n");
  // A list word other than the two known ones gives nothing, even on a model where the event would
  // be listed.
  EXPECT_EQ(render(admin_email_notify, {"other"}, two_wan_model()), "");
}

TEST_F(SettingsPages, NotificationRecipients) {
  // The comment line and the blank line must not become recipients.
  write_unit("/var/config/admin_emailid", std::string("ops@example.com\n# old\n\n") + kHostile + "\n");
  // Each recipient is written twice, as the option's value and as its text, and both places have
  // to be escaped.
  EXPECT_EQ(render(admin_emailid, {}), std::string("<option value=\"ops@example.com\">ops@example.com\n<option value=\"") +
                                           kHostileEscaped + "\">" + kHostileEscaped + "\n");
  test::fresh_unit_dirs({"/var/config"});
  EXPECT_EQ(render(admin_emailid, {}), "");
}

TEST_F(SettingsPages, AllowedNetworkRows) {
  // The blank line must be skipped without using up a row number, so the last entry becomes row 3.
  // That entry also checks that both columns are escaped.
  write_unit("/var/config/allowed_networks",
             "192.168.1.0 255.255.255.0\n10.1.2.3 255.255.255.255\n\n<x> \"m\"\n");
  std::string page = render(allowednetworks, {});
  // Cell ids are "td", the row number and the column: row 2 has td20 to td22, and its links pass
  // the shared prefix 'td2' to the scripts. The background alternates from row to row. The first
  // row here is marked Static and has no Edit or Delete link.
  EXPECT_EQ(page,
            "<tr bgcolor=\"#EEEEEE\">\n"
            "<td id='td10' class=\"normal\"> 1</td>\n"
            "<td id='td11' class=\"normal\"> 192.168.1.0</td>\n"
            "<td id='td12' class=\"normal\"> 255.255.255.0</td>\n"
            "<td class=\"normal\" colspan=\"2\">Static</td>\n"
            "</tr>\n"
            "<tr bgcolor=\"#FFFFFF\">\n"
            "<td id='td20' class=\"normal\"> 2</td>\n"
            "<td id='td21' class=\"normal\"> 10.1.2.3</td>\n"
            "<td id='td22' class=\"normal\"> 255.255.255.255</td>\n"
            "<td class=\"normal\"><a href=\"javascript:callShowEdit('td2');\">Edit</a></td>\n"
            "<td class=\"normal\"><a href=\"javascript:frameDelete('td2');\">Delete</a></td>\n"
            "</tr>\n"
            "<tr bgcolor=\"#EEEEEE\">\n"
            "<td id='td30' class=\"normal\"> 3</td>\n"
            "<td id='td31' class=\"normal\"> &lt;x&gt;</td>\n"
            "<td id='td32' class=\"normal\"> &quot;m&quot;</td>\n"
            "<td class=\"normal\"><a href=\"javascript:callShowEdit('td3');\">Edit</a></td>\n"
            "<td class=\"normal\"><a href=\"javascript:frameDelete('td3');\">Delete</a></td>\n"
            "</tr>\n");
  test::fresh_unit_dirs({"/var/config"});
  EXPECT_EQ(render(allowednetworks, {}), "");
}

}  // namespace
}  // namespace zept::pagefill
