// The trigger pages: broadcast triggers, action triggers, preconfigured
// messages and authorised senders, with their pop-up pickers. Loaded after
// site.js; the same-named functions here win on these pages.
"use strict";

var listMark = "]|[";
var broadcastListPage = "trigSms.html?1";
var preconfListPage = "trigPreconfsms.html?1";
var actionListPage = "trigTriggers.html?1";
var senderListPage = "trigAuthlist.html?1";
var mostSenders = 20;
// The longest keyword in the unit's plain alphabet: one message.
var maxlmt = 160;
// A broadcast or stored text may span this many messages.
var mostParts = 5;

// --- Message counters ---

// One message holds this many characters; each part of a longer one six less.
function singlePartLimit(encoding) {
  if (encoding === 0) return 160;
  if (encoding === 1) return 140;
  return 70;
}

function partCount(encoding, characters) {
  var single = singlePartLimit(encoding);
  if (characters <= single) return 1;
  return Math.ceil(characters / (single - 6));
}

// Room left in the parts the text already takes.
function charactersLeft(encoding, characters) {
  var parts = partCount(encoding, characters);
  var room = parts === 1 ? singlePartLimit(encoding) : parts * (singlePartLimit(encoding) - 6);
  return Math.max(room - characters, 0);
}

// The text areas the counters watch, by the number the forms pass: 1 the
// trigger keyword, 2 the broadcast text, 3 an action keyword, 4 a stored text.
var counterFields = {
  1: { area: "trigmsg", typed: "tchar_in", left: "tchar_left", parts: "tsms_in", keyword: true },
  2: { area: "sms", typed: "char_in", left: "char_left", parts: "sms_in", keyword: false },
  3: { area: "sms", typed: "char_in", left: "char_left", parts: "sms_in", keyword: true },
  4: { area: "sms", typed: "char_in", left: "char_left", parts: "sms_in", keyword: false },
};

function formEncoding(form) {
  var select = (form && form.enctypes) || document.getElementById("enctypes");
  if (!select) {
    var stored = document.getElementById("enctype");
    return stored ? Math.min(parseInt(stored.value, 10) || 0, 2) : 0;
  }
  return Math.min(parseInt(select.value, 10) || 0, 2);
}

// The most characters a field may hold in an encoding.
function fieldLimit(kind, encoding, most) {
  var single = singlePartLimit(encoding);
  if (counterFields[kind].keyword) return encoding === 0 ? Math.min(most, single) : single;
  return mostParts * (single - 6);
}

function setCounter(form, name, value) {
  var field = form.elements ? form.elements[name] : null;
  if (!field) field = document.getElementById(name);
  if (field) field.value = String(value);
}

// Called by the text areas as textCounter(this.form, limit, kind); the
// address book's description field keeps its own form (field, limit).
function textCounter(form, most, kind) {
  if (kind === undefined) { descriptionCounter(form, most); return; }
  var fields = counterFields[kind];
  if (!fields || !form) return;
  var area = form.elements[fields.area];
  if (!area) return;
  var encoding = formEncoding(form);
  var limit = fieldLimit(kind, encoding, most);
  if (area.value.length > limit) area.value = area.value.substring(0, limit);
  var typed = area.value.replace(/\r/g, "").length;
  setCounter(form, fields.typed, typed);
  if (fields.keyword) {
    setCounter(form, fields.left, Math.max(limit - typed, 0));
    setCounter(form, fields.parts, 1);
  } else {
    setCounter(form, fields.left, charactersLeft(encoding, typed));
    setCounter(form, fields.parts, typed === 0 ? 1 : partCount(encoding, typed));
  }
}

function countAll(form) {
  if (!form || !form.elements.sms) return;
  var kinds = form.elements.trigmsg ? [1, 2] : form.elements.action ? [3] : [4];
  kinds.forEach(function (kind) { textCounter(form, maxlmt, kind); });
}

// --- Encodings ---

