// The system pages as the administrator uses them: every page opens
// cleanly, one setting per page reaches cfgd's files, bad input is refused
// in the page with the input kept, a refusal of the unit arrives as its
// alert with the input kept, outside text shows as text, passwords are never
// shown, and save, restart and factory defaults start the unit's scripts
// (stand-ins in the sandbox) after which the unit answers again.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { useBrowser, watchedPage, logIn, at, screenshots, readUnitFile, unitFile, eventually }
  from "./support.mjs";

useBrowser();

// An earlier log-in of the administrator is replaced with this notice.
const loggedOut = "admin from";
const hostile = "<script>alert(1)</script>\"'&amp;";

function standinCalls() {
  return fs.existsSync(unitFile("var/log/standins.log")) ? readUnitFile("var/log/standins.log") : "";
}

async function openLoaded(page, id, file, args = "") {
  await page.goto(at(id, file, args));
  assert.equal(new URL(page.url()).pathname, "/" + file);
  await page.waitForSelector("body[data-loaded='1']");
}

// Clicks a button or link that posts, and waits until the form handler's
// answer has led to `landing` (which may be the page it started from).
async function post(page, target, landing) {
  const landed = page.waitForEvent("framenavigated",
    { predicate: (frame) => frame === page.mainFrame() && landing.test(frame.url()) });
  await (typeof target === "string" ? page.click(target) : target.click());
  await landed;
  await page.waitForLoadState("load");
}

test("every system page opens for the administrator and shows what the unit holds", async () => {
  // Outside text in the files the pages show.
  const hosts = readUnitFile("var/config/hosts");
  fs.appendFileSync(unitFile("var/config/admin_emailid"), hostile + "\n");
  fs.writeFileSync(unitFile("var/config/hosts"), "127.0.0.1\t" + hostile + "\tlocalhost\n");
  try {
    const { page, problems } = await watchedPage([loggedOut]);
    const id = await logIn(page);
    for (const [file, args, name] of [["netSettings.html", "", "network"], ["adminAccess.html", "", "access"],
                                      ["adminTime.html", "", "time"], ["adminEmail.html", "", "email"]]) {
      await openLoaded(page, id, file, args);
      await screenshots(page, name);
    }
    for (const [file, args, name] of [["adminTools.html", "&1", "tools"], ["adminSave.html", "", "save"],
                                      ["adminFactory.html", "", "factory"], ["ip_redirection.html", "", "ip-redirection"]]) {
      await page.goto(at(id, file, args));
      assert.equal(new URL(page.url()).pathname, "/" + file);
      await screenshots(page, name);
    }
    assert.match(await page.locator("#continueLink").getAttribute("href"), /login\.html$/);
    // The page after a change of the ports goes on to the access page.
    await page.goto(at(id, "admin_accessLoading.html"));
    await page.waitForURL(/\/adminAccess\.html\?/);

    await openLoaded(page, id, "netSettings.html");
    assert.equal(await page.locator("#ifIp").inputValue(), "192.168.1.1");
    assert.equal(await page.locator("#ifMask").inputValue(), "255.255.255.0");
    assert.deepEqual((await page.locator("#ifName option").allTextContents()).map((t) => t.trim()), ["LAN", "WAN1"]);
    assert.equal(await page.locator("#ifRows tr").count(), 2);
    assert.equal(await page.locator("#hostName").inputValue(), hostile);

    await openLoaded(page, id, "adminTime.html");
    assert.notEqual(await page.locator("#sntpServer").inputValue(), "");
    assert.match(await page.locator("#unitTime").textContent(), /[0-9]{2}:[0-9]{2}:[0-9]{2}/);
    // Summer time shows its rules, each choice once.
    await page.check("#sntpDaylight");
    assert.ok(await page.locator("#daylightRules").isVisible());
    for (const prefix of ["start", "end"]) {
      assert.deepEqual(await page.locator("#" + prefix + "Ordinal option").allTextContents(),
                       ["first", "second", "third", "fourth", "last"]);
      assert.equal(await page.locator("#" + prefix + "Weekday option").count(), 7);
      assert.equal(await page.locator("#" + prefix + "Month option").count(), 12);
    }
    await screenshots(page, "time-summer");
    await page.uncheck("#sntpDaylight");

    await openLoaded(page, id, "adminEmail.html");
    assert.ok((await page.locator("#recipients option").allTextContents()).map((t) => t.trim()).includes(hostile));

    await page.goto(at(id, "adminTools.html", "&1"));
    for (const cell of await page.locator("#systemFacts td").allTextContents()) assert.notEqual(cell.trim(), "");
    assert.deepEqual(problems, []);
  } finally {
    fs.writeFileSync(unitFile("var/config/hosts"), hosts);
    const kept = readUnitFile("var/config/admin_emailid").split("\n").filter((line) => line !== hostile);
    fs.writeFileSync(unitFile("var/config/admin_emailid"), kept.join("\n"));
  }
});

