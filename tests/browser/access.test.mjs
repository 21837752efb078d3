// Who may see and post what: an SMS user meets the access error page on
// every administrator page and opens his own; his posts of administrator
// commands, stale and foreign user ids, and forms with missing fields or
// values over the limits end in the alert, the login or access error page
// or a sane page, never in a broken one or a change.
// Run by tests/browser/run inside a sandboxed unit.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { root, base, useBrowser, watchedPage, logIn, at, screenshots, readUnitFile, unitFile, forwarderFrom } from "./support.mjs";

useBrowser();

const notAllowed = "Not allowed for this user";
const formgate = base + "/cgi-bin/formgate";
let otherAddress;

before(async () => { otherAddress = await forwarderFrom("127.0.0.2"); });
after(() => { otherAddress?.close(); });

function templateExists(file) {
  return fs.existsSync(path.join(root, "var/xscale", file));
}

function readIfThere(relative) {
  return fs.existsSync(unitFile(relative)) ? readUnitFile(relative) : "";
}

// What a refused post must leave as it was.
function unitState() {
  return {
    users: readIfThere("var/config/user-sms"),
    buildrun: readIfThere("var/config/buildrun"),
    password: readIfThere("var/config/password"),
    csvExport: fs.existsSync(unitFile("var/run/csv_export")),
  };
}

// Posts `fields` as a real form from the page, so the answer runs in the
// browser (alert and all); resolves once the page the answer leads to has
// loaded. The page posted from carries the argument "start", which no
// answer leads to.
async function postFromPage(page, fields, landing) {
  assert.ok(page.url().includes("start"), "posted from a start page");
  await Promise.all([
    page.waitForURL((url) => !url.href.includes("start") && landing.test(url.href), { waitUntil: "load" }),
    page.evaluate(({ action, fields }) => {
      const form = document.createElement("form");
      form.method = "post";
      form.action = action;
      form.acceptCharset = "ISO-8859-1";
      for (const [name, value] of fields) {
        const input = document.createElement("input");
        input.type = "hidden";
        input.name = name;
        input.value = value;
        form.appendChild(input);
      }
      document.body.appendChild(form);
      form.submit();
    }, { action: "/cgi-bin/formgate", fields }),
  ]);
}

// A page the unit's own answer led to: not empty and not an error text.
async function assertSanePage(page, what) {
  const heading = await page.locator("h1").first().textContent({ timeout: 5000 }).catch(() => "");
  assert.ok(heading.trim() !== "", what + ": no heading on " + page.url());
}

test("every page of the menu opens for the administrator, marked in the menu", async () => {
  const { page, problems } = await watchedPage();
  const id = await logIn(page);
  const entries = await page.evaluate(() => menuEntries);
  const sections = await page.evaluate(() => menuSections);
  for (const [file, args, label, , section] of entries) {
    assert.ok(templateExists(file), file + " exists");
    await page.goto(at(id, file, args));
    assert.equal(new URL(page.url()).pathname, "/" + file);
    await assertSanePage(page, file);
    const html = await page.content();
    assert.ok(!/~(webscript|get) /.test(html), file + " has no tag left unexpanded");
    assert.equal(await page.locator("#mainNav a.active").textContent(), sections.find((s) => s[0] === section)[1], file);
    assert.equal(await page.locator("#subNav a.active").count() === 0 ? label : await page.locator("#subNav a.active").textContent(), label, file);
    assert.equal(await page.locator("#loginName").textContent(), "admin");
    assert.deepEqual(problems, [], file);
  }
  await page.context().close();
});

test("an SMS user meets the access error page on every administrator page and opens his own", async () => {
  const { page, problems } = await watchedPage();
  const id = await logIn(page, "sue", "sue-secret");
  const entries = await page.evaluate(() => menuEntries);
  assert.ok(entries.length > 10, "the menu lists the pages");
  const missing = [];
  for (const [file, args, , open] of entries) {
    if (!templateExists(file)) { missing.push(file); continue; }
    await page.goto(at(id, file, args), { waitUntil: "commit" });
    if (open) {
      await page.waitForLoadState("load");
      assert.equal(new URL(page.url()).pathname, "/" + file, file + " is open to SMS users");
      await assertSanePage(page, file);
      assert.equal(await page.locator("#loginName").textContent(), "sue");
    } else {
      await page.waitForURL(/\/accessError\.html$/, { waitUntil: "load" });
    }
    assert.deepEqual(problems, [], file);
  }
  if (missing.length > 0) console.log("# pages not built yet: " + missing.join(" "));
  await screenshots(page, "access-error");
  await page.context().close();
});