var encodingNotes = [
  "GSM text: 160 characters a message",
  "8-bit text: 140 characters a message",
  "Unicode: 70 characters a message",
];

function triggerForm() {
  var area = document.getElementById("sms") || document.getElementById("trigmsg");
  return area ? area.form : null;
}

function showEncodingNote() {
  var note = document.getElementById("enc");
  if (note) note.textContent = encodingNotes[formEncoding(triggerForm())] || "";
  countAll(triggerForm());
}

// Stored Unicode texts reach the form as their character codes: shown as
// the characters again, so they are edited as typed.
function codesToText(list, radix) {
  var out = "";
  list.split(";").forEach(function (code) {
    code = code.trim();
    if (code === "") return;
    var value = parseInt(code, radix);
    if (!isNaN(value)) out += String.fromCharCode(value);
  });
  return out;
}

function showStoredCodes(radix) {
  ["trigmsg", "sms"].forEach(function (name) {
    var area = document.getElementById(name);
    if (area && /^[0-9a-fA-F;\s]*$/.test(area.value)) area.value = codesToText(area.value, radix);
  });
}

function handleOnChange() { showEncodingNote(); }
function get7bitLink() { showEncodingNote(); }
function getextLink() { showEncodingNote(); }
function getUnicodeLink() { showEncodingNote(); }
function getUnicode_decLink() { showEncodingNote(); }
function getUnicode_scriptLink() { showEncodingNote(); }
function edit_get7bitLink() { showEncodingNote(); }
function edit_getextLink() { showEncodingNote(); }
function edit_getUnicodeLink() { showStoredCodes(16); showEncodingNote(); }
function edit_getUnicode_decLink() { showStoredCodes(10); showEncodingNote(); }
// Texts typed with references reach the form as their characters.
function edit_getUnicode_scriptLink() { showEncodingNote(); }

// A text as the unit stores it: plain text as typed, Unicode as its
// hexadecimal character codes joined by ";" (encoding 2).
function storedForm(text, encoding) {
  return encoding >= 2 ? hexCodeList(text) : text;
}

// --- Checks ---

function listItemProblem(label, text) {
  if (text.indexOf(listMark) >= 0) return "The " + label + " may not contain \u201c]|[\u201d.";
  return "";
}

function textProblem(label, text, encoding, required, longest, oneLine) {
  if (required && text.trim() === "") return "Enter the " + label + ".";
  if (text.length > longest) return "The " + label + " may have at most " + longest + " characters.";
  if (text.indexOf(fieldMark) >= 0 || /\^\|$/.test(text)) return "The " + label + " may not contain \u201c^|^\u201d.";
  if (oneLine && /[\r\n]/.test(text)) return "The " + label + " must be one line.";
  var bad = unsendableCharacter(text, encoding);
  if (bad !== "") return "The character \u201c" + bad + "\u201d of the " + label + " cannot be sent in this encoding. Choose Unicode.";
  return "";
}

// A keyword is the text before the first ":" or ";" of a received message.
function keywordProblem(keyword, encoding) {
  var problem = textProblem("trigger message", keyword, encoding, true, fieldLimit(1, encoding, maxlmt), true);
  if (problem !== "") return problem;
  if (/[:;]/.test(keyword)) return "The trigger message may not contain \u201c:\u201d or \u201c;\u201d: they separate its parameters.";
  return "";
}

function optionValues(name) {
  var select = document.getElementById(name);
  return select ? Array.prototype.map.call(select.options, function (o) { return o.value; }) : [];
}

function optionTexts(name) {
  var select = document.getElementById(name);
  return select ? Array.prototype.map.call(select.options, function (o) { return o.text; }) : [];
}

// "a]|[b]|[", or "[null]]|[" for none.
function listField(items) {
  if (items.length === 0) return "[null]" + listMark;
  return items.map(function (item) { return item + listMark; }).join("");
}