test("settings changed on the pages reach cfgd's files; bad input and refusals keep what was typed", async () => {
  const { page, problems, dialogs } = await watchedPage([loggedOut,
    "The primary DNS server", "The address must be", "Network Already Present", "Network already exists", "Delete the allowed network",
    "The time zone", "Invalid Old Password", "Enter the host name", "Enter the mail server password"]);
  const id = await logIn(page);

  // Network: a DNS server; a bad one is refused in the page and stays typed.
  await openLoaded(page, id, "netSettings.html");
  await page.fill("#dns1", "300.1.1.1");
  await page.click("#dnsSave");
  assert.match(dialogs.at(-1), /^The primary DNS server/);
  assert.equal(await page.locator("#dns1").inputValue(), "300.1.1.1");
  await page.fill("#ifIp", "10.10.10");
  await page.click("#ifSave");
  assert.match(dialogs.at(-1), /^The address must be/);
  // The unit refuses WAN1 on the LAN's network: its alert, WAN1 and the typed address still shown.
  await page.selectOption("#ifName", { label: "WAN1" });
  assert.equal(await page.locator("#ifIp").inputValue(), "10.10.10.1");
  await page.fill("#ifIp", "192.168.1.7");
  await post(page, "#ifSave", /\/netSettings\.html\?/);
  assert.equal(dialogs.at(-1), "Network Already Present with same IP and Mask");
  await page.waitForSelector("body[data-loaded='1']");
  assert.equal((await page.locator("#ifName option:checked").textContent()).trim(), "WAN1");
  assert.equal(await page.locator("#ifIp").inputValue(), "192.168.1.7");
  assert.match(readUnitFile("var/config/interface"), /^eth1 10\.10\.10\.1 /m);
  await page.fill("#dns1", "192.168.1.53");
  await page.fill("#dns2", "");
  await post(page, "#dnsSave", /\/netSettings\.html\?/);
  assert.match(readUnitFile("var/config/resolv.conf"), /^nameserver 192\.168\.1\.53$/m);
  await page.waitForSelector("body[data-loaded='1']");
  assert.equal(await page.locator("#dns1").inputValue(), "192.168.1.53");
  assert.deepEqual((await page.locator("#dnsInUse option").allTextContents()).map((t) => t.trim()), ["192.168.1.53"]);

  // Access: an allowed network added, edited and deleted.
  await openLoaded(page, id, "adminAccess.html");
  await page.fill("#newNet", "10.77.0.0");
  await page.fill("#newMask", "255.255.0.0");
  await post(page, "#addNetworkButton", /\/adminAccess\.html\?/);
  assert.match(readUnitFile("var/config/allowed_networks"), /^10\.77\.0\.0 255\.255\.0\.0$/m);
  const row = page.locator("tr", { has: page.locator("td", { hasText: "10.77.0.0" }) });
  await row.locator("a", { hasText: "Edit" }).click();
  assert.equal(await page.locator("#editNet").inputValue(), "10.77.0.0");
  await page.fill("#editNet", "10.78.0.0");
  await post(page, "#editSave", /\/adminAccess\.html\?/);
  const allowed = readUnitFile("var/config/allowed_networks");
  assert.match(allowed, /^10\.78\.0\.0 255\.255\.0\.0$/m);
  assert.doesNotMatch(allowed, /10\.77\.0\.0/);
  // The unit refuses a network it has: its alert, and the input is still there.
  await page.waitForSelector("body[data-loaded='1']");
  await page.fill("#newNet", "10.78.0.0");
  await page.fill("#newMask", "255.255.0.0");
  await post(page, "#addNetworkButton", /\/adminAccess\.html\?/);
  assert.equal(dialogs.at(-1), "Network already exists");
  await page.waitForSelector("body[data-loaded='1']");
  assert.equal(await page.locator("#newNet").inputValue(), "10.78.0.0");
  await post(page, page.locator("tr", { has: page.locator("td", { hasText: "10.78.0.0" }) }).locator("a", { hasText: "Delete" }),
    /\/adminAccess\.html\?/);
  assert.match(dialogs.at(-1), /^Delete the allowed network 10\.78\.0\.0 255\.255\.0\.0/);
  await eventually(() => !/10\.78\.0\.0/.test(readUnitFile("var/config/allowed_networks")), "the network deleted");

  // An administration network allowed, then taken back.
  await page.waitForSelector("body[data-loaded='1']");
  await page.selectOption("#availableAdmin", "WAN1");
  await post(page, "#allowAdmin", /\/adminAccess\.html\?/);
  assert.match(readUnitFile("var/config/admin_networks"), /^WAN1$/m);
  await page.selectOption("#allowedAdmin", "WAN1");
  await post(page, "#disallowAdmin", /\/adminAccess\.html\?/);
  assert.doesNotMatch(readUnitFile("var/config/admin_networks"), /WAN1/);
  assert.deepEqual((await page.locator("#allowedAdmin option").allTextContents()).map((t) => t.trim()), ["LAN"]);

  // The password form never holds a password, and a wrong old one is refused.
  await page.waitForSelector("body[data-loaded='1']");
  const stored = readUnitFile("var/config/password").split(":")[1];
  assert.ok(!(await page.content()).includes(stored));
  for (const field of ["#oldPassword", "#newPassword", "#newPassword2"]) {
    assert.equal(await page.locator(field).getAttribute("type"), "password");
    assert.equal(await page.locator(field).inputValue(), "");
  }
  await page.fill("#oldPassword", "not-the-password");
  await page.fill("#newPassword", "other-secret");
  await page.fill("#newPassword2", "other-secret");
  await post(page, "#passwordSave", /\/adminAccess\.html\?/);
  assert.equal(dialogs.at(-1), "Invalid Old Password");
  assert.equal(readUnitFile("var/config/password").split(":")[1], stored);
  await page.waitForSelector("body[data-loaded='1']");
  assert.equal(await page.locator("#newPassword").inputValue(), "");

  // Time: the time zone.
  await openLoaded(page, id, "adminTime.html");
  await page.fill("#sntpZone", "C3T");
  await page.click("#timeSave");
  assert.match(dialogs.at(-1), /^The time zone/);
  assert.equal(new URL(page.url()).pathname, "/adminTime.html");
  await page.fill("#sntpZone", "CET");
  await page.fill("#sntpZoneOffset", "+1:00");
  await post(page, "#timeSave", /\/adminTime\.html\?/);
  const sntp = readUnitFile("var/config/sntp_config");
  assert.match(sntp, /^time-zone=CET$/m);
  assert.match(sntp, /^time-zone-offset=\+1:00$/m);
  await page.waitForSelector("body[data-loaded='1']");
  assert.equal(await page.locator("#sntpZone").inputValue(), "CET");

  // E-mail: a recipient, and a mail server log-in whose password is never shown.
  await openLoaded(page, id, "adminEmail.html");
  await page.fill("#newRecipient", "night.ops@example.com");
  await post(page, "#recipientAdd", /\/adminEmail\.html\?/);
  assert.match(readUnitFile("var/config/admin_emailid"), /^night\.ops@example\.com$/m);
  await page.waitForSelector("body[data-loaded='1']");
  await page.selectOption("#quietEvents", "Invalid_Telnet_Login");
  await post(page, "#mailEvents", /\/adminEmail\.html\?/);
  assert.match(readUnitFile("var/config/email_notify"), /^Invalid_Telnet_Login=1$/m);
  assert.deepEqual((await page.locator("#sendEvents option").allTextContents()).map((t) => t.trim()), ["Invalid Telnet Login"]);
  await page.waitForSelector("body[data-loaded='1']");
  await page.fill("#smtpHost", "mail.example.com");
  await page.check("#smtpAuth");
  await page.fill("#smtpUser", "gateway");
  await page.click("#smtpSave");
  assert.match(dialogs.at(-1), /^Enter the mail server password/);
  await page.fill("#smtpPassword", "mail-secret-42");
  await post(page, "#smtpSave", /\/adminEmail\.html\?/);
  const mail = readUnitFile("var/config/admin_email.conf");
  assert.match(mail, /^host=mail\.example\.com$/m);
  assert.match(mail, /^username=gateway$/m);
  assert.match(mail, /^password=mail-secret-42$/m);
  await page.waitForSelector("body[data-loaded='1']");
  assert.equal(await page.locator("#smtpUser").inputValue(), "gateway");
  assert.equal(await page.locator("#smtpPassword").inputValue(), "");
  assert.ok(!(await page.content()).includes("mail-secret-42"));
  assert.ok(!(await page.request.get(at(id, "netValues.html")).then((r) => r.text())).includes("mail-secret-42"));

  // Tools: a ping with a host the page refuses, then a good one.
  await page.goto(at(id, "adminTools.html", "&1"));
  await page.fill("#pingHost", "host;reboot");
  await page.click("#pingRun");
  assert.match(dialogs.at(-1), /^Enter the host name/);
  assert.equal(await page.locator("#pingHost").inputValue(), "host;reboot");
  await page.fill("#pingHost", "127.0.0.1");
  await post(page, "#pingRun", /\/adminTools\.html\?[0-9]+&1&started$/);
  assert.equal(await page.locator("#toolNotice").isVisible(), true);
  await eventually(() => standinCalls().includes("/sbin/tools.sh ping 127.0.0.1 4 56 5"), "the ping started");
  assert.deepEqual(problems, []);
});