test("an SMS user's posts of the administrator's commands are refused with the alert and change nothing", async () => {
  const { page, problems, dialogs } = await watchedPage([notAllowed]);
  const id = await logIn(page, "sue", "sue-secret");
  const before = unitState();
  const forms = [
    { fileName: "smsUsers.html?1", command1: "set user mallory mallory-pw Sender" },
    { fileName: "smsUsers.html?1", command1: "del user sue" },
    // another user's outbox, and every outbox under the administrator's name
    { fileName: "smsSent.html?" + id, command1: "set sms clean outbox admin" },
    { fileName: "smsSent.html?" + id, command1: "set sms clean outbox sue", command2: "set system factory-defaults" },
    { fileName: "smsSend.html", command1: "set  admin password admin taken" },
    { fileName: "smsSend.html", command1: "SET user mallory x Sender" },
    { fileName: "smsSend.html", command1: "set-sms-http set-sms-status 1" },
    { fileName: "ieExport.html", csvExport: "1" },
    { fileName: "smsSend.html?ieExport.html", csvExport: "1" },
  ];
  for (const form of forms) {
    const answer = await page.request.post(formgate, { form: { userid: id, ...form } });
    assert.equal(answer.status(), 200);
    const text = await answer.text();
    assert.ok(text.includes("alert('" + notAllowed + "')"), JSON.stringify(form) + ": " + text);
  }
  assert.deepEqual(unitState(), before);

  // In the browser: the alert, then a page of his own.
  await page.goto(at(id, "smsSend.html", "&start"));
  await postFromPage(page, [["userid", id], ["fileName", "smsUsers.html?1"], ["command1", "del user sue"]],
    /\/smsSend\.html\?[0-9]+$/);
  assert.deepEqual(dialogs, [notAllowed]);
  await assertSanePage(page, "after the refusal");
  assert.deepEqual(problems, []);
  assert.deepEqual(unitState(), before);
  // sue is still there to log in.
  await logIn(page, "sue", "sue-secret");
  await page.context().close();
});

test("stale and foreign user ids lead to the access error or login page and change nothing", async () => {
  const first = await watchedPage();
  const staleId = await logIn(first.page, "sue", "sue-secret");
  // A second login of the same user ends the first session.
  const second = await watchedPage();
  const sueId = await logIn(second.page, "sue", "sue-secret");
  assert.notEqual(staleId, sueId);
  const admin = await watchedPage();
  const adminId = await logIn(admin.page, "admin", "admin");
  const before = unitState();

  const elsewhere = "http://127.0.0.1:" + otherAddress.address().port;
  const attempts = [
    [base, staleId],     // logged out
    [base, "99"],        // never a session
    [base, "-5"],
    [base, "abc"],
    [elsewhere, adminId], // the administrator's id from another address
    [elsewhere, sueId],
  ];
  for (const [server, id] of attempts) {
    const answer = await first.page.request.post(server + "/cgi-bin/formgate", {
      form: { userid: id, fileName: "smsUsers.html?1", command1: "set user mallory mallory-pw Sender" },
      maxRedirects: 0,
    });
    assert.equal(answer.status(), 302, server + " " + id);
    assert.match(answer.headers()["location"], /^\/(accessError|login)\.html$/);
  }
  // Pages with those ids, and a form posted from the browser with one.
  for (const [server, id] of attempts) {
    await first.page.goto(server + "/smsSend.html?" + id);
    assert.match(new URL(first.page.url()).pathname, /^\/(accessError|login)\.html$/, server + " " + id);
  }
  await first.page.goto(base + "/login.html?start");
  await postFromPage(first.page, [["userid", staleId], ["fileName", "smsSend.html"], ["encType", "0"],
    ["smsText", "from a stale page"], ["smsNumbers", "+4915100000077"]], /\/(accessError|login)\.html$/);
  await assertSanePage(first.page, "stale post");
  assert.deepEqual(unitState(), before);
  for (const { page, problems } of [first, second, admin]) {
    assert.deepEqual(problems, []);
    await page.context().close();
  }
});

