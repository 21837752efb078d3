// Functions every page shares: the user id of the page address, links that
// carry it, the page header and the Send SMS form.
"use strict";

// The session id: the first value after "?" in the page address.
function pageUserId() {
  var first = window.location.search.replace(/^\?/, "").split("&")[0];
  return /^[0-9]+$/.test(first) ? first : "0";
}

// The page arguments after the user id.
function pageArguments() {
  return window.location.search.replace(/^\?/, "").split("&").slice(1);
}

function pageLink(page) {
  return "/" + page + "?" + pageUserId();
}

// SMS users see only their own pages; the unit's level-dependent script
// includes, kept inert in a template element, tell which list applies.
// Pages only the administrator may open carry no probe.
function isSmsUser() {
  var probe = document.getElementById("levelProbe");
  return probe !== null && probe.innerHTML.indexOf("_usr.js") >= 0;
}

// The menu, in sections. Each entry: page, arguments of its first view,
// label, open to SMS users, section. A page that belongs to a section but has
// no entry of its own (an edit form, a step of the import) names its section
// with showHeader(page, section).
var menuSections = [
  ["home", "Home"],
  ["sms", "Messages"],
  ["book", "Address Book"],
  ["triggers", "Triggers"],
  ["stats", "Statistics & Logs"],
  ["settings", "SMS Settings"],
  ["system", "System"],
];

var menuEntries = [
  ["home.html", "", "Home", true, "home"],
  ["smsSend.html", "", "Send SMS", true, "sms"],
  ["smsInbox.html", "&1&1", "Inbox", true, "sms"],
  ["smsSent.html", "&1", "Outbox", true, "sms"],
  ["smsPhone.html", "&[null]&1&5", "Contacts", false, "book"],
  ["smsGroups.html", "&0&1", "Groups", false, "book"],
  ["smsUsers.html", "&1", "SMS Users", false, "book"],
  ["ieImport.html", "", "Import CSV", false, "book"],
  ["ieExport.html", "", "Export CSV", false, "book"],
  ["trigSms.html", "&1", "Broadcast Triggers", false, "triggers"],
  ["trigTriggers.html", "&1", "Action Triggers", false, "triggers"],
  ["trigPreconfsms.html", "&1", "Preconfigured SMS", false, "triggers"],
  ["trigAuthlist.html", "&1", "Authorised Senders", false, "triggers"],
  ["statsTextwell.html", "&1", "SMS Statistics", false, "stats"],
  ["statsSendlog.html", "&1", "Sent Log", false, "stats"],
  ["statsRecvlog.html", "&1", "Received Log", false, "stats"],
  ["statsSmsfaillog.html", "&1", "Failure Log", false, "stats"],
  ["statsLivelog.html", "&1", "Live Log", false, "stats"],
  ["statsHttpsent.html", "", "HTTP Send History", false, "stats"],
  ["statsHttpfail.html", "", "HTTP Send Failures", false, "stats"],
  ["statsLogtraces.html", "", "System Log", false, "stats"],
  ["statsLbload.html", "", "Load Balancer", false, "stats"],
  ["netCellmodem.html", "&1", "Modem", false, "settings"],
  ["smsIntlmsg.html", "&1", "International Dialing", false, "settings"],
  ["smsPortConfig.html", "", "Send Interface", false, "settings"],
  ["smsRecvapi.html", "", "Push Delivery", false, "settings"],
  ["lbdetails.html", "&1", "Load Balancer", false, "settings"],
  ["netSettings.html", "", "Network", false, "system"],
  ["adminAccess.html", "", "Administration Access", false, "system"],
  ["adminTime.html", "", "Time", false, "system"],
  ["adminEmail.html", "", "E-mail Notification", false, "system"],
  ["adminTools.html", "&1", "Tools", false, "system"],
  ["adminSave.html", "", "Save and Restart", false, "system"],
  ["adminFactory.html", "", "Factory Defaults", false, "system"],
];

function visibleMenuEntries(smsUser) {
  return menuEntries.filter(function (entry) { return !smsUser || entry[3]; });
}

function menuEntryOf(page) {
  for (var i = 0; i < menuEntries.length; i++) if (menuEntries[i][0] === page) return menuEntries[i];
  return null;
}

