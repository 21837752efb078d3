// The SMS settings pages as the administrator uses them: modem, international
// dialing, send interface, push delivery and load balancer. Settings changed
// through the pages land in cfgd's files and the running configuration;
// values the page or the unit refuses come back with what was typed; stored
// markup shows as text. Run by tests/browser/run inside a sandboxed unit.
// Settings other test files rely on are put back at the end of each test.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser, watchedPage, logIn, at, screenshots, readUnitFile, eventually } from "./support.mjs";

useBrowser();

// One log-in for the file (a second one would push the first session out
// with an alert, as this one may a session an earlier file left).
let id;
async function logInOnce() {
  if (id !== undefined) return;
  const { page } = await watchedPage(["admin from"]);
  id = await logIn(page);
  await page.context().close();
}

const hostile = "<script>x</script>\"'&amp;";

function keyOf(file, key) {
  const line = readUnitFile(file).split("\n").find((l) => l.startsWith(key + "="));
  return line === undefined ? undefined : line.slice(key.length + 1);
}

function buildrunHas(line) {
  return readUnitFile("var/config/buildrun").split("\n").includes(line);
}

// Clicks a Save that posts through the form handler and waits for the page
// the handler sends the browser on to.
async function save(page, selector, landing) {
  await Promise.all([page.waitForURL(/\/cgi-bin\/formgate$/), page.click(selector)]);
  await page.waitForURL(landing);
}

// A value set by script, as a paste or an old browser would, past the
// field's own length limit.
async function forceValue(page, selector, value) {
  await page.locator(selector).evaluate((field, text) => { field.value = text; }, value);
}

const pages = [
  ["netCellmodem.html", "&1", "Modem"],
  ["smsIntlmsg.html", "&1", "International Dialing"],
  ["smsPortConfig.html", "", "Send Interface"],
  ["smsRecvapi.html", "", "Push Delivery"],
  ["lbdetails.html", "&1", "Load Balancer"],
  ["lbdetails.html", "", "Load Balancer"],
];

test("every settings page opens for the administrator", async () => {
  const { page, problems } = await watchedPage();
  await logInOnce();
  for (const [file, args, heading] of pages) {
    await page.goto(at(id, file, args));
    assert.equal(new URL(page.url()).pathname, "/" + file);
    assert.equal(await page.locator("h1").textContent(), heading);
    assert.equal(await page.locator("#subNav a.active").textContent(), heading);
    await screenshots(page, "settings-" + file.replace(".html", "") + (args === "" ? "" : "-" + args.slice(1)));
  }
  // What the unit answered is in the fields.
  await page.goto(at(id, "smsPortConfig.html"));
  assert.equal(await page.inputValue("#apiPort"), "81");
  assert.equal(await page.inputValue("#tcpPort"), "2040");
  assert.equal(await page.isChecked("#tcpStatus"), true);
  assert.equal(await page.isChecked("#unicodeStatus"), false);
  await page.goto(at(id, "lbdetails.html", "&2"));
  await eventually(async () => !(await page.isDisabled("#masterStatus")), "the master switch");
  assert.equal(await page.isChecked("#masterStatus"), false);
  assert.equal(await page.inputValue("#port"), "2040");
  // The page after a send interface save leads back to the settings.
  await page.goto(at(id, "apiconf_Loading.html"));
  await page.waitForURL(/\/smsPortConfig\.html\?[0-9]+$/);
  assert.deepEqual(problems, []);
  await page.context().close();

  // An SMS user is sent to the access error page.
  const sender = await watchedPage();
  const senderId = await logIn(sender.page, "sue", "sue-secret");
  for (const [file, args] of pages) {
    await sender.page.goto(at(senderId, file, args));
    await sender.page.waitForURL(/\/accessError\.html/);
  }
  assert.deepEqual(sender.problems, []);
  await sender.page.context().close();
});