// The senders of the "tonos" selector as name and number items.
function senderItems() {
  var items = [];
  optionValues("tonos").forEach(function (value) {
    var parts = value.split(fieldMark);
    if (parts.length >= 2) items.push(parts[0], parts[1]);
  });
  return items;
}

// --- Broadcast triggers ---

// The add and edit forms: the command fields after the table word.
function broadcastFields(form) {
  var encoding = formEncoding(form);
  var keyword = form.trigmsg.value.replace(/\r/g, "").trim();
  var text = form.sms.value.replace(/\r/g, "");
  var groups = optionTexts("togrps");
  var authenticate = form.authenticate.checked;
  var senders = senderItems();
  var problem = firstProblem([
    keywordProblem(keyword, encoding),
    textProblem("broadcast message", text, encoding, true, fieldLimit(2, encoding, maxlmt), false),
    groups.length === 0 ? "Choose the groups the message goes to." : "",
    authenticate && senders.length === 0 ? "Add the senders who may use the trigger, or switch Authenticate off." : "",
  ].concat(groups.map(function (g) { return listItemProblem("group name", g); }),
           senders.map(function (s) { return listItemProblem("sender", s); })));
  if (problem !== "") { alert(problem); return null; }
  var priority = document.getElementById("priorityopt");
  return "enc=" + encoding + fieldMark + (priority ? priority.value : "2") + fieldMark +
    storedForm(keyword, encoding) + fieldMark + storedForm(text, encoding) + fieldMark + listField(groups) +
    fieldMark + (authenticate ? "YES" : "NO") + fieldMark + listField(senders) + fieldMark;
}

function addBroadcast() {
  var form = document.getElementById("triggerForm");
  var fields = broadcastFields(form);
  if (fields === null) return false;
  keepDraft("broadcast", form, 0);
  postCommands(["add-sms trigger sms " + fields], broadcastListPage);
  return false;
}

function editBroadcast() {
  var form = document.getElementById("triggerForm");
  var index = form.elements.indexno ? form.elements.indexno.value : "";
  if (!/^[0-9]+$/.test(index)) return false;
  var fields = broadcastFields(form);
  if (fields === null) return false;
  keepDraft("broadcast", form, index);
  postCommands(["edit-sms trigger sms " + index + fieldMark + fields], broadcastListPage);
  return false;
}

function deltrig(row) {
  var box = document.querySelector("input[name=del][value='" + row + "']");
  if (!confirm("Delete this broadcast trigger?")) { if (box) box.checked = false; return; }
  postCommands(["del-sms trigger sms " + row + fieldMark], broadcastListPage);
}

function pickerAddress(page) { return pageLink(page); }

function openwin() {
  window.open(pickerAddress("viewGrp.html") + "&0&1", "groups", "width=450,height=300,scrollbars=yes");
}

function deleteOption(name) {
  var select = document.getElementById(name);
  if (!select) return;
  for (var i = select.options.length - 1; i >= 0; i--) if (select.options[i].selected) select.remove(i);
  var count = document.getElementById("nousrs");
  if (count && name === "togrps") count.value = String(select.options.length);
}

// Adds options (value and text) the selector does not hold yet.
function addOptions(name, options) {
  var select = document.getElementById(name);
  if (!select) return;
  options.forEach(function (pair) {
    if (optionValues(name).indexOf(pair[0]) >= 0) return;
    select.add(new Option(pair[1], pair[0]));
  });
  var count = document.getElementById("nousrs");
  if (count && name === "togrps") count.value = String(select.options.length);
}

// What the pickers hand back: group names, and senders as name and number.
function addGroupOptions(names) {
  addOptions("togrps", names.map(function (name) { return [name, name]; }));
}
function addSenderOptions(pairs) {
  addOptions("tonos", pairs.map(function (p) { return [p[0] + fieldMark + p[1] + fieldMark, p[0]]; }));
}