function menuLink(entry, label) {
  var a = document.createElement("a");
  a.href = pageLink(entry[0]) + entry[1];
  a.textContent = label;
  return a;
}

// Only the administrator passes the unit's admin check, so every page but
// an SMS user's knows the name; an SMS user's name is kept from the login.
function loginName() {
  if (!isSmsUser()) return "admin";
  try { return window.sessionStorage.getItem("loginName") || ""; } catch (e) { return ""; }
}

// Draws the section bar into #mainNav and, below the header, the pages of
// the current section; both mark where the user is.
function showHeader(active, section) {
  var nav = document.getElementById("mainNav");
  if (!nav) return;
  var entries = visibleMenuEntries(isSmsUser());
  var own = menuEntryOf(active);
  var current = section || (own ? own[4] : "");
  nav.textContent = "";
  menuSections.forEach(function (item) {
    var first = entries.filter(function (entry) { return entry[4] === item[0]; })[0];
    if (!first) return;
    var a = menuLink(first, item[1]);
    if (item[0] === current) a.className = "active";
    nav.appendChild(a);
  });
  var pages = entries.filter(function (entry) { return entry[4] === current; });
  var bar = document.getElementById("subNav");
  if (!bar && pages.length > 1) {
    bar = document.createElement("nav");
    bar.id = "subNav";
    bar.setAttribute("aria-label", "Pages of this section");
    var header = document.querySelector("header.bar");
    header.parentNode.insertBefore(bar, header.nextSibling);
  }
  if (bar) {
    bar.textContent = "";
    pages.forEach(function (entry) {
      var a = menuLink(entry, entry[2]);
      if (entry[0] === active) a.className = "active";
      bar.appendChild(a);
    });
  }
  var user = document.querySelector("header.bar .user");
  var name = loginName();
  if (user && name !== "" && !document.getElementById("loginName")) {
    var shown = document.createElement("span");
    shown.id = "loginName";
    shown.textContent = name;
    user.insertBefore(shown, user.firstChild);
  }
}

function checkLogin(form) {
  if (form.userName.value.trim() === "" || form.password.value === "") {
    alert("Enter the user name and the password.");
    return false;
  }
  try { window.sessionStorage.setItem("loginName", form.userName.value.trim()); } catch (e) { /* private mode */ }
  return true;
}

// --- Send SMS ---

// Characters of the GSM default alphabet that a plain text message can carry.
var gsmCharacters =
  "@\u00a3$\u00a5\u00e8\u00e9\u00f9\u00ec\u00f2\u00c7\n\u00d8\u00f8\r\u00c5\u00e5" +
  "_\u00c6\u00e6\u00df\u00c9 !\"#\u00a4%&'()*+,-./0123456789:;<=>?" +
  "\u00a1ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00c4\u00d6\u00d1\u00dc\u00a7" +
  "\u00bfabcdefghijklmnopqrstuvwxyz\u00e4\u00f6\u00f1\u00fc\u00e0";
var gsmExtension = "^{}\\[~]|";

var encodingHints = [
  "GSM text: 160 characters a message",
  "8-bit text: 140 characters a message",
  "Unicode: 70 characters a message",
];

function selectedEncoding() {
  var select = document.getElementById("enctypes");
  return select ? parseInt(select.value, 10) || 0 : 0;
}

function showEncodingHint() {
  var hint = document.getElementById("enc");
  if (hint) hint.textContent = encodingHints[selectedEncoding()] || "";
  countCharacters();
}
// The encoding selector calls these by name.
function handleOnChange() { showEncodingHint(); }
function get7bitLink() { showEncodingHint(); }
function getextLink() { showEncodingHint(); }
function getUnicodeLink() { showEncodingHint(); }

// Message parts the text needs in an encoding (one part, or parts of a
// long message, which carry a few characters less each).
function messageParts(text, encoding) {
  var units = text.length, single = 160, part = 153;
  if (encoding === 0) {
    for (var i = 0; i < text.length; i++) if (gsmExtension.indexOf(text[i]) >= 0) units++;
  } else if (encoding === 1) {
    single = 140; part = 134;
  } else {
    single = 70; part = 67;
  }
  if (units === 0) return 0;
  return units <= single ? 1 : Math.ceil(units / part);
}

