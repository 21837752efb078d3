// The address book, group and SMS user pages as the administrator uses
// them: every page opens without a script error, contacts with markup in
// their names show as text, a group gets two members, an SMS user is added.
// Run by tests/browser/run inside a sandboxed unit.
import { test } from "node:test";
import assert from "node:assert/strict";
import { base, adminSections, useBrowser, watchedPage, logIn, screenshots, submitAndLand, readUnitFile } from "./support.mjs";

useBrowser();

const contacts = [
  ["<script>alert(1)</script>", "+4915100000011", "markup & \"quotes\""],
  ["Anna Berg", "+4915100000012", "first member"],
  ["Carl O'Neil", "+4915100000013", ""],
];

test("the administrator keeps the address book, a group and an SMS user", async () => {
  const { page, problems } = await watchedPage(["Delete"]);
  const id = await logIn(page);
  const at = (file, args = "") => base + "/" + file + "?" + id + args;

  assert.deepEqual(await page.locator("#mainNav a").allTextContents(),
    adminSections);
  assert.equal(await page.locator("#loginName").textContent(), "admin");

  // Every new page opens, the empty lists included.
  for (const [file, args] of [["smsPhone.html", "&[null]&1&5"], ["smsAddno.html", ""], ["smsGroups.html", "&0&1"],
                              ["smsAddgrp.html", ""], ["smsUsers.html", "&1"], ["smsAdduser.html", ""]]) {
    await page.goto(at(file, args));
    assert.equal(new URL(page.url()).pathname, "/" + file);
  }

  // A form checks its fields before it posts.
  await page.goto(at("smsAddno.html"));
  await page.fill("#newname", "Nobody");
  await page.fill("#newphno", "not a number");
  problems.length = 0;
  await page.click("#saveButton");
  assert.equal(problems.length, 1);
  assert.match(problems[0], /phone number/);
  problems.length = 0;
  assert.equal(new URL(page.url()).pathname, "/smsAddno.html");

  for (const [name, number, description] of contacts) {
    await page.goto(at("smsAddno.html"));
    await page.fill("#newname", name);
    await page.fill("#newphno", number);
    await page.fill("#newdescrp", description);
    await submitAndLand(page, "#saveButton", /\/smsPhone\.html\?/);
  }
  assert.equal(await page.locator("header .active").textContent(), "Address Book");
  await screenshots(page, "address-book");
  // Other test files keep contacts in the same book: each is found by name.
  const search = (name) => encodeURIComponent(name.replace(/ /g, "*^*"));
  for (const [name] of contacts) {
    await page.goto(at("smsPhone.html", "&" + search(name) + "&1&5"));
    const names = (await page.locator("table.list td[id$='1']").allTextContents()).map((n) => n.trim());
    assert.ok(names.includes(name), name + " in " + names.join(","));
  }
  await page.goto(at("smsPhone.html", "&[null]&1&5"));

  // The description of the contact with markup, shown as text.
  const row = await page.locator("input[name^=usrnm][value='<script>alert(1)</script>']").getAttribute("name");
  await page.click("#td" + row.slice(5) + "3 a");
  await page.waitForURL(/\/viewDescription\.html\?/);
  assert.equal(await page.locator("textarea[name=newdescrp]").inputValue(), "markup & \"quotes\"");
  await screenshots(page, "contact");

  // A contact's Edit radio opens its form; the change shows in the book.
  await page.goto(at("smsPhone.html", "&Carl&1&5"));
  const carl = (await page.locator("input[name^=usrnm][value=\"Carl O'Neil\"]").getAttribute("name")).slice(5);
  await Promise.all([page.waitForURL(/\/smsEditno\.html\?[0-9]+&[0-9]+$/), page.click("#rd" + carl)]);
  assert.equal(await page.locator("input[name=newname]").inputValue(), "Carl O'Neil");
  assert.equal(await page.locator("input[name=newphno]").inputValue(), "+4915100000013");
  await page.fill("textarea[name=newdescrp]", "night & <day>");
  await screenshots(page, "edit-contact");
  await submitAndLand(page, "#saveButton", /\/smsPhone\.html\?/);
  await page.goto(at("smsPhone.html", "&Carl&1&5"));
  await page.click("#td" + carl + "3 a");
  await page.waitForURL(/\/viewDescription\.html\?/);
  assert.equal(await page.locator("textarea[name=newdescrp]").inputValue(), "night & <day>");

  // A group with two members, picked from the address book.
  await page.goto(at("smsAddgrp.html"));
  await page.fill("#grpnm", "Night shift");
  await submitAndLand(page, "#saveButton", /\/smsEditgrp\.html\?/);
  await Promise.all([page.waitForURL(/\/viewPhoneBook\.html\?/), page.click("input[value='Add Members']")]);
  for (const name of ["Anna Berg", "<script>alert(1)</script>"]) {
    await page.locator("input[name=list]").filter({ has: page.locator("xpath=.") })
      .and(page.locator(`input[value="${name.replace(/"/g, '\\"')}"]`)).check();
  }
  await screenshots(page, "pick-members");
  await submitAndLand(page, "input[value=Add]", /\/smsEditgrp\.html\?/);
  const members = await page.locator("form[name=frm2] table.list td[id$='1']").allTextContents();
  assert.deepEqual(members.map((m) => m.trim()).sort(), ["<script>alert(1)</script>", "Anna Berg"].sort());
  await screenshots(page, "group");
  await page.goto(at("smsGroups.html", "&0&1"));
  // Other test files keep groups of their own in the same unit.
  assert.ok((await page.locator("table.list td[id$='1']").allTextContents()).map((g) => g.trim())
    .includes("Night shift"));
  await screenshots(page, "groups");

  // Deleting a contact from the list.
  const anna = (await page.goto(at("smsPhone.html", "&[null]&1&5")),
    await page.locator("input[name=list][value='Anna Berg']").getAttribute("id"));
  await page.check("#" + anna);
  await submitAndLand(page, "input[value=Delete]", /\/smsPhone\.html\?/);
  assert.ok(!(await page.locator("table.list").textContent()).includes("Anna Berg"));

  // An SMS user.
  await page.goto(at("smsAdduser.html"));
  await page.fill("#newuser", "night-desk");
  await page.fill("#newpass", "desk-secret");
  await page.fill("#newpass2", "desk-secret");
  await screenshots(page, "add-user");
  await submitAndLand(page, "#saveButton", /\/smsUsers\.html\?/);
  const users = (await page.locator("table.list td").allTextContents()).map((u) => u.trim());
  assert.ok(users.includes("night-desk"), users.join(","));
  assert.match(readUnitFile("var/config/user-sms"), /^night-desk\^\|\^\$.*\^\|\^Sender\^\|\^$/m);
  assert.ok(!readUnitFile("var/config/user-sms").includes("desk-secret"));
  await screenshots(page, "users");

  assert.deepEqual(problems, []);
  await page.context().close();
});
