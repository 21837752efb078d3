// The statistics, log and load-balancer pages as the administrator uses
// them: the counts after real traffic and their charts, logs holding markup
// shown as text, the HTTP send history and failures, the slaves' loads, the
// home page's figures. Run by tests/browser/run inside a sandboxed unit.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { base, at, useBrowser, watchedPage, logIn, screenshots, submitted, modem, eventually, unitFile }
  from "./support.mjs";

useBrowser();

// Logging in again ends the user's earlier session, with a notice.
const relogin = ["admin from", "sue from"];

const markup = "<script>alert('log')</script> & \"quoted\"";

// Appends lines to a unit log; the unit itself files no log lines here.
function appendLog(relative, lines) {
  fs.appendFileSync(unitFile(relative), lines.map((line) => line + "\n").join(""), "latin1");
}

function countLines(relative, pattern) {
  return fs.readFileSync(unitFile(relative), "latin1").split("\n").filter((line) => line.includes(pattern)).length;
}

// A status record of the send interface (72 bytes: id, code in the upper
// bits of a 16-bit word, the local time as eleven words).
function statusRecord(id, code) {
  const record = Buffer.alloc(72);
  record.writeInt32BE(id, 0);
  record.writeUInt16BE(code << 6, 4);
  // 05:52:01 on Tuesday 15 December 2026.
  [1, 52, 5, 15, 11, 126, 2, 348, 0, 0, 0].forEach((word, i) => record.writeInt32BE(word, 8 + 4 * i));
  return record;
}

// Two records after whatever the status file holds, one done, one failed;
// `restore` puts the file back as it was for the tests that follow.
function addStatusRecords() {
  const file = unitFile("var/config/api_stat.st");
  const saved = fs.existsSync(file) ? fs.readFileSync(file) : null;
  let bytes = saved ?? Buffer.alloc(4);
  if (bytes.length < 4) bytes = Buffer.concat([bytes, Buffer.alloc(4 - bytes.length)]);
  const whole = Math.floor((bytes.length - 4) / 72);
  const first = whole > 0 ? bytes.readInt32BE(4) : 7100;
  const done = first + whole;
  fs.writeFileSync(file, Buffer.concat([bytes.subarray(0, 4 + whole * 72), statusRecord(done, 0),
    statusRecord(done + 1, 612)]));
  const restore = () => { if (saved === null) fs.rmSync(file, { force: true }); else fs.writeFileSync(file, saved); };
  return { done, failed: done + 1, restore };
}

async function statisticsTable(page) {
  const rows = await page.locator("#smsStatistics tr").evaluateAll((trs) =>
    trs.map((tr) => Array.from(tr.querySelectorAll("td")).map((td) => td.textContent.trim())));
  return Object.fromEntries(rows.filter((cells) => cells.length === 2));
}

async function bars(page, chart) {
  return page.locator(chart + " rect.bar").evaluateAll((rects) =>
    Object.fromEntries(rects.map((rect) => [rect.dataset.label ?? "", Number(rect.dataset.value)])));
}

// The log view shows `text` as text: no element came from it.
async function assertLogShows(page, scope, text) {
  const log = page.locator(scope + " pre.log");
  assert.ok((await log.textContent()).includes(text), scope + " lacks " + text);
  assert.equal(await log.locator("script, b").count(), 0);
}