function countCharacters() {
  var text = document.getElementById("smsMessage");
  var counter = document.getElementById("charCount");
  if (!text || !counter) return;
  var parts = messageParts(text.value, selectedEncoding());
  counter.textContent = text.value.length + " characters" +
    (parts > 1 ? ", sent as " + parts + " messages" : "");
}

// The first character that the chosen encoding cannot carry, or "".
function unsendableCharacter(text, encoding) {
  for (var i = 0; i < text.length; i++) {
    var c = text[i];
    // The page's character set is Latin-1: no other character reaches the
    // unit as itself.
    if (encoding <= 1 && text.charCodeAt(i) > 0xff) return c;
    if (encoding === 0 && gsmCharacters.indexOf(c) < 0 && gsmExtension.indexOf(c) < 0) return c;
  }
  return "";
}

// Unicode texts travel as their UTF-16 code units in hexadecimal, joined
// by ";": the page's own character set never has to carry them.
function hexCodeList(text) {
  var codes = [];
  for (var i = 0; i < text.length; i++) codes.push(text.charCodeAt(i).toString(16));
  return codes.join(";");
}

// Recipients typed with commas, semicolons or line breaks between them.
function recipientItems(text) {
  return text.split(/[,;\n\r]+/).map(function (item) { return item.trim(); })
    .filter(function (item) { return item !== ""; });
}

// --- What was typed, kept over a refused post ---

// Before a form posts, the typed values of the listed fields (never a
// password) are kept for this page; when the unit refuses and sends the
// browser back, restoreTypedValues puts them back in place of the stored
// settings and returns the ids of the fields it changed.
function typedValuesKey() { return "typed:" + window.location.pathname; }

function keepTypedValues(ids) {
  var typed = {};
  ids.forEach(function (id) {
    var field = document.getElementById(id);
    if (!field || field.type === "password") return;
    typed[id] = field.type === "checkbox" || field.type === "radio" ? field.checked : field.value;
  });
  try {
    window.sessionStorage.setItem(typedValuesKey(), JSON.stringify({ at: Date.now(), typed: typed }));
  } catch (e) { /* private mode: nothing is kept */ }
}

function restoreTypedValues() {
  var kept = null;
  try {
    kept = JSON.parse(window.sessionStorage.getItem(typedValuesKey()) || "null");
    window.sessionStorage.removeItem(typedValuesKey());
  } catch (e) { kept = null; }
  // A post answered long ago is no longer what the user is looking at.
  if (!kept || typeof kept.typed !== "object" || Date.now() - kept.at > 120000) return [];
  var changed = [];
  Object.keys(kept.typed).forEach(function (id) {
    var field = document.getElementById(id), value = kept.typed[id];
    if (!field) return;
    if (typeof value === "boolean") {
      if (field.checked === value) return;
      field.checked = value;
    } else {
      if (field.value === value) return;
      field.value = value;
    }
    changed.push(id);
  });
  return changed;
}

// The form handler's alert texts in its answer, unescaped.
function answerAlerts(text) {
  var alerts = [];
  var pattern = /alert\('((?:[^'\\]|\\.)*)'\)/g;
  var found;
  while ((found = pattern.exec(text)) !== null) {
    alerts.push(found[1].replace(/\\x([0-9a-fA-F]{2})/g, function (all, hex) {
      return String.fromCharCode(parseInt(hex, 16));
    }).replace(/\\n/g, "\n").replace(/\\(.)/g, "$1"));
  }
  return alerts;
}

// A form body in the page's character set (ISO-8859-1), as the browser
// would post the form itself; every character is at most U+00FF here.
function latin1FormBody(pairs) {
  var encode = function (text) {
    var out = "";
    for (var i = 0; i < text.length; i++) {
      var c = text.charAt(i);
      var code = text.charCodeAt(i);
      if (/[A-Za-z0-9*\-._]/.test(c)) out += c;
      else if (c === " ") out += "+";
      else out += "%" + (code < 16 ? "0" : "") + code.toString(16).toUpperCase();
    }
    return out;
  };
  return pairs.map(function (pair) { return encode(pair[0]) + "=" + encode(pair[1]); }).join("&");
}

