// What every browser test file shares: one Chromium, pages that fail on
// script errors and unexpected dialogs, the log-in, screenshots and the
// simulated modem's control. The unit is started by tests/browser/unit.sh.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { chromium } from "playwright-core";

export const root = process.env.ZEPT_ROOT;
export const base = process.env.ZEPT_WEB_URL;
export const bin = process.env.ZEPT_BIN_DIR;
export const results = process.env.ZEPT_BROWSER_RESULTS;
export const desktop = { width: 1280, height: 800 };
export const phone = { width: 390, height: 844 };

// The administrator's menu sections, in order.
export const adminSections = ["Home", "Messages", "Address Book", "Triggers", "Statistics & Logs", "SMS Settings", "System"];

export let browser;

// Each test file calls this once at its top.
export function useBrowser() {
  before(async () => {
    // This machine has no network beyond loopback: no background fetches.
    browser = await chromium.launch({
      executablePath: process.env.CHROMIUM,
      args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync"],
    });
  });
  after(async () => { await browser?.close(); });
}

// A login of a user who still has a session elsewhere tells that the other
// one ends; which file's login meets one depends on the order of the files.
function isLoginNotice(message) {
  return /^(User )?\S+ from \S+ will be logged out\.$/.test(message);
}

// A page that records every script error, failed request and dialog;
// `expect` lists the confirm questions and alerts it accepts (by their
// beginning), anything else ends up in `problems`.
export async function watchedPage(expect = [], viewport = desktop) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const problems = [];
  const dialogs = [];
  page.on("pageerror", (error) => problems.push("script error: " + error.message));
  page.on("requestfailed", (request) => {
    // A navigation that replaces a page still loading aborts its requests.
    if (request.failure()?.errorText !== "net::ERR_ABORTED") problems.push("request failed: " + request.url());
  });
  page.on("response", (response) => {
    if (response.status() >= 400) problems.push("HTTP " + response.status() + ": " + response.url());
  });
  page.on("dialog", async (dialog) => {
    dialogs.push(dialog.message());
    if (expect.some((text) => dialog.message().startsWith(text)) || isLoginNotice(dialog.message())) {
      await dialog.accept();
    } else {
      problems.push(dialog.type() + ": " + dialog.message());
      await dialog.dismiss();
    }
  });
  return { page, problems, dialogs };
}

// Logs in through the login page; returns the session id.
export async function logIn(page, user = "admin", password = "admin") {
  await page.goto(base + "/login.html");
  await page.fill("#userName", user);
  await page.fill("#password", password);
  await Promise.all([page.waitForURL(/\/(home|smsSend)\.html\?[0-9]+$/), page.click("#loginButton")]);
  return new URL(page.url()).search.slice(1);
}

// The address of a page of this session: at(id, "smsPhone.html", "&[null]&1&5").
export function at(id, file, args = "") {
  return base + "/" + file + "?" + id + args;
}

export async function screenshot(page, name) {
  await page.screenshot({ path: path.join(results, name + ".png"), fullPage: true });
}

// The page at 1280x800 and at phone size.
export async function screenshots(page, name) {
  await page.setViewportSize(desktop);
  await screenshot(page, name + "-desktop");
  await page.setViewportSize(phone);
  await screenshot(page, name + "-phone");
  await page.setViewportSize(desktop);
}

export async function submitAndLand(page, selector, landing) {
  await Promise.all([page.waitForURL(landing), page.click(selector)]);
}

export function unitFile(relative) {
  return path.join(root, relative);
}

export function readUnitFile(relative) {
  return fs.readFileSync(unitFile(relative), "latin1");
}

export function modem(...command) {
  return execFileSync(path.join(bin, "modemctl"), ["--control", unitFile("var/run/modemsim.ctl"), ...command],
    { encoding: "utf8" });
}

// The messages the simulated modem has accepted for sending.
export function submitted() {
  return modem("submitted").split("\n").filter((line) => line.startsWith("message "));
}

export async function eventually(check, what, seconds = 20) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) assert.fail("gave up waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// A second client address: connections to the forwarder this returns reach
// the web server from localAddress (such as 127.0.0.2), as another
// machine's browser would.
export function forwarderFrom(localAddress) {
  const target = new URL(base);
  return new Promise((resolve) => {
    const server = net.createServer((client) => {
      const upstream = net.connect({ host: target.hostname, port: Number(target.port || 80), localAddress });
      const end = () => { client.destroy(); upstream.destroy(); };
      client.on("error", end);
      upstream.on("error", end);
      client.pipe(upstream);
      upstream.pipe(client);
    });
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}