function senderLinks() {
  var span = document.getElementById("addrbk");
  if (!span) return;
  span.textContent = "";
  var link = function (label, action) {
    var a = document.createElement("a");
    a.href = "#";
    a.textContent = label;
    a.onclick = function () { action(); return false; };
    span.appendChild(a);
    span.appendChild(document.createTextNode(" "));
  };
  link("[Authentic List]", function () {
    window.open(pickerAddress("viewAuthlist.html") + "&1", "authlist", "width=450,height=450,scrollbars=yes");
  });
  link("[Address book]", function () {
    window.open(pickerAddress("viewPhone.html") + "&[null]&1", "phonebook", "width=450,height=450,scrollbars=yes");
  });
  link("[Delete]", function () { deleteOption("tonos"); });
}

function authlistval() {
  var box = document.getElementById("authenticate");
  var span = document.getElementById("addrbk");
  if (!box || !span) return;
  if (box.checked) senderLinks(); else span.textContent = "";
  var row = document.getElementById("tonos");
  if (row) row.disabled = !box.checked;
}

function preconfPicker() {
  window.open(pickerAddress("viewPreconfsms.html") + "&1", "preconf", "width=550,height=500,scrollbars=yes");
}

// --- Drafts: a refused save must not lose what was typed ---
// The form handler answers every save by going on to the list; the text
// is kept in the session until the list shows it saved.

function draftKey(kind) { return "triggerDraft-" + kind; }

function keepDraft(kind, form, index) {
  var draft = {
    index: String(index), encoding: formEncoding(form),
    keyword: form.trigmsg ? form.trigmsg.value : "", text: form.sms.value,
    groups: optionTexts("togrps"), senders: optionValues("tonos"),
    authenticate: form.authenticate ? form.authenticate.checked : false,
    priority: (document.getElementById("priorityopt") || {}).value || "2",
  };
  try { window.sessionStorage.setItem(draftKey(kind), JSON.stringify(draft)); } catch (e) { /* private mode */ }
}

function readDraft(kind) {
  try { return JSON.parse(window.sessionStorage.getItem(draftKey(kind)) || "null"); } catch (e) { return null; }
}

function dropDraft(kind) {
  try { window.sessionStorage.removeItem(draftKey(kind)); } catch (e) { /* private mode */ }
}

// The values of the list areas named `prefix<n>` on a page's text, by n.
function listedTexts(html, prefix) {
  var found = {};
  var holder = document.createElement("template");
  holder.innerHTML = html;
  holder.content.querySelectorAll("textarea[id^='" + prefix + "']").forEach(function (area) {
    var n = area.id.slice(prefix.length);
    if (/^[0-9]+$/.test(n)) found[n] = area.value;
  });
  return found;
}

function sameStored(shown, typed, encoding) {
  // A Unicode text is listed as its codes.
  if (encoding >= 2) return shown.replace(/\s/g, "").toLowerCase() === hexCodeList(typed).toLowerCase();
  return shown.replace(/\r/g, "") === typed.replace(/\r/g, "").trim() || shown.replace(/\r/g, "") === typed.replace(/\r/g, "");
}

// Looks for the draft on the list pages: the entry it edited, or any entry
// for a new one (new entries go to the end, so the pages are read in turn).
function checkDraft(kind, page, prefix) {
  var draft = readDraft(kind);
  if (!draft) return;
  // A broadcast trigger is saved when its keyword and its text are listed
  // together; a stored message when its text is (a refused one is a copy).
  var wanted = kind === "broadcast" ? draft.keyword.trim() : draft.text;
  var saved = function (texts, bodies, n) {
    if (texts[n] === undefined || !sameStored(texts[n], wanted, draft.encoding)) return false;
    return kind !== "broadcast" || (bodies[n] !== undefined && sameStored(bodies[n], draft.text, draft.encoding));
  };
  var matches = function (texts, bodies) {
    if (draft.index !== "0") return saved(texts, bodies, draft.index);
    return Object.keys(texts).some(function (n) { return saved(texts, bodies, n); });
  };
  var first = draft.index !== "0" ? parseInt(draft.index, 10) - (parseInt(draft.index, 10) - 1) % 5 : 1;
  var look = function (start, left) {
    var here = start === currentStart() ? Promise.resolve(document.documentElement.outerHTML)
      : fetch(pageLink(page) + "&" + start).then(function (r) { return r.text(); });
    here.then(function (html) {
      var texts = listedTexts(html, prefix);
      if (matches(texts, listedTexts(html, "smstxt"))) { dropDraft(kind); return; }
      if (draft.index === "0" && Object.keys(texts).length === 5 && left > 0) { look(start + 5, left - 1); return; }
      showDraftNotice(kind, draft);
    }).catch(function () { /* the list stays as it is */ });
  };
  look(first, 20);
}