// The request the unit keeps for one message holds at most this much.
var sendRequestLimit = 5300;

function sendSms() {
  var text = document.getElementById("smsMessage").value.replace(/\r/g, "");
  var numbers = recipientItems(document.getElementById("numbers").value);
  var names = recipientItems(document.getElementById("names").value);
  var groups = recipientItems(document.getElementById("groups").value);
  var encoding = selectedEncoding();
  if (text === "") {
    alert("Type the message text.");
    return false;
  }
  if (numbers.length + names.length + groups.length === 0) {
    alert("Give at least one number, contact or group.");
    return false;
  }
  for (var i = 0; i < numbers.length; i++) {
    if (!/^\+?[0-9]{1,49}$/.test(numbers[i])) {
      alert("Not a phone number: " + numbers[i]);
      return false;
    }
  }
  // The unit drops a message to a group it does not know without a word.
  var unknown = typeof unknownGroup === "function" ? unknownGroup(groups) : "";
  if (unknown !== "") {
    alert("There is no group named \u201c" + unknown + "\u201d.");
    return false;
  }
  // The request keeps its fields apart with ")|(".
  var fields = [text].concat(numbers, names, groups);
  for (var f = 0; f < fields.length; f++) {
    if (fields[f].indexOf(")|(") >= 0) {
      alert("The text \u201c)|(\u201d cannot be sent.");
      return false;
    }
  }
  var bad = unsendableCharacter(text, encoding);
  if (bad !== "") {
    alert("The character \u201c" + bad + "\u201d cannot be sent in this encoding. Choose Unicode.");
    return false;
  }
  var form = document.getElementById("sendForm");
  form.userid.value = pageUserId();
  var priority = document.getElementById("priorityopt");
  form.PriorityType.value = priority ? priority.value : "2";
  form.encType.value = String(encoding);
  form.smsText.value = encoding >= 2 ? hexCodeList(text) : text;
  form.smsNumbers.value = numbers.join("^|^");
  // A contact name travels as the pair "0" and the name.
  form.smsNames.value = names.map(function (name) { return "0^|^" + name; }).join("^|^");
  form.smsGroups.value = groups.join("^|^");
  var pairs = Array.prototype.map.call(form.elements, function (field) { return [field.name, field.value]; });
  var size = pairs.reduce(function (sum, pair) { return sum + pair[1].length + 16; }, 0);
  if (size > sendRequestLimit) {
    alert("The message and its recipients are too long to send at once: shorten the text or send to fewer recipients.");
    return false;
  }
  // Posted in the background, so a refusal leaves the text and the
  // recipients as they were typed.
  var button = document.getElementById("sendButton");
  button.disabled = true;
  fetch("/cgi-bin/formgate", {
    method: "POST", credentials: "same-origin",
    headers: { "Content-Type": "application/x-www-form-urlencoded" }, body: latin1FormBody(pairs),
  }).then(function (response) {
    return response.text().then(function (text) {
      button.disabled = false;
      var alerts = answerAlerts(text);
      if (alerts.length > 0) { alert(alerts.join("\n")); return; }
      // Without a session the answer sends the browser to the login or error page.
      if (response.redirected && response.url.indexOf("/cgi-bin/") < 0) { go(response.url); return; }
      if (/window\.location = '\/login\.html'/.test(text)) { go("/login.html"); return; }
      go(pageLink("smsSend.html") + "&sent");
    });
  }).catch(function () {
    button.disabled = false;
    alert("The unit did not answer. Try again.");
  });
  return false;
}

function showSentNotice() {
  if (pageArguments().indexOf("sent") < 0) return;
  document.getElementById("sentNotice").hidden = false;
  // A reload shows the empty form without the notice.
  if (window.history.replaceState) window.history.replaceState(null, "", pageLink("smsSend.html"));
}

// --- Address book, groups and users ---

var fieldMark = "^|^";
var maxdesc = 199;