test("forms with missing fields or values over the limits end in the alert or a sane page", async () => {
  // Unknown recipients: nothing reaches the modem, whatever the text.
  const nobody = ["smsGroups", "no-such-group-access"];
  const long = (n) => "x".repeat(n);
  for (const user of [["sue", "sue-secret"], ["admin", "admin"]]) {
    const { page, problems, dialogs } = await watchedPage([notAllowed, "Message too long", "Command too long",
      "The form is too large", "admin from"]);
    const id = await logIn(page, ...user);
    const before = unitState();
    const cases = [
      // no fileName
      { fields: [["userid", id], ["command1", "get sms inbox"]], landing: /\.html(\?|$)/ },
      // no userid
      { fields: [["fileName", "smsSend.html"], ["encType", "0"], ["smsText", "Hi"], nobody],
        landing: /\/(accessError|login)\.html$/ },
      // an empty command
      { fields: [["userid", id], ["fileName", "smsSent.html?" + id], ["command1", ""]], landing: /\/smsSent\.html\?/ },
      // a Send SMS form without text or recipients
      { fields: [["userid", id], ["fileName", "smsSend.html?sent"], ["encType", "0"]], landing: /\/smsSend\.html\?/,
        reachesOutbox: true },
      // 2,000 characters, as text and as Unicode codes
      { fields: [["userid", id], ["fileName", "smsSend.html?sent"], ["encType", "0"], ["smsText", long(2000)], nobody],
        landing: /\/smsSend\.html\?/, reachesOutbox: true },
      { fields: [["userid", id], ["fileName", "smsSend.html?sent"], ["encType", "2"],
                 ["smsText", Array(2000).fill("41").join(";")], nobody], landing: /\/smsSend\.html\?/ },
      // 80 fields: a command past the 70th is not seen
      { fields: [["userid", id], ["fileName", "smsSent.html?" + id],
                 ...Array.from({ length: 76 }, (_, i) => ["field" + i, "v"]),
                 ["command1", "set user mallory mallory-pw Sender"]], landing: /\/smsSent\.html\?/ },
      // a 10 KB body
      { fields: [["userid", id], ["fileName", "smsSend.html?sent"], ["encType", "0"], ["smsText", long(10000)], nobody],
        landing: /\/smsSend\.html\?/ },
      { fields: [["userid", id], ["fileName", "smsSend.html"], ["command1", "set host hostname " + long(10000)]],
        landing: /\/smsSend\.html\?/ },
    // Other test files count the SMS user's outbox: he leaves nothing there.
    ].filter((c) => !c.reachesOutbox || user[0] === "admin");
    for (const { fields, landing } of cases) {
      const what = user[0] + ": " + fields.map(([name, value]) => name + "=" + String(value).slice(0, 20)).join("&")
        .slice(0, 120);
      await page.goto(at(id, "smsSend.html", "&start"));
      dialogs.length = 0;
      try {
        await postFromPage(page, fields, landing);
      } catch (error) {
        assert.fail(what + ": " + error.message);
      }
      await page.waitForLoadState("load");
      await assertSanePage(page, what);
      assert.deepEqual(problems, [], what);
      assert.ok(dialogs.length <= 1, what + ": " + dialogs.join(" | "));
      assert.deepEqual(unitState(), before, what);
      // A refused administrator page would show the access error; an answer
      // never leads elsewhere than the unit's pages.
      assert.ok(page.url().startsWith(base + "/"), what + ": " + page.url());
    }
    // The raw answers: never an error status or an empty body.
    for (const { fields } of cases) {
      const answer = await page.request.post(formgate, { form: Object.fromEntries(fields), maxRedirects: 0 });
      assert.ok([200, 302].includes(answer.status()), "status " + answer.status());
      if (answer.status() === 200) assert.match(await answer.text(), /<html><head>[\s\S]*window\.location/);
    }
    await page.context().close();
  }
});
