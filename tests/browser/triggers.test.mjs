// The trigger pages as the administrator uses them: a broadcast trigger for
// a group that only an authorised sender may use, sent on by the simulated
// modem; editing, a refused save that keeps the typed text, deleting; the
// preconfigured messages and their picker; an action trigger; the message
// counters; the limit of 100 broadcast triggers. Run by tests/browser/run
// inside a sandboxed unit.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { base, useBrowser, watchedPage, logIn, at, screenshots, submitAndLand, readUnitFile, unitFile, modem,
         submitted, eventually } from "./support.mjs";

useBrowser();

const markup = "Drill <script>alert(1)</script> \"now\" & 'then'";
const crew = [["Trig Ana", "+4915200000101"], ["Trig <b>Ben</b>", "+4915200000102"]];
const group = "Trig Crew & \"Co\"";
const sender = ["Duty <i>O'Hara</i> & \"Co\"", "+4915200000109"];
const stranger = "+4915200000999";
const picker = (name) => fs.existsSync(path.join(import.meta.dirname, "../../platform/www", name));

// Posts commands as the pages do, for what other pages already cover.
async function post(page, id, fileName, ...commands) {
  const form = { userid: id, fileName };
  commands.forEach((command, i) => { form["command" + (i + 1)] = command; });
  const answer = await page.request.post(base + "/cgi-bin/formgate", { form });
  assert.equal(answer.status(), 200);
  return answer.text();
}

// A pop-up opened by a click: its address, then it is closed or used.
async function popupOf(page, click) {
  const [popup] = await Promise.all([page.waitForEvent("popup"), click()]);
  await popup.waitForLoadState();
  return popup;
}

// A click whose post lands on `file` again (the list reloads itself).
async function clickBackTo(page, selector, file) {
  await Promise.all([page.waitForResponse((r) => new URL(r.url()).pathname === "/" + file && r.request().isNavigationRequest()),
                     page.click(selector)]);
  await page.waitForLoadState();
}

const messagesTo = (number) => submitted().filter((line) => line.includes("number=" + number + " "));