// A page argument: no spaces (the unit marks them "*^*") and no bare "&".
function pageArgument(text) {
  return encodeURIComponent(String(text).replace(/ /g, "*^*"));
}

function go(address) { window.location.href = address; }

// The check boxes "list" of a form: one element, a list, or none.
function listBoxes(list) {
  if (!list) return [];
  return list.length === undefined ? [list] : Array.prototype.slice.call(list);
}

function check(list) {
  var all = document.getElementsByName("selall")[0];
  listBoxes(list).forEach(function (box) { box.checked = all ? all.checked : true; });
}

// The row numbers of the ticked "list" boxes (their ids are "list<row>").
function checkedRows(form) {
  return listBoxes(form.list).filter(function (box) { return box.checked; })
    .map(function (box) { return box.id.replace(/^list/, ""); });
}

function rowField(name, row) {
  var field = document.getElementsByName(name + row)[0];
  return field ? field.value : "";
}

// Posts the commands through the form handler, then shows `next`.
function postCommands(commands, next) {
  var form = document.getElementById("commandForm");
  form.textContent = "";
  var add = function (name, value) {
    var input = document.createElement("input");
    input.type = "hidden";
    input.name = name;
    input.value = value;
    form.appendChild(input);
  };
  add("userid", pageUserId());
  add("fileName", next);
  commands.forEach(function (command, i) { add("command" + (i + 1), command); });
  form.submit();
}

function submitTheForm(form) {
  if (form.userid) form.userid.value = pageUserId();
  form.submit();
}

// The page number box of the navigators.
function submitpg(prefix, extra, box) {
  var pages = parseInt((document.getElementsByName("max_pg_no")[0] || {}).value, 10) || 1;
  var number = parseInt(box.value, 10);
  if (!/^[0-9]+$/.test(box.value.trim()) || number < 1 || number > pages) {
    alert("Enter a page number from 1 to " + pages + ".");
    return;
  }
  var start = (number - 1) * 10 + 1;
  // The outbox names its page with a leading "/".
  prefix = prefix.replace(/^\/+/, "");
  var address = "/" + prefix;
  if (prefix.indexOf("smsEditgrp.html") === 0) { editgrp(prefix, extra, String(start)); return; }
  // The inbox's links carry the start before the modem.
  if (prefix.indexOf("smsInbox.html") === 0) { go(address + "&" + start + "&" + pageArgument(extra)); return; }
  if (extra !== "") address += "&" + pageArgument(extra);
  address += "&" + start;
  if (prefix.indexOf("smsPhone.html") === 0) address += "&5";
  go(address);
}

// A text field's problem for the unit, or "" when it may be sent.
function fieldProblem(label, text, required, longest) {
  if (required && text.trim() === "") return "Enter the " + label + ".";
  if (text.length > longest) return "The " + label + " may have at most " + longest + " characters.";
  if (text.indexOf(fieldMark) >= 0) return "The " + label + " may not contain \u201c^|^\u201d.";
  if (/[\r\n]/.test(text) && label !== "description") return "The " + label + " must be one line.";
  return "";
}

function firstProblem(checks) {
  for (var i = 0; i < checks.length; i++) if (checks[i] !== "") return checks[i];
  return "";
}

// A description field held to `most` characters, the rest shown in #descLeft.
function descriptionCounter(field, most) {
  if (field.value.length > most) field.value = field.value.substring(0, most);
  var left = document.getElementById("descLeft");
  if (left) left.textContent = (most - field.value.length) + " characters left";
}

function textCounter(field, most) { descriptionCounter(field, most); }

// The unit's modem count, from the product variant field of its pages.
function modemCount() {
  var field = document.getElementById("spec_prod_variant") || document.getElementsByName("spec_prod_variant")[0];
  var variant = field ? field.value : "";
  return variant === "ZTOCT" ? 8 : variant === "ZTQUA" ? 4 : 1;
}

// One option per modem in `select`, `current` selected.
function fillModemOptions(select, current) {
  select.textContent = "";
  for (var modem = 1; modem <= modemCount(); modem++) {
    var option = document.createElement("option");
    option.value = String(modem);
    option.textContent = "Modem " + modem;
    option.selected = modem === current;
    select.appendChild(option);
  }
}

