// The address book's pop-up pickers, its CSV import and export, and paging
// through a big book, as the administrator uses them. Run by
// tests/browser/run inside a sandboxed unit.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { base, useBrowser, watchedPage, logIn, screenshots, submitAndLand, readUnitFile } from "./support.mjs";

useBrowser();

// A picker closes itself once it has handed its choice back.
const closedByItsClick = (error) => { if (!/closed/.test(error.message)) throw error; };

// Each log-in pushes out the administrator's session of the test before.
const replaced = "admin from";
const pad = (n, width) => String(n).padStart(width, "0");

// One CSV field as a spreadsheet writes it.
function csvField(text) {
  return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
}

// Cells of CSV lines (quoted fields with commas and doubled quotes).
function parseCsv(text) {
  return text.split(/\r?\n/).filter((line) => line !== "").map((line) => {
    const cells = [];
    let cell = "", quoted = false;
    for (let i = 0; i < line.length; i++) {
      const c = line[i];
      if (quoted && c === '"' && line[i + 1] === '"') { cell += '"'; i++; }
      else if (c === '"') quoted = !quoted;
      else if (c === "," && !quoted) { cells.push(cell); cell = ""; }
      else cell += c;
    }
    cells.push(cell);
    return cells;
  });
}

// The book's own contacts: outside text with markup, quotes and "&".
const lastNames = ["<b>Bold</b>", "O'Neil & Co", "\"Quoted\", Ltd", "<script>alert(1)</script>", "plain"];
const imported = Array.from({ length: 100 }, (_, i) => ({
  first: "Bk" + pad(i, 3),
  last: lastNames[i % lastNames.length],
  number: "+4917100" + pad(i, 5),
  note: i % 3 === 0 ? "" : "note & <i>" + i + "</i> \"q\"",
}));
// The import keeps no double quote: each becomes a blank.
const stored = (text) => text.replace(/"/g, " ");

async function upload(page, at, name, text) {
  await page.goto(at("ieImport.html"));
  await page.setInputFiles("#csvfile", { name, mimeType: "text/csv", buffer: Buffer.from(text, "latin1") });
  await page.click("#uploadButton");
}

async function importCsv(page, at, name, text) {
  await Promise.all([page.waitForURL(/\/ieImportfmt\.html\?/), upload(page, at, name, text)]);
  await submitAndLand(page, "#importButton", /\/ieImporting\.html\?/);
  assert.ok(await page.locator("#importDone").isVisible());
}

// The ten names a page of the address book shows.
const shownNames = async (page) =>
  (await page.locator("table.list td[id$='1']").allTextContents()).map((n) => n.trim());

async function postCommands(page, id, commands) {
  const form = { userid: id, fileName: "home.html" };
  commands.forEach((command, i) => { form["command" + (i + 1)] = command; });
  const answer = await page.request.post(base + "/cgi-bin/formgate", { form });
  assert.equal(answer.status(), 200);
  assert.doesNotMatch(await answer.text(), /alert\(/);
}
const postCommand = (page, id, command) => postCommands(page, id, [command]);

// The contacts a test brought in leave with it: the other files share the
// book and look for theirs on its first pages.
async function deleteContacts(page, id, pairs) {
  const commands = [];
  for (let i = 0; i < pairs.length; i += 50) {
    commands.push("del-sms phone_book " + pairs.slice(i, i + 50).map(([name, number]) => name + "^|^" + number + "^|^").join(""));
  }
  await postCommands(page, id, commands);
}

test("a CSV file of 100 contacts comes in through its column choice and goes out again", async () => {
  const { page, problems, dialogs } = await watchedPage([replaced, "Invalid CSV", "The file is empty.", "Column 2 is chosen"]);
  const id = await logIn(page);
  const at = (file, args = "") => base + "/" + file + "?" + id + args;

  // Files the unit refuses, each with its alert, back on the upload page.
  await page.goto(at("ieImport.html"));
  await screenshots(page, "import");
  await upload(page, at, "empty.csv", "");
  assert.equal(dialogs.pop(), "The file is empty.");
  for (const [text, alert] of [
    [" \r\n\r\n", "Invalid CSV"],
    ["Refused One,+4917000000001\nRefused Two,\n", "Invalid CSV - name or phone number field is empty"],
  ]) {
    if (alert === "Invalid CSV") {
      await Promise.all([page.waitForURL(/\/ieImport\.html\?/), upload(page, at, "bad.csv", text)]);
    } else {
      await Promise.all([page.waitForURL(/\/ieImportfmt\.html\?/), upload(page, at, "bad.csv", text)]);
      await submitAndLand(page, "#importButton", /\/ieImport\.html\?/);
    }
    await page.waitForLoadState("load");
    assert.equal(dialogs.pop(), alert);
  }
  assert.equal((await page.goto(at("smsPhone.html", "&Refused&1&5")), await page.locator("text=Search is Unsuccessful.").count()), 1);

  // The file's own column order; the page guesses the columns by the heading.
  const csv = "Phone,First name,Last name,Note\r\n" + imported.map((c) =>
    [c.number, c.first, c.last, c.note].map(csvField).join(",")).join("\r\n") + "\r\n";
  await Promise.all([page.waitForURL(/\/ieImportfmt\.html\?/), upload(page, at, "book.csv", csv)]);
  assert.deepEqual(await page.locator("#previewRow td").allTextContents(), ["Phone", "First name", "Last name", "Note"]);
  for (const [field, column] of [["csvFilefrm1", "2"], ["csvFilefrm2", "3"], ["csvFilefrm3", "1"], ["csvFilefrm4", "4"]]) {
    assert.equal(await page.locator("#" + field).inputValue(), column, field);
  }
  await screenshots(page, "import-columns");
  // A column chosen twice is refused before anything is posted.
  await page.selectOption("#csvFilefrm2", "2");
  await page.click("#importButton");
  assert.match(dialogs.pop() || "", /^Column 2 is chosen for both/);
  await page.selectOption("#csvFilefrm2", "3");
  await submitAndLand(page, "#importButton", /\/ieImporting\.html\?/);
  assert.ok(await page.locator("#importDone").isVisible());
  await screenshots(page, "import-done");

  // In the address book, markup and quotes as text.
  await page.goto(at("smsPhone.html", "&Bk&1&5"));
  assert.equal(await page.locator(".navigator").evaluate((n) => n.firstChild.textContent.trim()), "Page 1 of 10");
  assert.deepEqual(await shownNames(page), imported.slice(0, 10).map((c) => stored(c.first + " " + c.last)));
  await page.goto(at("viewDescription.html", "&2"));
  assert.equal(await page.locator("textarea[name=newdescrp]").inputValue(), stored(imported[1].note));

  // The export, downloaded, holds what came in.
  await page.goto(at("ieExport.html"));
  assert.ok(!(await page.locator("#downloadLink").isVisible()));
  await submitAndLand(page, "#exportButton", /\/ieExport\.html\?[0-9]+&1$/);
  await screenshots(page, "export");
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#downloadLink")]);
  const exported = parseCsv(fs.readFileSync(await download.path(), "latin1"));
  assert.deepEqual(exported[0], ["Firstname", "Lastname", "Description", "Phone-Number"]);
  const ours = exported.filter((cells) => cells[0].startsWith("Bk")).sort((a, b) => a[0].localeCompare(b[0]));
  assert.deepEqual(ours, imported.map((c) => [c.first, stored(c.last), stored(c.note), c.number]));
  // The page offers the file once; the download needs the session.
  await page.reload();
  assert.ok(!(await page.locator("#downloadLink").isVisible()));
  const stranger = await page.request.get(base + "/cgi-bin/abexport?1234", { maxRedirects: 0 });
  assert.equal(stranger.status(), 302);
  assert.match(stranger.headers().location, /accessError\.html/);
  await deleteContacts(page, id, imported.map((c) => [stored(c.first + " " + c.last), c.number]));
  await page.goto(at("smsPhone.html", "&Bk&1&5"));
  assert.equal(await page.locator("text=Search is Unsuccessful.").count(), 1);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("the pickers hand the ticked contacts and groups to the window that opened them", async () => {
  const { page, problems } = await watchedPage([replaced]);
  const id = await logIn(page);
  const at = (file, args = "") => base + "/" + file + "?" + id + args;
  // In the book's order: "<" before "O".
  const pickers = [["Picker <Two> & 'Co'", "+4917200000002"], ["Picker One", "+4917200000001"]];
  await importCsv(page, at, "pick.csv", pickers.map((p) => p.map(csvField).join(",")).join("\n") + "\n");
  await postCommand(page, id, "add-sms groups Picker & group^|^[null]^|^");

  // Any page that holds the selectors of the trigger forms opens them.
  await page.goto(at("home.html"));
  await page.evaluate(() => {
    document.body.insertAdjacentHTML("beforeend",
      '<select id="tonos" multiple></select><select id="togrps" multiple></select><input name="nousrs" value="0">');
  });
  const open = async (address) => {
    const [popup] = await Promise.all([page.waitForEvent("popup"),
      page.evaluate((a) => window.open(a, "picker", "width=450,height=450"), address)]);
    await popup.waitForLoadState("load");
    popup.on("pageerror", (error) => problems.push("script error: " + error.message));
    return popup;
  };

  let popup = await open("/viewPhone.html?" + id + "&Picker&1");
  assert.deepEqual(await shownNames(popup), pickers.map((p) => p[0]));
  await screenshots(popup, "pick-senders");
  await popup.check("#list1");
  await popup.check("#list2");
  await Promise.all([popup.waitForEvent("close"), popup.click("input[value=Add]").catch(closedByItsClick)]);
  assert.deepEqual(await page.locator("#tonos option").evaluateAll((o) => o.map((x) => [x.value, x.textContent])),
    pickers.map((p) => [p[0] + "^|^" + p[1] + "^|^", p[0]]));

  popup = await open("/viewGrp.html?" + id + "&0&1");
  const box = popup.locator("input[name=list][value='Picker & group']");
  await box.check();
  await screenshots(popup, "pick-groups");
  await Promise.all([popup.waitForEvent("close"), popup.click("input[value=Add]").catch(closedByItsClick)]);
  assert.deepEqual(await page.locator("#togrps option").allTextContents(), ["Picker & group"]);
  assert.equal(await page.locator("input[name=nousrs]").inputValue(), "1");

  // The authorised-sender picker adds at once; its opener shows the list.
  popup = await open("/viewPhAuthusrs.html?" + id + "&Picker&1");
  await popup.check("#list1");
  await Promise.all([popup.waitForEvent("close"), page.waitForURL(/\/trigAuthlist\.html\?/),
    popup.click("input[value=Add]").catch(closedByItsClick)]);
  assert.ok(readUnitFile("var/config/authenticate_list").includes(pickers[0][0] + "^|^" + pickers[0][1]));
  assert.ok(!readUnitFile("var/config/authenticate_list").includes(pickers[1][1]));

  await postCommand(page, id, "del-sms trigger auth-list " + pickers[0][0] + "^|^" + pickers[0][1] + "^|^");
  await postCommand(page, id, "del-sms groups Picker & group^|^");
  await deleteContacts(page, id, pickers);
  await page.goto(at("smsPhone.html", "&Picker&1&5"));
  assert.equal(await page.locator("text=Search is Unsuccessful.").count(), 1);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("1,000 contacts page by page: first, next, last, a page by number and a search", async () => {
  const { page, problems, dialogs } = await watchedPage([replaced, "Enter a page number"]);
  const id = await logIn(page);
  const at = (file, args = "") => base + "/" + file + "?" + id + args;
  const names = Array.from({ length: 1000 }, (_, i) => "Pg" + pad(i, 4));
  await importCsv(page, at, "thousand.csv",
    "Name,Number\n" + names.map((n, i) => n + ",+4917300" + pad(i, 5)).join("\n") + "\n");

  const page_ = async (label) => {
    const href = await page.locator(".navigator a").evaluateAll(
      (links, text) => links.find((a) => a.textContent.trim() === text)?.getAttribute("href"), label);
    assert.ok(href, "no link " + label);
    await Promise.all([page.waitForURL((url) => url.href.endsWith(href)), page.click(`.navigator a[href="${href}"]`)]);
  };
  const where = async () => [await page.locator(".navigator").evaluate((n) => n.firstChild.textContent.trim()),
                             (await shownNames(page))[0]];
  await page.goto(at("smsPhone.html", "&Pg&1&5"));
  assert.deepEqual(await where(), ["Page 1 of 100", "Pg0000"]);
  await screenshots(page, "book-pages");
  for (const [label, expected] of [
    ["2", ["Page 2 of 100", "Pg0010"]],
    [">", ["Page 11 of 100", "Pg0100"]],
    ["Last >>", ["Page 100 of 100", "Pg0990"]],
    ["<< First", ["Page 1 of 100", "Pg0000"]],
  ]) {
    await page_(label);
    assert.deepEqual(await where(), expected, label);
  }
  assert.equal((await shownNames(page)).length, 10);

  await page.fill("input[name=pg_no]", "57");
  await Promise.all([page.waitForURL(/&561&5$/), page.click(".navigator input[value=Go]")]);
  assert.deepEqual(await where(), ["Page 57 of 100", "Pg0560"]);
  await page.fill("input[name=pg_no]", "101");
  await page.click(".navigator input[value=Go]");
  assert.equal(dialogs.pop(), "Enter a page number from 1 to 100.");

  // A search narrows the book and keeps its text on the page links.
  await page.fill("input[name=searchtxt]", "Pg05");
  await Promise.all([page.waitForURL(/&Pg05&1&5$/), page.click("input[value=Search]")]);
  assert.deepEqual(await where(), ["Page 1 of 10", "Pg0500"]);
  await page_("10");
  assert.deepEqual(await shownNames(page), names.slice(590, 600));
  await page.fill("input[name=searchtxt]", "Pgx");
  await Promise.all([page.waitForURL(/&Pgx&1&5$/), page.click("input[value=Search]")]);
  assert.equal(await page.locator("text=Search is Unsuccessful.").count(), 1);
  await deleteContacts(page, id, names.map((n, i) => [n, "+4917300" + pad(i, 5)]));
  await page.goto(at("smsPhone.html", "&Pg&1&5"));
  assert.equal(await page.locator("text=Search is Unsuccessful.").count(), 1);
  assert.deepEqual(problems, []);
  await page.context().close();
});