test("the statistics count real traffic and draw it", async () => {
  const { page, problems } = await watchedPage(relogin);
  const id = await logIn(page);

  // One message sent from the Send SMS page, one received through the modem.
  modem("clear-submitted");
  await page.goto(at(id, "smsSend.html"));
  await page.fill("#smsMessage", "Counted by the statistics");
  await page.fill("#numbers", "+4915100000071");
  await Promise.all([page.waitForURL(/\/smsSend\.html\?[0-9]+$/), page.click("#sendButton")]);
  await eventually(() => submitted().some((line) => line.includes("Counted by the statistics")), "the message at the modem");
  modem("inject", "+4915100000072", "--", "Received for the statistics");
  appendLog("var/log/modem0_fail.log", ["Dec 15 05:52:01 zept modem: faillog: [FAILED TO] : +4915100000073 : [MSG] : "
    + markup]);
  const failed = countLines("var/log/modem0_fail.log", "FAILED TO");

  const values = await eventually(async () => {
    await page.goto(at(id, "statsTextwell.html", "&1"));
    const table = await statisticsTable(page);
    return Number(table["Messages Sent"]) > 0 && Number(table["Messages in Inbox"]) > 0 ? table : null;
  }, "the sent and received counts");
  assert.deepEqual(await bars(page, "#messageChart"), {
    Sent: Number(values["Messages Sent"]), Received: Number(values["Messages in Inbox"]), Failed: failed });
  assert.equal(await page.locator("#signalChart rect.bar").getAttribute("data-value"),
    String(parseInt(values["Signal Strength"], 10)));
  assert.match(await page.locator("#messageChart svg").getAttribute("aria-label"),
    new RegExp("Sent " + values["Messages Sent"] + ", Received " + values["Messages in Inbox"]));
  assert.deepEqual(Object.keys(await bars(page, "#jobChart")), ["Low", "Normal", "High"]);
  assert.equal(await page.locator("#modemSelect").inputValue(), "1");
  for (const label of ["SIM Status", "Signal Strength", "Entries in Outbox", "Broadcast Triggers Configured"]) {
    assert.notEqual(values[label] ?? "", "", label);
  }
  assert.match(await page.locator("#contactCount").textContent(), /^[0-9]+$/);
  await screenshots(page, "statistics");

  // A four-modem unit offers every modem; picking one opens its figures.
  const model = unitFile("var/run/model-no");
  const savedModel = fs.existsSync(model) ? fs.readFileSync(model) : null;
  try {
    fs.writeFileSync(model, "ZTQUA-X-W1-CM\n");
    await page.goto(at(id, "statsTextwell.html", "&1"));
    assert.deepEqual(await page.locator("#modemSelect option").allTextContents(),
      ["Modem 1", "Modem 2", "Modem 3", "Modem 4"]);
    await Promise.all([page.waitForURL(/\/statsTextwell\.html\?[0-9]+&3$/), page.selectOption("#modemSelect", "3")]);
    assert.equal(await page.locator("#modemSelect").inputValue(), "3");
    assert.match(await page.locator("#messageChart svg").getAttribute("aria-label"), /^Messages of modem 3: /);
    const third = await statisticsTable(page);
    assert.deepEqual(await bars(page, "#messageChart"), {
      Sent: Number(third["Messages Sent"]), Received: Number(third["Messages in Inbox"]), Failed: 0 });
    await page.goto(at(id, "statsSendlog.html", "&1"));
    await Promise.all([page.waitForURL(/\/statsSendlog\.html\?[0-9]+&2$/), page.selectOption("#modemSelect", "2")]);
    assert.match(await page.locator("#logView .empty").textContent(), /no entries/);
  } finally {
    if (savedModel === null) fs.rmSync(model, { force: true }); else fs.writeFileSync(model, savedModel);
  }

  assert.deepEqual(problems, []);
  await page.context().close();
});