function currentStart() {
  var first = parseInt(pageArguments()[0], 10);
  return first > 0 ? first : 1;
}

function showDraftNotice(kind, draft) {
  var main = document.querySelector("main");
  if (!main || document.getElementById("draftNotice")) return;
  var note = document.createElement("div");
  note.id = "draftNotice";
  note.className = "notice error";
  note.appendChild(document.createTextNode("Your last change was not saved. "));
  var again = document.createElement("a");
  again.href = "#";
  again.textContent = "Open it again";
  again.onclick = function () {
    try { window.sessionStorage.setItem(draftKey(kind) + "-restore", "1"); } catch (e) { /* private mode */ }
    var form = kind === "broadcast" ? (draft.index === "0" ? "trigSmsadd.html" : "trigSmsedit.html")
      : (draft.index === "0" ? "trigPreconfadd.html" : "trigPreconfedit.html");
    go(pageLink(form) + (draft.index === "0" ? "" : "&" + draft.index));
    return false;
  };
  note.appendChild(again);
  note.appendChild(document.createTextNode(" or "));
  var discard = document.createElement("a");
  discard.href = "#";
  discard.textContent = "discard it";
  discard.onclick = function () { dropDraft(kind); note.remove(); return false; };
  note.appendChild(discard);
  main.insertBefore(note, main.querySelector("h1").nextSibling);
}

// Puts a draft back into its form when the user asked for it.
function restoreDraft(kind, index) {
  var flag = draftKey(kind) + "-restore";
  var asked = false;
  try { asked = window.sessionStorage.getItem(flag) === "1"; window.sessionStorage.removeItem(flag); } catch (e) { /* none */ }
  var draft = readDraft(kind);
  if (!asked || !draft || draft.index !== String(index)) return;
  var form = triggerForm();
  if (!form) return;
  if (form.enctypes) form.enctypes.value = String(draft.encoding);
  if (form.trigmsg) form.trigmsg.value = draft.keyword;
  form.sms.value = draft.text;
  var groups = document.getElementById("togrps");
  if (groups) { groups.textContent = ""; addGroupOptions(draft.groups); }
  var senders = document.getElementById("tonos");
  if (senders) {
    senders.textContent = "";
    draft.senders.forEach(function (value) { senders.add(new Option(value.split(fieldMark)[0], value)); });
  }
  if (form.authenticate) { form.authenticate.checked = draft.authenticate; authlistval(); }
  var priority = document.getElementById("priorityopt");
  if (priority) priority.value = draft.priority;
  showEncodingNote();
}

// --- Preconfigured messages ---

function preconfFields(form) {
  var encoding = formEncoding(form);
  var text = form.sms.value.replace(/\r/g, "");
  var groups = optionTexts("togrps");
  var problem = firstProblem([
    textProblem("message", text, encoding, true, fieldLimit(4, encoding, maxlmt), false),
  ].concat(groups.map(function (g) { return listItemProblem("group name", g); })));
  if (problem !== "") { alert(problem); return null; }
  return "enc=" + encoding + fieldMark + storedForm(text, encoding) + fieldMark + listField(groups) + fieldMark;
}

