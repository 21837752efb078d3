// The administration pages as a person uses them: logging in, a refused
// password, an SMS user's start page, a message typed on the Send SMS page
// reaching the modem, and a page address that is useless from another
// address. Run by tests/browser/run inside a sandboxed unit.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { root, base, bin, desktop, phone, adminSections, browser, useBrowser, screenshot, modem, submitted, eventually,
  forwarderFrom }
  from "./support.mjs";

useBrowser();

let otherAddress;

before(async () => { otherAddress = await forwarderFrom("127.0.0.2"); });

after(() => { otherAddress?.close(); });

async function newPage(viewport = desktop) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  page.on("dialog", (dialog) => dialog.accept());
  return page;
}

async function logIn(page, user, password) {
  await page.goto(base + "/login.html");
  await page.fill("#userName", user);
  await page.fill("#password", password);
  await Promise.all([page.waitForURL(/\/(home|smsSend)\.html\?[0-9]+$/), page.click("#loginButton")]);
  return new URL(page.url());
}


function sessionFile() {
  return fs.readFileSync(path.join(root, "var/run/.session_file"));
}

// The users and addresses in the session file.
function sessions() {
  const bytes = sessionFile();
  const text = (at) => bytes.subarray(at, bytes.indexOf(0, at)).toString("latin1");
  const list = [];
  for (let at = 0; at + 108 <= bytes.length; at += 108) {
    list.push({ ip: text(at), user: text(at + 50), id: bytes.readInt32BE(at + 100) });
  }
  return list;
}




test("the administrator logs in and lands on the home page", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  await page.waitForURL(/\/login\.html$/);
  await screenshot(page, "login-desktop");
  await page.setViewportSize(phone);
  await screenshot(page, "login-phone");
  await page.setViewportSize(desktop);
  const address = await logIn(page, "admin", "admin");
  assert.equal(address.pathname, "/home.html");
  const id = Number(address.search.slice(1));
  assert.ok(id >= 2985, "session id " + id);
  assert.equal(await page.locator("h1").textContent(), "Home");
  assert.deepEqual(await page.locator("#mainNav a").allTextContents(),
    adminSections);
  assert.ok(!page.url().includes("admin"), "no credentials in the address");
  assert.deepEqual(sessions().find((s) => s.user === "admin"), { ip: "127.0.0.1", user: "admin", id });
  await screenshot(page, "home-desktop");
  await page.setViewportSize(phone);
  await screenshot(page, "home-phone");
  await page.context().close();
});

test("a wrong password shows the alert and the login page again", async () => {
  const page = await newPage();
  const before = sessionFile();
  const alerts = [];
  page.removeAllListeners("dialog");
  page.on("dialog", (dialog) => { alerts.push(dialog.message()); dialog.accept(); });
  await page.goto(base + "/login.html");
  await page.fill("#userName", "admin");
  await page.fill("#password", "not-the-password");
  await page.click("#loginButton");
  await page.waitForURL(/\/login\.html$/);
  assert.deepEqual(alerts, ["Authentication Failed, Relogin"]);
  assert.deepEqual(sessionFile(), before);
  const page_text = await page.content();
  assert.ok(!page_text.includes("not-the-password"));
  await page.context().close();
});

test("an SMS user lands on the Send SMS page and may not open the address book", async () => {
  const page = await newPage(phone);
  const address = await logIn(page, "sue", "sue-secret");
  assert.equal(address.pathname, "/smsSend.html");
  assert.deepEqual(await page.locator("#mainNav a").allTextContents(), ["Home", "Messages"]);
  assert.deepEqual(await page.locator("#subNav a").allTextContents(), ["Send SMS", "Inbox", "Outbox"]);
  await screenshot(page, "send-phone");
  await page.goto(base + "/smsPhone.html" + address.search + "&[null]&1&5");
  await page.waitForURL(/\/accessError\.html$/);
  await page.context().close();
});

async function sendFromPage(page, fields) {
  await page.fill("#smsMessage", fields.text);
  await page.fill("#numbers", fields.numbers);
  if (fields.encoding !== undefined) await page.selectOption("#enctypes", String(fields.encoding));
  await Promise.all([page.waitForURL(/\/smsSend\.html\?[0-9]+$/), page.click("#sendButton")]);
  await page.locator("#sentNotice").waitFor({ state: "visible" });
}