test("the logs show their lines as text, per modem and per log name", async () => {
  const { page, problems } = await watchedPage(relogin);
  const id = await logIn(page);
  const logs = [
    ["statsSendlog.html", "var/log/modem0_sent.log", "sentlog: [SENT TO] : +4915100000074 : [MSG] : "],
    ["statsRecvlog.html", "var/log/modem0_recv.log", "recvlog: [RECV FROM] : +4915100000075 : [MSG] : "],
    ["statsSmsfaillog.html", "var/log/modem0_fail.log", "faillog: [FAILED TO] : +4915100000076 : [MSG] : "],
    ["statsLivelog.html", "var/log/modem0_live.log", "livelog: [SEND] : AT+CMGS "],
  ];
  for (const [file, log, line] of logs) {
    appendLog(log, [line + markup]);
    await page.goto(at(id, file, "&1"));
    await assertLogShows(page, "#logView", line + markup);
    assert.match(await page.locator(".lineCount").textContent(), /^[0-9]+ lines?$/);
  }
  // A long log scrolls inside its box and opens at its newest line.
  appendLog("var/log/modem0_live.log", Array.from({ length: 400 }, (_, i) => "livelog: [RECV] : +CSQ: 17,99 line " + i));
  await page.goto(at(id, "statsLivelog.html", "&1"));
  const scroll = await page.locator("#logView pre.log").evaluate((pre) =>
    ({ height: pre.scrollHeight, shown: pre.clientHeight, top: pre.scrollTop }));
  assert.ok(scroll.height > scroll.shown, "the log box scrolls");
  assert.ok(scroll.top + scroll.shown >= scroll.height - 2, "the newest lines are in view");
  await screenshots(page, "live-log");
  // A modem without a log of its own shows that, not an empty box.
  await page.goto(at(id, "statsSendlog.html", "&2"));
  assert.equal(await page.locator("#logView pre").count(), 0);
  assert.match(await page.locator("#logView .empty").textContent(), /no entries/);

  const unitLogs = [["systemlog", "var/log/system.log"], ["httprecvlog", "var/log/recv_api_live.log"],
                    ["spreaderlog", "var/log/spreader_live.log"]];
  for (const [name, log] of unitLogs) appendLog(log, [name + " line " + markup]);
  await page.goto(at(id, "statsLogtraces.html"));
  assert.equal(await page.locator("#logSelect").inputValue(), "systemlog");
  await assertLogShows(page, "#log-systemlog", "systemlog line " + markup);
  for (const [name] of unitLogs.slice(1)) {
    await page.selectOption("#logSelect", name);
    assert.ok(await page.locator("#log-" + name).isVisible());
    assert.ok(!(await page.locator("#log-systemlog").isVisible()));
    await assertLogShows(page, "#log-" + name, name + " line " + markup);
  }
  // The choice stays in the address.
  await page.reload();
  assert.equal(await page.locator("#logSelect").inputValue(), "spreaderlog");
  await page.selectOption("#logSelect", "tcpsentlivelog");
  assert.match(await page.locator("#log-tcpsentlivelog .empty").textContent(), /no entries/);
  await page.selectOption("#logSelect", "systemlog");
  await screenshots(page, "system-log");

  // The send interface's history keeps the done message, the failures the other.
  const { done, failed, restore } = addStatusRecords();
  try {
    await page.goto(at(id, "statsHttpsent.html"));
    const history = await page.locator("#logView pre.log").textContent();
    assert.match(history, new RegExp("\\[Tue Dec 15 05:52:01 2026\\] : \\[MSG ID\\] : +" + done + " \\[STATUS\\] : Done\n"));
    assert.ok(!history.includes(String(failed)));
    await screenshots(page, "http-history");
    await page.goto(at(id, "statsHttpfail.html"));
    const failures = await page.locator("#logView pre.log").textContent();
    assert.match(failures, new RegExp(": +" + failed + " \\[STATUS\\] : System Error\n"));
    assert.ok(!failures.includes(" " + done + " "));
  } finally {
    restore();
  }
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("the load balancer page charts the slaves' loads of a master only", async () => {
  const { page, problems } = await watchedPage(relogin);
  const id = await logIn(page);
  const config = unitFile("var/config/lb_conf");
  const stats = unitFile("var/tmp/ld_n_job_stats");
  const saved = fs.existsSync(config) ? fs.readFileSync(config) : null;
  try {
    fs.writeFileSync(config, "master enable\n");
    fs.writeFileSync(stats, "10.0.0.2 35 12\n10.0.0.3 70 20\n<b>slave&3</b> 5 1\n");
    await page.goto(at(id, "statsLbload.html"));
    const rows = await page.locator("#slaveLoads table.lb_stats tr").evaluateAll((trs) =>
      trs.map((tr) => Array.from(tr.querySelectorAll("td")).map((td) => td.textContent.trim())));
    assert.deepEqual(rows.filter((cells) => cells.length), [["10.0.0.2", "35", "12"], ["10.0.0.3", "70", "20"],
      ["<b>slave&3</b>", "5", "1"]]);
    assert.deepEqual(await bars(page, "#loadChart"), { "10.0.0.2": 35, "10.0.0.3": 70, "<b>slave&3</b>": 5 });
    assert.equal(await page.locator("#slaveLoads b, #loadChart b").count(), 0);
    await screenshots(page, "load-balancer");

    for (const role of ["slave enable\n", "master disable\n"]) {
      fs.writeFileSync(config, role);
      await page.goto(at(id, "statsLbload.html"));
      assert.match(await page.locator("#slaveLoads").textContent(), /Statistics Not Available As Master is Disabled/);
      assert.ok(!(await page.locator("#loadCard").isVisible()));
    }
  } finally {
    if (saved === null) fs.rmSync(config, { force: true }); else fs.writeFileSync(config, saved);
    fs.rmSync(stats, { force: true });
  }
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("the home page shows the administrator's figures, an SMS user neither those nor the statistics", async () => {
  const { page, problems } = await watchedPage(relogin);
  await logIn(page);
  assert.ok(await page.locator("#glance").isVisible());
  for (const figure of ["#contactCount", "#broadcastCount", "#actionCount"]) {
    assert.match(await page.locator(figure).textContent(), /^[0-9][0-9,]*$/);
  }
  assert.match(await page.locator("#statsTile").getAttribute("href"), /^\/statsTextwell\.html\?[0-9]+&1$/);
  await screenshots(page, "home-admin");
  await page.context().close();

  const sender = await watchedPage(relogin);
  const id = await logIn(sender.page, "sue", "sue-secret");
  await sender.page.goto(at(id, "home.html"));
  assert.ok(!(await sender.page.locator("#glance").isVisible()));
  assert.ok(!(await sender.page.locator("#statsTile").isVisible()));
  await sender.page.goto(base + "/statsTextwell.html?" + id + "&1");
  await sender.page.waitForURL(/\/accessError\.html$/);
  assert.deepEqual(problems.concat(sender.problems), []);
  await sender.page.context().close();
});