test("a broadcast trigger for a group answers only its authorised sender", async () => {
  const { page, problems } = await watchedPage(["admin from", "Delete this broadcast trigger?", " SUCCESS",
                                                "Broadcast Trigger Already Exists.", "Delete 1 sender?"]);
  const id = await logIn(page);
  const sep = "^|^";
  await post(page, id, "smsPhone.html?[null]&1&5",
    ...crew.map(([name, number]) => "add-sms phone_book " + name + sep + number + sep + "crew" + sep));
  await post(page, id, "smsGroups.html?0&1",
    "add-sms groups " + group + sep + crew.map(([name, number]) => name + sep + number + sep).join(""));

  // The sender list: an empty page first for a unit without senders.
  await page.goto(at(id, "trigAuthlist.html", "&1"));
  await page.fill("#sendername", sender[0]);
  await page.fill("#sendernumber", "not a number");
  problems.length = 0;
  await page.click("#addSenderButton");
  assert.match(problems.join(), /phone number/);
  problems.length = 0;
  await page.fill("#sendernumber", sender[1]);
  await submitAndLand(page, "#addSenderButton", /\/trigAuthlist\.html\?/);
  assert.ok((await page.locator("table.list").textContent()).includes(sender[0]));
  assert.ok(readUnitFile("var/config/authenticate_list").includes(sender[0] + sep + sender[1] + sep));
  await screenshots(page, "trig-senders");

  // A contact of the address book as a sender, through the contact picker;
  // then deleted again.
  if (picker("viewPhAuthusrs.html")) {
    const contacts = await popupOf(page, () => page.click("input[value=Add]"));
    assert.equal(new URL(contacts.url()).pathname, "/viewPhAuthusrs.html");
    // Other files' contacts may fill the first pages: the picker's search.
    await contacts.goto(at(id, "viewPhAuthusrs.html", "&Trig*^*Ana&1"));
    const ana = await contacts.locator("input[name^=usrnm][value='Trig Ana']").getAttribute("name");
    await contacts.check("#list" + ana.slice(5));
    await Promise.all([page.waitForResponse((r) => new URL(r.url()).pathname === "/trigAuthlist.html"),
                       contacts.click("input[value=Add]")]);
    await page.waitForLoadState();
    await eventually(async () => (await page.locator("table.list").textContent()).includes("Trig Ana"), "Ana listed");
    const row = await page.locator("input[name^=usrnm][value='Trig Ana']").getAttribute("name");
    await page.check("#list" + row.slice(5));
    await clickBackTo(page, "input[value=Delete]", "trigAuthlist.html");
    assert.ok(!(await page.locator("table.list").textContent()).includes("Trig Ana"));
    assert.ok((await page.locator("table.list").textContent()).includes(sender[0]));
  }

  // The add form: counters, the pickers, then the trigger.
  await page.goto(at(id, "trigSmsadd.html"));
  const counters = async () => [await page.inputValue("#char_in"), await page.inputValue("#sms_in")];
  for (const [encoding, text, expected] of [["0", "a".repeat(160), ["160", "1"]], ["0", "a".repeat(161), ["161", "2"]],
                                            ["1", "b".repeat(140), ["140", "1"]], ["2", "\u0436".repeat(70), ["70", "1"]],
                                            ["2", "\u0436".repeat(71), ["71", "2"]], ["2", "\u0436".repeat(129), ["129", "3"]]]) {
    await page.selectOption("#enctypes", encoding);
    await page.fill("#sms", text);
    assert.deepEqual(await counters(), expected, encoding + ": " + text.length);
  }
  await page.selectOption("#enctypes", "0");
  await page.fill("#trigmsg", "Alarm");
  await page.fill("#sms", markup);
  assert.deepEqual(await counters(), [String(markup.length), "1"]);
  assert.equal(await page.inputValue("#tchar_in"), "5");

  // Checked before posting: no groups yet.
  problems.length = 0;
  await page.click("#saveButton");
  assert.match(problems.join(), /groups/);
  problems.length = 0;

  const groups = await popupOf(page, () => page.click("text=[Groups]"));
  assert.equal(new URL(groups.url()).pathname + new URL(groups.url()).search, "/viewGrp.html?" + id + "&0&1");
  const box = groups.locator(`input[name=list][value="${group.replace(/"/g, '\\"')}"]`);
  if (picker("viewGrp.html") && await box.count() === 1) {
    await box.check();
    await groups.click("input[value=Add]");
    await eventually(async () => (await page.locator("#togrps option").count()) === 1, "the picked group");
  } else {
    // The group picker hands its choice back this way.
    await groups.close();
    await page.evaluate((name) => addGroupOptions([name]), group);
  }
  assert.deepEqual(await page.locator("#togrps option").allTextContents(), [group]);

  await page.check("#authenticate");
  const phoneBook = await popupOf(page, () => page.click("text=[Address book]"));
  assert.equal(new URL(phoneBook.url()).search, "?" + id + "&[null]&1");
  assert.equal(new URL(phoneBook.url()).pathname, "/viewPhone.html");
  await phoneBook.close();
  const senders = await popupOf(page, () => page.click("text=[Authentic List]"));
  assert.equal(new URL(senders.url()).pathname, "/viewAuthlist.html");
  await screenshots(senders, "trig-sender-picker");
  await senders.locator("input[name^=usrnm]").first().waitFor({ state: "attached" });
  const row = await senders.locator(`input[name^=usrnm][value="${sender[0].replace(/"/g, '\\"')}"]`).getAttribute("name");
  await senders.check("#list" + row.slice(5));
  await Promise.all([senders.waitForEvent("close"), senders.click("input[value=Add]")]);
  assert.deepEqual(await page.locator("#tonos option").allTextContents(), [sender[0]]);
  await page.selectOption("#priorityopt", "3");
  await screenshots(page, "trig-add");
  await submitAndLand(page, "#saveButton", /\/trigSms\.html\?/);

  const listed = page.locator("table.list tr", { has: page.locator("textarea[id^=trig]") });
  assert.equal(await listed.count(), 1);
  assert.equal(await page.inputValue("textarea[id^=trig]"), "Alarm");
  assert.equal(await page.inputValue("textarea[id^=smstxt]"), markup);
  assert.match(await listed.textContent(), /ASCII\s*High\s*Enabled/);
  await screenshots(page, "trig-list");

  // The authorised sender's trigger reaches the group (and the sender);
  // a stranger's, handled first, sends nothing.
  modem("clear-submitted");
  modem("inject", stranger, "--", "alarm");
  modem("inject", sender[1], "--", "ALARM");
  for (const [, number] of crew) await eventually(() => messagesTo(number).length === 1, "the broadcast to " + number);
  await eventually(() => messagesTo(sender[1]).length === 1, "the copy to the sender");
  assert.ok(messagesTo(crew[0][1])[0].endsWith("text=" + markup));
  assert.equal(messagesTo(stranger).length, 0);
  assert.equal(submitted().length, 3);

  // Editing keeps every field; a new text is saved.
  await page.click("td[id^=cell] input[type=radio]");
  await page.waitForURL(/\/trigSmsedit\.html\?[0-9]+&[0-9]+$/);
  assert.equal(await page.inputValue("#trigmsg"), "Alarm");
  assert.equal(await page.inputValue("#sms"), markup);
  assert.deepEqual(await page.locator("#togrps option").allTextContents(), [group]);
  assert.ok(await page.isChecked("#authenticate"));
  assert.deepEqual(await page.locator("#tonos option").allTextContents(), [sender[0]]);
  assert.equal(await page.inputValue("#priorityopt"), "3");
  assert.equal(await page.inputValue("#char_in"), String(markup.length));
  await screenshots(page, "trig-edit");
  await page.fill("#sms", markup + " again");
  await submitAndLand(page, "#saveButton", /\/trigSms\.html\?/);
  assert.equal(await page.inputValue("textarea[id^=smstxt]"), markup + " again");

  // A second trigger with the same keyword is refused; what was typed comes back.
  await page.goto(at(id, "trigSmsadd.html"));
  await page.fill("#trigmsg", "Alarm");
  await page.fill("#sms", "second text & more");
  await page.evaluate((name) => addGroupOptions([name]), group);
  await submitAndLand(page, "#saveButton", /\/trigSms\.html\?/);
  await page.locator("#draftNotice").waitFor();
  await screenshots(page, "trig-refused");
  await submitAndLand(page, "#draftNotice >> text=Open it again", /\/trigSmsadd\.html\?/);
  assert.equal(await page.inputValue("#trigmsg"), "Alarm");
  assert.equal(await page.inputValue("#sms"), "second text & more");
  assert.deepEqual(await page.locator("#togrps option").allTextContents(), [group]);
  // Saved under another keyword, the draft is gone.
  await page.fill("#trigmsg", "Second");
  await submitAndLand(page, "#saveButton", /\/trigSms\.html\?/);
  assert.equal(await page.locator("textarea[id^=trig]").count(), 2);
  assert.equal(await page.locator("#draftNotice").count(), 0);
  assert.equal(await page.evaluate(() => sessionStorage.getItem("triggerDraft-broadcast")), null);

  // Deleting.
  await clickBackTo(page, "input[name=del][value='2']", "trigSms.html");
  assert.deepEqual(await page.locator("textarea[id^=trig]").evaluateAll((areas) => areas.map((a) => a.value)), ["Alarm"]);

  // A Unicode trigger, matched by a UCS-2 message, broadcasts in Unicode.
  await page.goto(at(id, "trigSmsadd.html"));
  await page.selectOption("#enctypes", "2");
  await page.fill("#trigmsg", "\u0422\u0440\u0435\u0432\u043e\u0433\u0430");
  await page.fill("#sms", "\u0412\u043d\u0438\u043c\u0430\u043d\u0438\u0435 & <ok>");
  await page.evaluate((name) => addGroupOptions([name]), group);
  await submitAndLand(page, "#saveButton", /\/trigSms\.html\?/);
  assert.deepEqual(await page.locator("textarea[id^=trig]").evaluateAll((areas) => areas.map((a) => a.value)),
    ["Alarm", "\u0422\u0440\u0435\u0432\u043e\u0433\u0430"]);
  modem("clear-submitted");
  modem("inject", stranger, "enc=ucs2", "--", "\u0422\u0440\u0435\u0432\u043e\u0433\u0430");
  for (const number of [crew[0][1], crew[1][1], stranger]) {
    await eventually(() => messagesTo(number).length === 1, "the Unicode broadcast to " + number);
  }
  assert.match(messagesTo(crew[0][1])[0], /encoding=ucs2 .*text=\u0412\u043d\u0438\u043c\u0430\u043d\u0438\u0435 & <ok>$/);
  await clickBackTo(page, "input[name=del][value='2']", "trigSms.html");

  assert.deepEqual(problems, []);
  await page.context().close();
});