function addPreconf() {
  var form = document.getElementById("preconfForm");
  var fields = preconfFields(form);
  if (fields === null) return false;
  keepDraft("preconf", form, 0);
  postCommands(["add-sms trigger preconf_sms " + fields], preconfListPage);
  return false;
}

function editPreconf() {
  var form = document.getElementById("preconfForm");
  var index = form.elements.indexno ? form.elements.indexno.value : "";
  if (!/^[0-9]+$/.test(index)) return false;
  var fields = preconfFields(form);
  if (fields === null) return false;
  keepDraft("preconf", form, index);
  postCommands(["edit-sms trigger preconf_sms " + index + fieldMark + fields], preconfListPage);
  return false;
}

function preconfGroupPicker() {
  window.open(pickerAddress("viewGrp.html") + "&0&1", "groups", "width=450,height=300,scrollbars=yes");
}

// The preconfigured list: delelem('<n>') deletes one message; the sender
// lists call delelem() for the ticked senders.
function delelem(row) {
  if (row !== undefined) {
    var box = document.getElementById("list" + row);
    if (!confirm("Delete this preconfigured message?")) { if (box) box.checked = false; return; }
    postCommands(["del-sms trigger preconf_sms " + row + fieldMark], preconfListPage);
    return;
  }
  var form = document.getElementsByName("list")[0] ? document.getElementsByName("list")[0].form : null;
  var rows = form ? checkedRows(form) : [];
  if (rows.length === 0) { alert("Select the senders to delete."); return; }
  if (!confirm("Delete " + rows.length + (rows.length === 1 ? " sender?" : " senders?"))) return;
  var pairs = rows.map(function (r) { return rowField("usrnm", r) + fieldMark + rowField("phno", r) + fieldMark; });
  postCommands(["del-sms trigger auth-list " + pairs.join("")], window.opener ? "viewAuthlist.html?1" : senderListPage);
}

function selectAll() {
  var boxes = listBoxes(document.getElementsByName("list"));
  var all = boxes.every(function (box) { return box.checked; });
  boxes.forEach(function (box) { box.checked = !all; });
}

// The preconfigured message picker hands its text and encoding back.
function post_values(row) {
  var area = document.getElementById("preconf" + row);
  var encoding = parseInt((document.getElementById("enctype" + row) || {}).value, 10) || 0;
  var target = window.opener && !window.opener.closed ? window.opener.document.getElementById("sms") : null;
  if (!area || !target) { alert("Open this list from a trigger's form."); return; }
  // The listed codes, even when the list shows them as characters.
  var text = area.defaultValue;
  if (encoding === 2) text = codesToText(text, 16);
  else if (encoding === 3) text = codesToText(text, 10);
  target.value = text;
  var select = window.opener.document.getElementById("enctypes");
  if (select) select.value = String(Math.min(encoding, 2));
  if (typeof window.opener.showEncodingNote === "function") window.opener.showEncodingNote();
  window.close();
}

// --- Authorised senders ---

// The picker of the broadcast forms: the ticked senders join "tonos".
function post_value() {
  var form = document.getElementsByName("list")[0] ? document.getElementsByName("list")[0].form : null;
  var rows = form ? checkedRows(form) : [];
  if (rows.length === 0) { alert("Select the senders to add."); return; }
  if (!window.opener || window.opener.closed || typeof window.opener.addSenderOptions !== "function") {
    alert("Open this list from a broadcast trigger's form.");
    return;
  }
  window.opener.addSenderOptions(rows.map(function (r) { return [rowField("usrnm", r), rowField("phno", r)]; }));
  window.close();
}