function phoneNumberProblem(number) {
  return /^\+?[0-9]+$/.test(number.trim()) ? "" : "The phone number may hold digits and a leading + only.";
}

var addressBookPage = "smsPhone.html?[null]&1&5";

// The address book page.
function viewdesc(row) { go(pageLink("viewDescription.html") + "&" + row); }
function replace_space(page, args) { go("/" + page + args.replace(/ /g, "*^*")); }

function searchval() {
  var text = document.getElementsByName("searchtxt")[0].value.trim();
  var problem = fieldProblem("search text", text, false, 50);
  if (problem !== "") { alert(problem); return; }
  var page = window.location.pathname.replace(/^\//, "");
  var address = pageLink(page) + "&" + (text === "" ? "[null]" : pageArgument(text)) + "&1";
  if (page === "smsPhone.html") address += "&5";
  else if (pageArguments().length >= 3) address += "&" + pageArguments()[2];
  go(address);
}

// The user list calls it with a user's name and row; the contact lists
// without arguments.
function delelem(userName) {
  if (userName !== undefined) { delelemUser(userName); return; }
  var form = document.getElementsByName("list")[0] ? document.getElementsByName("list")[0].form : null;
  var rows = form ? checkedRows(form) : [];
  if (rows.length === 0) { alert("Select the entries to delete."); return; }
  if (!confirm("Delete " + rows.length + (rows.length === 1 ? " entry?" : " entries?"))) return;
  var group = document.getElementsByName("groupname")[0];
  if (group && window.location.pathname === "/smsEditgrp.html") {
    var pairs = rows.map(function (row) { return rowField("usrnm", row) + fieldMark + rowField("phno", row) + fieldMark; });
    postCommands(["del-sms group " + group.value + fieldMark + pairs.join("")], editGroupPage(group.value));
    return;
  }
  postCommands(rows.map(function (row) {
    return "del-sms phone_book " + rowField("usrnm", row) + fieldMark + rowField("phno", row) + fieldMark;
  }), addressBookPage);
}

function checkContact(name, number, description) {
  return firstProblem([fieldProblem("name", name, true, 50), fieldProblem("phone number", number, true, 50),
                       phoneNumberProblem(number), fieldProblem("description", description, false, maxdesc)]);
}

function addContact() {
  var name = document.getElementById("newname").value.trim();
  var number = document.getElementById("newphno").value.trim();
  var description = document.getElementById("newdescrp").value.replace(/\r/g, "");
  var problem = checkContact(name, number, description);
  if (problem !== "") { alert(problem); return false; }
  postCommands(["add-sms phone_book " + name + fieldMark + number + fieldMark + description + fieldMark],
               addressBookPage);
  return false;
}

function editContact() {
  var form = document.getElementById("editForm");
  var name = form.newname.value.trim(), number = form.newphno.value.trim();
  var description = form.newdescrp.value.replace(/\r/g, "");
  var problem = checkContact(name, number, description);
  if (problem !== "") { alert(problem); return false; }
  postCommands(["edit-sms phone_book " + form.newname.defaultValue + fieldMark + form.newphno.defaultValue +
                fieldMark + name + fieldMark + number + fieldMark + description + fieldMark], addressBookPage);
  return false;
}

// Groups.
var groupListPage = "smsGroups.html?0&1";
function editGroupPage(name) { return "smsEditgrp.html?" + pageArgument(name) + "&1"; }

// From the group list with the group's name; from the member pages'
// navigator with the page, the name and the start.
function editgrp(nameOrPage, name, start) {
  if (name === undefined) go(pageLink("smsEditgrp.html") + "&" + pageArgument(nameOrPage) + "&1");
  else go("/" + nameOrPage + "&" + pageArgument(name) + "&" + start);
}

function delfrm() {
  var form = document.getElementsByName("list")[0].form;
  var names = listBoxes(form.list).filter(function (box) { return box.checked; })
    .map(function (box) { return box.value; });
  if (names.length === 0) { alert("Select the groups to delete."); return; }
  if (!confirm("Delete " + names.length + (names.length === 1 ? " group?" : " groups?"))) return;
  postCommands(["del-sms groups " + names.map(function (n) { return n + fieldMark; }).join("")], groupListPage);
}

function groupNameProblem(name) { return fieldProblem("group name", name, true, 49); }

function addGroup() {
  var name = document.getElementById("grpnm").value.trim();
  var problem = groupNameProblem(name);
  if (problem !== "") { alert(problem); return false; }
  // The new group opens for its members to be added.
  postCommands(["add-sms groups " + name + fieldMark], editGroupPage(name));
  return false;
}

function editgrpname() {
  var form = document.getElementsByName("frm1")[0];
  var old = document.getElementsByName("groupname")[0].value;
  var name = form.grpnm.value.trim();
  var problem = groupNameProblem(name);
  if (problem !== "") { alert(problem); return; }
  if (name === old) { go(pageLink("smsGroups.html") + "&0&1"); return; }
  postCommands(["edit-sms groups " + old + fieldMark + name + fieldMark], groupListPage);
}

function add_members() {
  var group = document.getElementsByName("groupname")[0].value;
  // The picker's page links drop the group: it is kept for the picker here.
  try { window.sessionStorage.setItem("pickerGroup", group); } catch (e) { /* private mode */ }
  go(pageLink("viewPhoneBook.html") + "&[null]&1&" + pageArgument(group));
}

// The contact picker: the ticked contacts join the group it was opened for.
function post_value() {
  var group = (document.getElementsByName("groupname")[0] || {}).value || "";
  if (group === "") { try { group = window.sessionStorage.getItem("pickerGroup") || ""; } catch (e) { /* none */ } }
  if (group === "") { alert("Open this page from a group's page."); return; }
  var form = document.getElementsByName("list")[0].form;
  var rows = checkedRows(form);
  if (rows.length === 0) { alert("Select the contacts to add."); return; }
  var pairs = rows.map(function (row) { return rowField("usrnm", row) + fieldMark + rowField("phno", row) + fieldMark; });
  postCommands(["add-sms group " + group.replace(/\*\^\*/g, " ") + fieldMark + pairs.join("")],
               editGroupPage(group.replace(/\*\^\*/g, " ")));
}

// SMS users.
function delelemUser(name) {
  if (!confirm("Delete the user " + name + "?")) {
    listBoxes(document.querySelectorAll("input[id^=list]")).forEach(function (box) { box.checked = false; });
    return;
  }
  postCommands(["del user " + name], "smsUsers.html?1");
}

function addUser() {
  var form = document.getElementById("userForm");
  var name = form.newuser.value.trim();
  var problem = firstProblem([
    fieldProblem("user name", name, true, 39),
    /^[A-Za-z0-9_.][A-Za-z0-9_.-]*$/.test(name) || name === "" ? "" :
      "The user name may hold letters, digits, \u201c.\u201d, \u201c_\u201d and \u201c-\u201d only.",
    name === "admin" ? "The name admin is taken." : "",
    form.newpass.value === "" ? "Enter the password." : "",
    form.newpass.value.length > 39 ? "The password may have at most 39 characters." : "",
    /\s/.test(form.newpass.value) ? "The password may not contain spaces." : "",
    form.newpass.value !== form.newpass2.value ? "The two passwords differ." : "",
  ]);
  if (problem !== "") { alert(problem); return false; }
  postCommands(["set user " + name + " " + form.newpass.value + " " + form.level.value], "smsUsers.html?1");
  return false;
}

// Enter in a list page's search box searches instead of posting the form.
function bindSearchEnter() {
  var box = document.getElementsByName("searchtxt")[0];
  if (!box) return;
  box.addEventListener("keydown", function (event) {
    if (event.key === "Enter") { event.preventDefault(); searchval(); }
  });
}

// The one-contact pages read the last listing: a stale link finds nothing.
function showMissingEntry(formId) {
  var form = document.getElementById(formId);
  if (!form || form.querySelector("table")) return;
  var note = document.createElement("p");
  note.className = "notice error";
  note.textContent = "This contact is no longer listed. Open it again from the address book.";
  form.insertBefore(note, form.firstChild);
  var save = document.getElementById("saveButton");
  if (save) save.hidden = true;
}