test("preconfigured messages: list, add, edit and the picker of the trigger form", async () => {
  const { page, problems } = await watchedPage(["admin from", " SUCCESS", "Delete this preconfigured message?"]);
  const id = await logIn(page);
  await page.goto(at(id, "trigPreconfsms.html", "&1"));
  for (const [text, encoding] of [[markup, "0"], ["\u041f\u0440\u0438\u0432\u0435\u0442 & \u4e16\u754c", "2"]]) {
    await page.goto(at(id, "trigPreconfadd.html"));
    await page.selectOption("#enctypes", encoding);
    await page.fill("#sms", text);
    if (encoding === "0") await page.evaluate(() => addGroupOptions(["Trig Crew & \"Co\""]));
    await submitAndLand(page, "#saveButton", /\/trigPreconfsms\.html\?/);
  }
  const shown = await page.locator("textarea[id^=preconfsms]").evaluateAll((areas) => areas.map((a) => a.value));
  assert.deepEqual(shown.slice(-2), [markup, "\u041f\u0440\u0438\u0432\u0435\u0442 & \u4e16\u754c"]);
  assert.match(await page.locator("table.list").textContent(), /Unicode Hexadecimal/);
  await screenshots(page, "trig-preconf");
  assert.equal(await page.locator("#draftNotice").count(), 0);


  // Edit the Unicode one: shown as its characters, saved as typed.
  const unicodeRow = (await page.locator("textarea[id^=preconfsms]").last().getAttribute("id")).slice(10);
  await page.click("#rd" + unicodeRow);
  await page.waitForURL(/\/trigPreconfedit\.html\?/);
  assert.equal(await page.inputValue("#sms"), "\u041f\u0440\u0438\u0432\u0435\u0442 & \u4e16\u754c");
  assert.equal(await page.inputValue("#enctypes"), "2");
  assert.equal(await page.inputValue("#char_in"), "11");
  await screenshots(page, "trig-preconf-edit");
  await page.fill("#sms", "\u041f\u0440\u0438\u0432\u0435\u0442!");
  await submitAndLand(page, "#saveButton", /\/trigPreconfsms\.html\?/);
  assert.equal(await page.locator("textarea[id^=preconfsms]").last().inputValue(), "\u041f\u0440\u0438\u0432\u0435\u0442!");

  // The picker of the trigger form hands a text and its encoding back.
  await page.goto(at(id, "trigSmsadd.html"));
  const chooser = await popupOf(page, () => page.click("text=[Pre-Configured Message]"));
  assert.equal(new URL(chooser.url()).pathname, "/viewPreconfsms.html");
  await screenshots(chooser, "trig-preconf-picker");
  await Promise.all([chooser.waitForEvent("close"), chooser.locator("input[id^=rd]").last().click()]);
  assert.equal(await page.inputValue("#sms"), "\u041f\u0440\u0438\u0432\u0435\u0442!");
  assert.equal(await page.inputValue("#enctypes"), "2");
  assert.equal(await page.inputValue("#char_in"), "7");

  // Deleting both.
  for (let i = 0; i < 2; i++) {
    await page.goto(at(id, "trigPreconfsms.html", "&1"));
    await clickBackTo(page, "input[name=list] >> nth=-1", "trigPreconfsms.html");
  }
  assert.ok(!(await page.locator("main").textContent()).includes("Drill"));
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("an action trigger is edited; 100 broadcast triggers stop the Add button", async () => {
  const { page, problems } = await watchedPage(["admin from", " SUCCESS", "Maximum configurable Broadcast triggers is reached"]);
  const id = await logIn(page);
  await page.goto(at(id, "trigTriggers.html", "&1"));
  assert.equal(await page.locator("table.list th").count(), 4);
  assert.equal(await page.inputValue("#txt1"), "ADDENTRY");
  await screenshots(page, "trig-actions");
  await page.click("#td1 a");
  await page.waitForURL(/\/trigTriggersedit\.html\?[0-9]+&1$/);
  assert.equal(await page.inputValue("#sms"), "ADDENTRY");
  assert.ok(await page.isChecked("#authenticate"));
  await screenshots(page, "trig-action-edit");
  problems.length = 0;
  await page.fill("#sms", "NEW:ONE");
  await page.click("#saveButton");
  assert.match(problems.join(), /“:”/);
  problems.length = 0;
  await page.fill("#sms", "Join us");
  await page.uncheck("#authenticate");
  await submitAndLand(page, "#saveButton", /\/trigTriggers\.html\?/);
  assert.equal(await page.inputValue("#txt1"), "Join us");
  assert.equal((await page.locator("#auth1").textContent()).trim(), "Disabled");
  // Back as the unit came.
  await page.click("#td1 a");
  await page.waitForURL(/\/trigTriggersedit\.html\?/);
  await page.fill("#sms", "ADDENTRY");
  await page.check("#authenticate");
  await submitAndLand(page, "#saveButton", /\/trigTriggers\.html\?/);
  assert.equal(await page.inputValue("#txt1"), "ADDENTRY");

  // A full table: the list's Add button only tells.
  const table = unitFile("var/config/trigger_broadcast");
  const kept = fs.existsSync(table) ? fs.readFileSync(table) : null;
  try {
    let records = "";
    for (let i = 0; i < 100; i++) {
      const text = "^|^enc=0^|^2^|^Full" + i + "^|^text^|^Nobody]|[^|^NO^|^[null]]|[^|^";
      records += text.length + text;
    }
    fs.writeFileSync(table, records);
    await page.goto(at(id, "trigSms.html", "&96"));
    assert.equal(await page.locator("textarea[id^=trig]").count(), 5);
    problems.length = 0;
    await page.click("input[value=Add]");
    assert.equal(new URL(page.url()).pathname, "/trigSms.html");
  } finally {
    if (kept === null) fs.rmSync(table); else fs.writeFileSync(table, kept);
  }
  assert.deepEqual(problems, []);

  // The pages without entries or with a stale entry number still open.
  for (const [file, args] of [["trigSmsedit.html", "&99"], ["trigPreconfedit.html", "&99"],
                              ["trigTriggersedit.html", "&9"], ["viewAuthlist.html", "&1"],
                              ["viewPreconfsms.html", "&1"], ["trigPreconfadd.html", ""]]) {
    await page.goto(at(id, file, args));
    assert.equal(new URL(page.url()).pathname, "/" + file);
  }
  assert.deepEqual(problems, []);
  await page.context().close();
});