test("save, restart and factory defaults start the unit's scripts, and the unit answers again", async () => {
  const { page, problems, dialogs } = await watchedPage([loggedOut, "Restart the unit now", "Restore the factory settings"]);
  let id = await logIn(page);
  const before = standinCalls().length;

  await page.goto(at(id, "adminSave.html"));
  await post(page, "#saveButton", /\/adminSave\.html\?[0-9]+&saved$/);
  assert.equal(await page.locator("#savedNotice").isVisible(), true);
  await eventually(() => standinCalls().slice(before).includes("/sbin/save"), "the save");

  await post(page, "#restartButton", /\/save_restartLoading\.html\?/);
  assert.match(dialogs.at(-1), /^Restart the unit now without saving/);
  await screenshots(page, "restarting");
  await eventually(() => standinCalls().slice(before).includes("/sbin/tools.sh reboot"), "the restart");

  // The sandbox's factory scripts are stand-ins: only this unit is touched.
  const calls = standinCalls().length;
  await page.goto(at(id, "adminFactory.html"));
  await post(page, "#factoryButton", /\/adminFactoryLoading\.html\?/);
  assert.match(dialogs.at(-1), /^Restore the factory settings\? The unit restarts/);
  await eventually(() => {
    const since = standinCalls().slice(calls);
    return since.includes("/sbin/defaults_untar") && since.includes("/sbin/save_config") &&
      since.includes("/sbin/tools.sh reboot");
  }, "the factory defaults");

  // The unit comes back: a new log-in and a page with the unit's values.
  id = await logIn(page);
  await openLoaded(page, id, "netSettings.html");
  assert.equal(await page.locator("#ifIp").inputValue(), "192.168.1.1");
  assert.deepEqual(problems, []);
});
