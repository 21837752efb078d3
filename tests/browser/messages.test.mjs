// The message pages as an operator uses them: a message sent to a group and
// a contact from the Send SMS page reaches the modem once per member and the
// outbox; received messages (markup, quotes, Unicode) show as text on the
// inbox page, which pages and clears; an SMS user sees only his own outbox.
// Run by tests/browser/run inside a sandboxed unit.
import { test } from "node:test";
import assert from "node:assert/strict";
import { base, desktop, phone, useBrowser, watchedPage, logIn, at, screenshots, submitAndLand, modem, submitted, eventually,
         readUnitFile, unitFile } from "./support.mjs";
import fs from "node:fs";

useBrowser();

const contacts = [["Mxq Ada", "+4915200000101"], ["Mxq Bo", "+4915200000102"],
                  ["Mxq <b>Cy</b> & \"co\"", "+4915200000103"]];
const group = "Mxq 'crew' & <i>co</i>";
const sent = "Mxq <script>alert(\"x\")</script> & 'quoted' \"text\"";
const hostile = "<script>alert('in')</script> \"Tom\" & 'Jerry'";
const long = "Mxq long: " + "a message of a full part that wraps on a narrow screen ".repeat(3).slice(0, 150);

// Whether every message text shows whole, without scrolling its box.
async function textsShowWhole(page) {
  return page.locator("form.messages textarea").evaluateAll((areas) =>
    areas.length > 0 && areas.every((area) => area.scrollHeight <= area.clientHeight + 1));
}

// A new administrator log-in ends the one of the test before.
const replaced = "admin from ";

// Posts form-handler commands as the pages do (same session, same client).
async function postCommand(page, id, fileName, command) {
  const answer = await page.request.post(base + "/cgi-bin/formgate",
    { form: { userid: id, fileName, command1: command } });
  assert.equal(answer.status(), 200);
  return answer.text();
}

// Text area contents and cell texts of the message list.
async function rows(page, table) {
  return page.locator(`table.${table} tr`).evaluateAll((trs) => trs.slice(1).map((tr) =>
    Array.from(tr.querySelectorAll("td")).map((td) => {
      const area = td.querySelector("textarea");
      return area ? area.value : td.textContent.trim();
    })).filter((cells) => cells.length > 1));
}