test("a message typed on the Send SMS page reaches the modem once and the outbox", async () => {
  modem("clear-submitted");
  const page = await newPage();
  await logIn(page, "admin", "admin");
  await page.click("#mainNav >> text=Messages");
  await page.waitForURL(/\/smsSend\.html\?[0-9]+$/);
  await page.fill("#smsMessage", "Hello from the browser");
  await screenshot(page, "send-desktop");
  await sendFromPage(page, { text: "Hello from the browser", numbers: "+4915112345678" });
  await screenshot(page, "sent-desktop");
  await eventually(() => submitted().length === 1, "the message at the modem");
  const outbox = await eventually(() => {
    const list = execFileSync(path.join(bin, "outbox-list"), ["admin"], { encoding: "utf8" });
    return list.includes("Hello from the browser") ? list : null;
  }, "the outbox record");
  assert.match(outbox, /\+4915112345678/);
  const [message] = submitted();
  assert.match(message, /number=\+4915112345678 /);
  assert.match(message, /encoding=gsm7 /);
  assert.match(message, /text=Hello from the browser$/);
  // Still once, after the outbox has it.
  assert.equal(submitted().length, 1);
  await page.context().close();
});

test("a Unicode message travels as its characters", async () => {
  modem("clear-submitted");
  const page = await newPage();
  await logIn(page, "admin", "admin");
  await page.goto(page.url().replace("home.html", "smsSend.html"));
  await sendFromPage(page, { text: "Привет, мир", numbers: "+4915100000001", encoding: 2 });
  await eventually(() => submitted().length === 1, "the message at the modem");
  const [message] = submitted();
  assert.match(message, /encoding=ucs2 /);
  assert.match(message, / data=041F04400438043204350442002C0020043C04380440 text=Привет, мир$/);
  await page.context().close();
});

test("a message the unit refuses stays as typed; one it takes keeps its Latin-1 letters", async () => {
  modem("clear-submitted");
  const page = await newPage();
  const alerts = [];
  page.removeAllListeners("dialog");
  page.on("dialog", (dialog) => { alerts.push(dialog.message()); dialog.accept(); });
  page.on("pageerror", (error) => alerts.push("script error: " + error.message));
  await logIn(page, "admin", "admin");
  const sendPage = page.url().replace("home.html", "smsSend.html");
  await page.goto(sendPage);
  alerts.length = 0;  // the login's notice of an older session
  const text = "Caf\u00e9 at 5 \u00a3 & \"more\"";
  // The unit's refusal, as the form handler answers one.
  await page.route("**/cgi-bin/formgate", (route) => route.fulfill({
    status: 200, contentType: "text/html",
    body: "<html><head><script> alert('Message too long'); </script>" +
          "<script> window.location = '/smsSend.html?1'; </script></head><body></body></html>",
  }));
  await page.fill("#smsMessage", text);
  await page.fill("#numbers", "+4915100000002");
  await page.click("#sendButton");
  await eventually(() => alerts.length === 1, "the refusal's alert");
  assert.deepEqual(alerts, ["Message too long"]);
  assert.equal(page.url(), sendPage);
  assert.equal(await page.inputValue("#smsMessage"), text);
  assert.equal(await page.inputValue("#numbers"), "+4915100000002");
  // The same text through the real form handler.
  await page.unroute("**/cgi-bin/formgate");
  await Promise.all([page.waitForURL(/\/smsSend\.html\?[0-9]+$/), page.click("#sendButton")]);
  await page.locator("#sentNotice").waitFor({ state: "visible" });
  await eventually(() => submitted().length === 1, "the message at the modem");
  assert.match(submitted()[0], /text=Caf\u00e9 at 5 \u00a3 & "more"$/);
  assert.deepEqual(alerts, ["Message too long"]);
  await page.context().close();
});

test("a page address is of no use from another address", async () => {
  modem("clear-submitted");
  const owner = await newPage();
  const address = await logIn(owner, "admin", "admin");
  const id = address.search.slice(1);
  const elsewhere = "http://127.0.0.1:" + otherAddress.address().port;
  const intruder = await newPage();
  await intruder.goto(elsewhere + "/home.html?" + id);
  await intruder.waitForURL(/\/accessError\.html$/);
  await screenshot(intruder, "access-error-desktop");
  await intruder.goto(elsewhere + "/smsSend.html?" + id);
  await intruder.waitForURL(/\/accessError\.html$/);
  // The shared start page leads only the owner's browser on.
  await intruder.goto(elsewhere + "/");
  await intruder.waitForURL(/\/login\.html$/);
  // A form posted with the owner's id from there reaches nobody.
  const answer = await intruder.request.post(elsewhere + "/cgi-bin/formgate", {
    form: { fileName: "smsSend.html", userid: id, PriorityType: "2", encType: "0", smsText: "stolen",
            smsNumbers: "+4915199999999" },
    maxRedirects: 0,
  });
  assert.equal(answer.status(), 302);
  assert.equal(answer.headers()["location"], "/accessError.html");
  // The owner still works.
  await owner.goto(base + "/smsSend.html?" + id);
  assert.equal(await owner.locator("h1").textContent(), "Send SMS");
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(submitted().length, 0);
  await owner.context().close();
  await intruder.context().close();
});