function addSender() {
  var name = document.getElementById("sendername").value.trim();
  var number = document.getElementById("sendernumber").value.trim();
  var listed = parseInt((document.getElementsByName("no_usrs")[0] || {}).value, 10) || 0;
  var problem = firstProblem([
    listed >= mostSenders ? "At most " + mostSenders + " authorised senders can be kept." : "",
    fieldProblem("name", name, true, 50), listItemProblem("name", name),
    fieldProblem("phone number", number, true, 50), phoneNumberProblem(number),
  ]);
  if (problem !== "") { alert(problem); return false; }
  postCommands(["add-sms trigger auth-list " + name + fieldMark + number + fieldMark], senderListPage);
  return false;
}

// --- Action triggers ---

function editAction() {
  var form = document.getElementById("actionForm");
  var index = form.elements.indexno ? form.elements.indexno.value : "";
  var action = form.elements.action ? form.elements.action.value : "";
  if (!/^[0-9]+$/.test(index) || action === "") return false;
  var encoding = formEncoding(form);
  var keyword = form.sms.value.replace(/\r/g, "").trim();
  var problem = keywordProblem(keyword, encoding);
  if (problem !== "") { alert(problem); return false; }
  postCommands(["edit-sms trigger ctrl_data enc=" + encoding + fieldMark + action + fieldMark +
                storedForm(keyword, encoding) + fieldMark + (form.authenticate.checked ? "YES" : "NO") + fieldMark],
               actionListPage);
  return false;
}

// Stored Unicode keywords are listed as their codes: shown as characters.
function showListedCodes(prefix) {
  document.querySelectorAll("textarea[id^='" + prefix + "']").forEach(function (area) {
    var cell = area.closest("tr");
    var name = cell ? cell.textContent : "";
    if (/Unicode Hexadecimal/.test(name)) area.value = codesToText(area.value, 16);
    else if (/Unicode Decimal/.test(name)) area.value = codesToText(area.value, 10);
  });
}

// An edit form whose entry is gone shows a note instead of an empty form.
function showMissing(formId, what) {
  var form = document.getElementById(formId);
  if (!form || form.querySelector("table")) return false;
  var note = document.createElement("p");
  note.className = "notice error";
  note.textContent = "This " + what + " is no longer listed. Open it again from the list.";
  form.insertBefore(note, form.firstChild);
  var save = document.getElementById("saveButton");
  if (save) save.hidden = true;
  return true;
}

// The action list comes without its head row: the page's own heads join it.
function joinActionHeads() {
  var heads = document.querySelector("table.heads");
  var list = heads ? heads.nextElementSibling : null;
  while (list && list.tagName !== "TABLE") list = list.nextElementSibling;
  if (!heads || !list) return;
  var row = heads.rows[0];
  list.tBodies[0].insertBefore(row, list.tBodies[0].firstChild);
  heads.remove();
}

// The action form keeps the stored encoding; Unicode keywords are listed
// as their codes and edited as characters.
function showStoredAction() {
  var stored = parseInt((document.getElementById("enctype") || {}).value, 10) || 0;
  var select = document.getElementById("enctypes");
  if (select) select.value = String(Math.min(stored, 2));
  if (stored === 2) showStoredCodes(16);
  else if (stored === 3) showStoredCodes(10);
  showEncodingNote();
}

// Each list cell names its column, so a phone shows the rows as cards.
function labelListCells() {
  document.querySelectorAll("main.trig table.list").forEach(function (table) {
    var heads = Array.prototype.map.call(table.querySelectorAll("th"), function (th) { return th.textContent.trim(); });
    if (heads.length === 0) return;
    table.classList.add("cards");
    Array.prototype.forEach.call(table.rows, function (row) {
      Array.prototype.forEach.call(row.cells, function (cell, i) {
        if (cell.tagName === "TD" && heads[i]) cell.setAttribute("data-label", heads[i]);
      });
    });
  });
}

// In the sender picker the ticks choose senders: the column says so, and
// deleting stays on the senders' own page.
function pickerColumns() {
  document.querySelectorAll("table.list th").forEach(function (th) { if (th.textContent === "Delete") th.textContent = "Select"; });
  var remove = document.querySelector("input[name=delete]");
  if (remove) remove.hidden = true;
}