test("a message to a group and a contact reaches every member once and the outbox", async () => {
  const { page, problems, dialogs } = await watchedPage([replaced, "There is no group"]);
  const id = await logIn(page);
  dialogs.length = 0;

  for (const [name, number] of contacts) {
    await page.goto(at(id, "smsAddno.html"));
    await page.fill("#newname", name);
    await page.fill("#newphno", number);
    await submitAndLand(page, "#saveButton", /\/smsPhone\.html\?/);
  }
  await page.goto(at(id, "smsAddgrp.html"));
  await page.fill("#grpnm", group);
  await submitAndLand(page, "#saveButton", /\/smsEditgrp\.html\?/);
  // The members, as the member picker posts them.
  const members = contacts.map(([name, number]) => name + "^|^" + number + "^|^").join("");
  await page.evaluate(([g, m]) => postCommands(["add-sms group " + g + "^|^" + m], editGroupPage(g)), [group, members]);
  await page.locator("form[name=frm2] table.list td[id$='1']").nth(2).waitFor();

  modem("clear-submitted");
  await page.goto(at(id, "smsSend.html"));
  await page.fill("#smsMessage", sent);
  // A group the unit does not know is refused on the page.
  await page.fill("#groups", "Mxq nobody");
  await page.click("#sendButton");
  assert.deepEqual(dialogs, ["There is no group named \u201cMxq nobody\u201d."]);
  assert.equal(new URL(page.url()).pathname, "/smsSend.html");
  // The group comes from the picker, a member also by name: sent once.
  await page.fill("#groups", "");
  await page.selectOption("#groupPick", group);
  assert.equal(await page.inputValue("#groups"), group);
  await page.fill("#names", contacts[2][0]);
  await screenshots(page, "send-to-group");
  await Promise.all([page.waitForURL(/\/smsSend\.html\?[0-9]+$/), page.click("#sendButton")]);
  await page.locator("#sentNotice").waitFor({ state: "visible" });
  await eventually(() => submitted().length >= 3, "three messages at the modem");
  const messages = submitted();
  assert.equal(messages.length, 3);
  const numbers = messages.map((line) => line.match(/ number=(\S+) /)[1]).sort();
  assert.deepEqual(numbers, contacts.map((c) => c[1]));
  for (const line of messages) assert.ok(line.endsWith(" text=" + sent), line);

  await eventually(async () => {
    await page.goto(at(id, "smsSent.html", "&1"));
    return (await rows(page, "outbox")).some((cells) => cells.includes(sent));
  }, "the message in the outbox");
  const row = (await rows(page, "outbox")).find((cells) => cells.includes(sent));
  // Msg ID, Handled By, User, To, SMS, Date, Time.
  assert.equal(row[1], "Local");
  assert.equal(row[2], "admin");
  assert.ok(row[3].includes(group) && row[3].includes(contacts[2][0]), row[3]);
  assert.match(row[5], /^\d\d\/\d\d\/\d{4}$/);
  assert.match(row[6], /^\d\d:\d\d:\d\d$/);
  assert.ok(!(await page.content()).includes("<script>alert(\"x\")"));
  await screenshots(page, "outbox");

  // The contacts and the group go again: other files count their own.
  await page.goto(at(id, "smsGroups.html", "&0&1"));
  await Promise.all([page.waitForEvent("load"),
    page.evaluate(([g, c]) => postCommands(["del-sms groups " + g + "^|^"].concat(c.map(([name, number]) =>
      "del-sms phone_book " + name + "^|^" + number + "^|^")), groupListPage), [group, contacts])]);
  await page.waitForURL(/\/smsGroups\.html\?/);
  assert.ok(!(await page.locator("main").textContent()).includes(group));
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("received messages show as text on the inbox page, which pages and clears", async () => {
  const { page, problems, dialogs } = await watchedPage(["Delete every received message", replaced]);
  const id = await logIn(page);
  const formatFile = unitFile("var/config/date_format");
  const format = fs.existsSync(formatFile) ? readUnitFile("var/config/date_format").split("\n")[0] : "dd/mm/yyyy";
  await postCommand(page, id, "smsInbox.html?" + id + "&1&1", "set sms clean inbox 1");
  await postCommand(page, id, "home.html", "set dateformat format mm/dd/yyyy");

  // Eleven messages, a second apart, the two to check the newest.
  for (let i = 0; i < 9; i++) {
    modem("inject", "+4915300000" + String(i).padStart(3, "0"), `time=26/11/0${1 + (i % 9)},08:00:0${i}+04`,
      "--", i === 5 ? long : "Mxq filler " + i);
  }
  modem("inject", "+4915300000100", "time=26/12/20,09:30:00+04", "--", hostile);
  modem("inject", "+4915300000200", "enc=ucs2", "time=26/12/21,10:15:00+04", "--", "Привет, мир");

  await eventually(async () => {
    await page.goto(at(id, "smsInbox.html", "&1&1"));
    return (await page.locator(".navigator").count()) === 1;
  }, "eleven messages in the inbox");
  const first = await rows(page, "inbox");
  assert.equal(first.length, 10);
  assert.deepEqual(first[0], ["+4915300000200", "Привет, мир", "12/21/2026", "10:15:00"]);
  assert.deepEqual(first[1], ["+4915300000100", hostile, "12/20/2026", "09:30:00"]);
  assert.match(await page.locator(".navigator").textContent(), /Page 1 of 2/);
  assert.ok(first.some((cells) => cells[1] === long));
  assert.ok(await textsShowWhole(page));
  await page.setViewportSize(phone);
  await page.reload();
  assert.ok(await textsShowWhole(page));
  await page.setViewportSize(desktop);
  await screenshots(page, "inbox");

  // The second page by its link and by the page box.
  await Promise.all([page.waitForURL(/smsInbox\.html\?[0-9]+&11&1$/), page.click(".navigator a >> text=2")]);
  assert.equal((await rows(page, "inbox")).length, 1);
  await page.goto(at(id, "smsInbox.html", "&1&1"));
  await page.fill("input[name=pg_no]", "2");
  await Promise.all([page.waitForURL(/smsInbox\.html\?[0-9]+&11&1$/), page.click(".navigator input[value=Go]")]);
  assert.deepEqual((await rows(page, "inbox"))[0][1], "Mxq filler 0");

  // A four-modem unit offers each modem's inbox.
  const model = unitFile("var/run/model-no");
  const savedModel = fs.existsSync(model) ? fs.readFileSync(model) : null;
  try {
    fs.writeFileSync(model, "ZTQUA-X-W1-CM\n");
    await page.goto(at(id, "smsInbox.html", "&1&1"));
    assert.deepEqual(await page.locator("#modemPick option").allTextContents(),
      ["Modem 1", "Modem 2", "Modem 3", "Modem 4"]);
    assert.equal(await page.locator("#modemPick").inputValue(), "1");
    await Promise.all([page.waitForURL(/\/smsInbox\.html\?[0-9]+&1&2$/), page.selectOption("#modemPick", "2")]);
    assert.equal(await page.locator("#modemPick").inputValue(), "2");
    assert.match(await page.locator("form.messages").textContent(), /Inbox is Empty\./);
    await screenshots(page, "inbox-four-modems");
  } finally {
    if (savedModel === null) fs.rmSync(model, { force: true }); else fs.writeFileSync(model, savedModel);
  }

  // Clearing asks first.
  await page.goto(at(id, "smsInbox.html", "&1&1"));
  await page.click("input[name=clear]");
  await page.locator("form.messages", { hasText: "Inbox is Empty." }).waitFor();
  assert.ok(dialogs.some((text) => text.startsWith("Delete every received message")));
  assert.match(await page.locator("form.messages").textContent(), /Inbox is Empty\./);

  await postCommand(page, id, "home.html", "set dateformat format " + format);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("an SMS user sees the inbox and only his own outbox", async () => {
  // A Unicode text: the outbox lists its character values, the page the characters.
  const mine = "Mxq from sue: Привет";
  const { page, problems } = await watchedPage(["Delete your sent messages"]);
  const id = await logIn(page, "sue", "sue-secret");
  assert.deepEqual(await page.locator("#mainNav a").allTextContents(), ["Home", "Messages"]);
  assert.deepEqual(await page.locator("#subNav a").allTextContents(), ["Send SMS", "Inbox", "Outbox"]);

  modem("clear-submitted");
  await page.fill("#smsMessage", mine);
  await page.fill("#numbers", "+4915200000199");
  await page.selectOption("#enctypes", "2");
  await Promise.all([page.waitForURL(/\/smsSend\.html\?[0-9]+$/), page.click("#sendButton")]);
  await eventually(() => submitted().length === 1, "sue's message at the modem");

  await eventually(async () => {
    await page.goto(at(id, "smsSent.html", "&1"));
    return (await rows(page, "outbox")).some((cells) => cells[3] === mine);
  }, "sue's outbox");
  const own = await rows(page, "outbox");
  // Msg ID, Handled By, To, SMS, Date, Time: no user column, no one else's.
  assert.ok(own.every((cells) => cells.length === 6), JSON.stringify(own));
  assert.ok(!own.some((cells) => cells.includes(sent)), JSON.stringify(own));
  assert.equal(await page.locator("th", { hasText: "User" }).count(), 0);
  await screenshots(page, "outbox-sms-user");

  await page.click("#subNav >> text=Inbox");
  await page.waitForURL(/\/smsInbox\.html\?[0-9]+&1&1$/);
  assert.equal(await page.locator("h1").textContent(), "Inbox");

  // Sue's clear leaves the administrator's entries.
  await page.goto(at(id, "smsSent.html", "&1"));
  await page.click("input[name=clear]");
  await page.locator("form.messages", { hasText: "Outbox is Empty." }).waitFor();
  assert.match(await page.locator("form.messages").textContent(), /Outbox is Empty\./);
  assert.deepEqual(problems, []);
  await page.context().close();

  const admin = await watchedPage([replaced]);
  const adminId = await logIn(admin.page);
  await admin.page.goto(at(adminId, "smsSent.html", "&1"));
  const all = await rows(admin.page, "outbox");
  assert.ok(all.some((cells) => cells[4] === sent), JSON.stringify(all));
  assert.ok(!all.some((cells) => cells[4] === mine), JSON.stringify(all));
  assert.deepEqual(admin.problems, []);
  await admin.page.context().close();
});