test("modem settings reach cfgd's files and the running configuration", async () => {
  const { page, problems, dialogs } = await watchedPage(["The init string 2 may not contain blanks",
    "The SIM number may have at most 50", "Enter the signal strength command", "The TCP connection port must be"]);
  await logInOnce();
  const modemPage = /\/netCellmodem\.html\?[0-9]+&1$/;
  const before = readUnitFile("var/config/mdm0_initstrings");
  const initstring = (n) => keyOf("var/config/mdm0_initstrings", "initstring" + n);
  await page.goto(at(id, "netCellmodem.html", "&1"));
  assert.deepEqual(await page.locator("#modemSelect option").allTextContents(), ["Modem 1"]);

  // Refused in the page: a blank in an init string, a SIM number past its
  // length, no signal strength command. Nothing is posted, the text stays.
  await page.fill("#SimInitString2", "AT X");
  await page.click("input[onclick='setModemInitStrings(1)']");
  await forceValue(page, "#SimInitString5", "1".repeat(51));
  await page.click("input[onclick='setSimno(1,1)']");
  await page.fill("#SimInitString4", "");
  await page.click("input[onclick='setSignalStrengthCmd(1)']");
  assert.equal(dialogs.length, 3);
  assert.equal(await page.inputValue("#SimInitString2"), "AT X");
  assert.equal(await page.inputValue("#SimInitString5"), "1".repeat(51));
  assert.equal(new URL(page.url()).pathname, "/netCellmodem.html");
  assert.equal(readUnitFile("var/config/mdm0_initstrings"), before);

  // Saved: two init strings (the one left empty stays empty), then a SIM
  // number holding markup.
  await page.fill("#SimInitString1", "AT+CMEE=1");
  await page.fill("#SimInitString2", "AT+CNMI=2,1");
  await page.fill("#SimInitString3", "");
  await save(page, "input[onclick='setModemInitStrings(1)']", modemPage);
  assert.equal(initstring(1), "AT+CMEE=1");
  assert.equal(initstring(2), "AT+CNMI=2,1");
  assert.equal(initstring(3), "");
  assert.ok(buildrunHas("set modem initstrings 1 AT+CMEE=1 AT+CNMI=2,1 NULL NULL NULL"));
  await page.fill("#SimInitString5", hostile);
  await save(page, "input[onclick='setSimno(1,1)']", modemPage);
  assert.equal(keyOf("var/config/mdm0_initstrings", "sim_number"), hostile);
  assert.ok(buildrunHas("set modem sim_number 1 " + hostile));
  // Shown again as the text it is.
  assert.equal(await page.inputValue("#SimInitString5"), hostile);
  assert.equal(await page.inputValue("#SimInitString1"), "AT+CMEE=1");
  assert.equal(await page.locator(".unsaved").count(), 0);
  await screenshots(page, "settings-modem-saved");

  // The dial-out line: its port counts only while it is allowed.
  await page.check("#telnetdial1");
  assert.equal(await page.isDisabled("#telnetport"), false);
  await page.fill("#telnetport", "70000");
  await page.click("input[onclick='saveform(1)']");
  assert.equal(dialogs.length, 4);
  await page.fill("#telnetport", "2005");
  await save(page, "input[onclick='saveform(1)']", modemPage);
  assert.equal(keyOf("var/config/admin_dialout_auth", "auth0"), "enable");
  assert.equal(keyOf("var/config/admin_access_ports", "dialout-port0"), "2005");
  assert.equal(await page.inputValue("#telnetport"), "2005");
  await page.fill("#telnetport", "2001");
  await save(page, "input[onclick='saveform(1)']", modemPage);
  await page.check("#telnetdial2");
  assert.equal(await page.isDisabled("#telnetport"), true);
  await save(page, "input[onclick='saveform(1)']", modemPage);
  assert.equal(keyOf("var/config/admin_dialout_auth", "auth0"), "disable");
  assert.equal(keyOf("var/config/admin_access_ports", "dialout-port0"), "2001");

  // The modem starts with its old strings again when it next restarts.
  await page.fill("#SimInitString1", "");
  await page.fill("#SimInitString2", "");
  await save(page, "input[onclick='setModemInitStrings(1)']", modemPage);
  await page.fill("#SimInitString5", "");
  await save(page, "input[onclick='setSimno(1,1)']", modemPage);
  assert.equal(initstring(1), "");
  assert.equal(keyOf("var/config/mdm0_initstrings", "sim_number"), "");
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("international dialing keeps its digit limit", async () => {
  const { page, problems, dialogs } = await watchedPage(["The maximum number of digits must be"]);
  await logInOnce();
  const landing = /\/smsIntlmsg\.html\?[0-9]+&1$/;
  await page.goto(at(id, "smsIntlmsg.html", "&1"));
  await page.check("#intldial");
  for (const bad of ["12x", "12345"]) {
    await forceValue(page, "#maxdigits", bad);
    await page.click("#saveButton");
    assert.equal(await page.inputValue("#maxdigits"), bad);
  }
  assert.equal(dialogs.length, 2);
  await page.fill("#maxdigits", "16");
  await save(page, "#saveButton", landing);
  assert.equal(keyOf("var/config/international_dialing", "max-digits"), "16");
  assert.equal(keyOf("var/config/international_dialing", "int-dialing"), "enable");
  assert.equal(await page.inputValue("#maxdigits"), "16");
  // Unticked, the limit field is off; back to no limit.
  await page.uncheck("#intldial");
  assert.equal(await page.isDisabled("#maxdigits"), true);
  await page.check("#intldial");
  await page.fill("#maxdigits", "0");
  await save(page, "#saveButton", landing);
  assert.equal(keyOf("var/config/international_dialing", "max-digits"), "0");
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("the send interface: a port the unit refuses comes back as typed", async () => {
  const { page, problems, dialogs } = await watchedPage(["The TCP send interface port must be",
    "Port already in use for admin access"]);
  await logInOnce();
  await page.goto(at(id, "smsPortConfig.html"));

  // Refused in the page.
  await page.fill("#tcpPort", "70000");
  await page.click("#saveButton");
  assert.equal(await page.inputValue("#tcpPort"), "70000");
  assert.equal(dialogs.length, 1);

  // Refused by the unit: the telnet port. The alert names the reason, the
  // page shows the typed port marked, and nothing changed.
  await page.fill("#tcpPort", "2040");
  await page.fill("#apiPort", "23");
  await save(page, "#saveButton", /\/smsPortConfig\.html\?[0-9]+$/);
  assert.match(dialogs[1], /^Port already in use for admin access/);
  assert.equal(keyOf("var/config/api.conf", "api-port"), "81");
  assert.equal(await page.inputValue("#apiPort"), "23");
  assert.equal(await page.locator("#apiPort.unsaved").count(), 1);
  assert.match(await page.locator("#settingsNotice").textContent(), /^Not saved/);
  await screenshots(page, "settings-port-refused");

  // Taken: the saving page, then the settings with the new port; put back.
  for (const port of ["2041", "2040"]) {
    await page.goto(at(id, "smsPortConfig.html"));
    await page.fill("#tcpPort", port);
    await save(page, "#saveButton", /\/apiconf_Loading\.html\?[0-9]+$/);
    await page.waitForURL(/\/smsPortConfig\.html\?[0-9]+$/);
    assert.equal(keyOf("var/config/api.conf", "tcp-port"), port);
    assert.equal(await page.inputValue("#tcpPort"), port);
    assert.equal(await page.locator(".unsaved").count(), 0);
  }
  assert.ok(buildrunHas("set api tcp-port port 2040"));
  assert.equal(dialogs.length, 2);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("push delivery settings reach cfgd's files and the running configuration", async () => {
  const { page, problems, dialogs } = await watchedPage(["The port must be a number", "The server may have at most", "The server must be a host name",
    "Enter the password"]);
  await logInOnce();
  const landing = /\/smsRecvapi\.html\?[0-9]+$/;
  const server = "push.example.net";
  const defaultPage = "/in" + hostile;
  await page.goto(at(id, "smsRecvapi.html"));
  assert.equal(await page.locator("#httpServer").count(), 0);
  await page.check("#serverStat");
  await save(page, "input[onclick='setrecvHttpStatus()']", landing);
  assert.equal(keyOf("var/config/http_server_conf", "status"), "enable");

  try {
    // Refused in the page: a port past 65535, a server name past its
    // length, markup in a server name.
    await page.fill("#httpServer", "push.example");
    await page.fill("#Port", "70000");
    await page.click("input[onclick='setrecvHttpServer()']");
    await page.fill("#Port", "8080");
    for (const bad of ["h".repeat(101), "push" + hostile]) {
      await forceValue(page, "#httpServer", bad);
      await page.click("input[onclick='setrecvHttpServer()']");
      assert.equal(await page.inputValue("#httpServer"), bad);
    }
    assert.equal(dialogs.length, 3);

    await page.fill("#httpServer", server);
    await save(page, "input[onclick='setrecvHttpServer()']", landing);
    assert.equal(keyOf("var/config/http_server_conf_1", "hostname"), server);
    assert.equal(keyOf("var/config/http_server_conf_1", "port"), "8080");
    assert.ok(buildrunHas("set push hostname " + server));
    assert.ok(buildrunHas("set push port 8080"));
    assert.equal(await page.inputValue("#httpServer"), server);

    // Markup in the default page is kept and shown as the text it is.
    await page.fill("#defltPage", defaultPage);
    await save(page, "input[onclick='setrecvHttpServerDPage()']", landing);
    assert.equal(keyOf("var/config/http_server_conf_1", "default-page"), defaultPage);
    assert.ok(buildrunHas("set push info default-page " + defaultPage));
    assert.equal(await page.inputValue("#defltPage"), defaultPage);

    await page.fill("#httpTimeout", "45");
    await page.fill("#maxMsgs", "20");
    await save(page, "input[onclick='setrecvHttptime()']", landing);
    assert.equal(keyOf("var/config/http_server_conf", "timeout"), "45");
    assert.equal(keyOf("var/config/http_server_conf_1", "max_msgs"), "20");
    assert.equal(await page.inputValue("#httpTimeout"), "45");

    // A login: the password is stored, never shown; saved again with the
    // field empty, the stored one stays.
    await page.check("#serverAuth");
    await page.fill("#httpUsername", "gateway");
    await page.fill("#httpPassword", "push-secret");
    await save(page, "input[onclick='setrecvHttpAuth()']", landing);
    assert.equal(keyOf("var/config/http_server_conf_1", "password"), "push-secret");
    assert.equal(await page.inputValue("#httpPassword"), "");
    assert.ok(!(await page.content()).includes("push-secret"));
    await page.click("input[onclick='setrecvHttpAuth()']");
    assert.match(await page.locator("#settingsNotice").textContent(), /stored password is kept/);
    // A new user name needs its password.
    await page.fill("#httpUsername", "other");
    await page.click("input[onclick='setrecvHttpAuth()']");
    assert.equal(dialogs.length, 4);
    assert.equal(keyOf("var/config/http_server_conf_1", "password"), "push-secret");
    await screenshots(page, "settings-push");
  } finally {
    // Other test files expect received messages to stay in the inbox.
    await page.goto(at(id, "smsRecvapi.html"));
    await page.uncheck("#serverStat");
    await save(page, "input[onclick='setrecvHttpStatus()']", landing);
  }
  assert.equal(keyOf("var/config/http_server_conf", "status"), "disable");
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("a load balancer slave keeps its password and shows markup as text", async () => {
  const { page, problems, dialogs } = await watchedPage(["The IP address must be", "This is the unit's own address",
    "Slave 3 already has this address"]);
  await logInOnce();
  const lbLine = (slave) => readUnitFile("var/config/lb_conf").split("\n").find((l) => l.startsWith("slave" + slave + " "));
  await page.goto(at(id, "lbdetails.html", "&3"));
  assert.equal(await page.locator("span.test").textContent(), "Slave3");
  const own = await page.evaluate(() => existing_ips[0]);

  await page.fill("#username", "node3");
  await page.fill("#password", "lb-secret");
  await page.fill("#port", "2040");
  for (const bad of ["10.0.0.300", own]) {
    await page.fill("#ipaddress", bad);
    await page.click("input[onclick='saveform(3)']");
    assert.equal(await page.inputValue("#ipaddress"), bad);
  }
  await page.fill("#ipaddress", "10.20.0.3");
  await save(page, "input[onclick='saveform(3)']", /\/lbdetails\.html\?[0-9]+&3$/);
  await eventually(() => lbLine(3) === "slave3 disable node3 lb-secret 10.20.0.3 2040", "slave3 in lb_conf");
  await eventually(() => buildrunHas("set lb-conf-set slave3 disable node3 NULL 10.20.0.3 2040"), "slave3 in buildrun");

  // Saved again without a password and with markup in the user name.
  await page.goto(at(id, "lbdetails.html", "&3"));
  assert.equal(await page.inputValue("#password"), "");
  assert.ok(!(await page.content()).includes("lb-secret"));
  await page.fill("#username", hostile);
  await save(page, "input[onclick='saveform(3)']", /\/lbdetails\.html\?[0-9]+&3$/);
  await eventually(() => lbLine(3) === "slave3 disable " + hostile + " lb-secret 10.20.0.3 2040", "slave3 changed");
  await page.goto(at(id, "lbdetails.html", "&3"));
  assert.equal(await page.inputValue("#username"), hostile);

  // Another slave may not take slave 3's address.
  await page.click("#anch4 a");
  await page.waitForURL(/\/lbdetails\.html\?[0-9]+&4$/);
  await page.fill("#username", "node4");
  await page.fill("#ipaddress", "10.20.0.3");
  await page.click("input[onclick='saveform(4)']");
  assert.equal(dialogs.length, 3);
  assert.equal(lbLine(4), undefined);
  await screenshots(page, "settings-lb-slave4");
  assert.deepEqual(problems, []);
  await page.context().close();
});
