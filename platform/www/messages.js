// The inbox, the outbox and the recipient picker of the Send SMS page.
// Loaded after site.js.
"use strict";

// --- Clearing ---

// Posts the commands and waits for the whole answer: the form handler sends
// the browser on before it runs the commands, and a page shown then could
// still list what is being cleared.
function postCommandsThenGo(commands, fileName, next) {
  var body = new URLSearchParams();
  body.append("userid", pageUserId());
  body.append("fileName", fileName);
  commands.forEach(function (command, i) { body.append("command" + (i + 1), command); });
  return fetch("/cgi-bin/formgate", { method: "POST", body: body, credentials: "same-origin" })
    .then(function (response) {
      return response.text().then(function (text) {
        var alerts = answerAlerts(text);
        if (alerts.length > 0) alert(alerts.join("\n"));
        // A post without a session there ends on the login or error page.
        if (response.redirected && response.url.indexOf("/cgi-bin/") < 0) { go(response.url); return; }
        if (/window\.location = '\/login\.html'/.test(text)) { go("/login.html"); return; }
        go(next);
      });
    })
    .catch(function () { alert("The unit did not answer. Try again."); });
}

function currentInboxModem() {
  var modem = parseInt(pageArguments()[1], 10);
  return modem >= 1 && modem <= 8 ? modem : 1;
}

function cleanInbox(modem) {
  var number = parseInt(modem, 10);
  if (!(number >= 1 && number <= 8)) return;
  var which = modemCount() > 1 ? " of modem " + number : "";
  if (!confirm("Delete every received message" + which + " from the inbox?")) return;
  postCommandsThenGo(["set sms clean inbox " + number], "smsInbox.html?" + pageUserId() + "&1&" + number,
                     pageLink("smsInbox.html") + "&1&" + number);
}

function cleanOutbox(user) {
  var whose = user === "admin" ? "every user's sent messages" : "your sent messages";
  if (!confirm("Delete " + whose + " from the outbox?")) return;
  postCommandsThenGo(["set sms clean outbox " + user], "smsSent.html?" + pageUserId(),
                     pageLink("smsSent.html") + "&1");
}

// --- The inbox's modem ---

function showModemInbox(modem) { go(pageLink("smsInbox.html") + "&1&" + modem); }

function showModemChoice() {
  var count = modemCount();
  var choice = document.getElementById("modemChoice");
  var select = document.getElementById("modemPick");
  if (!choice || !select || count <= 1) return;
  fillModemOptions(select, currentInboxModem());
  choice.hidden = false;
}

// --- The message lists ---

// A Unicode text the outbox lists as character values ("41f;440" or
// "1055;1088"), as the characters.
function valueListText(list, radix) {
  var values = list.split(";");
  var text = "";
  for (var i = 0; i < values.length; i++) {
    var valid = radix === 16 ? /^[0-9a-fA-F]{1,4}$/ : /^[0-9]{1,5}$/;
    if (!valid.test(values[i])) return list;
    var code = parseInt(values[i], radix);
    if (code > 0xffff) return list;
    text += String.fromCharCode(code);
  }
  return text;
}

// Every text area as tall as its text, so a message reads in full; one of
// more than twelve lines scrolls inside its cell instead of stretching the list.
function fitTextAreas(list) {
  list.querySelectorAll("textarea[readonly]").forEach(function (area) {
    area.rows = 1;
    area.style.height = "auto";
    var most = (parseFloat(window.getComputedStyle(area).lineHeight) || 23) * 12;
    area.style.height = Math.min(area.scrollHeight, most) + "px";
    area.style.overflowY = area.scrollHeight > most ? "auto" : "hidden";
    area.classList.toggle("clipped", area.scrollHeight > most);
  });
}

// The column name on each cell: the phone layout shows it above the value.
function labelCells(table) {
  var heads = Array.prototype.map.call(table.querySelectorAll("th"), function (th) {
    return th.textContent.trim();
  });
  table.querySelectorAll("tr").forEach(function (row) {
    var cells = row.querySelectorAll("td");
    if (cells.length !== heads.length) return;
    cells.forEach(function (cell, i) { cell.setAttribute("data-label", heads[i]); });
  });
}

function showMessageList() {
  var form = document.querySelector("form.messages");
  if (!form) return;
  form.querySelectorAll("textarea[data-form]").forEach(function (area) {
    var radix = area.getAttribute("data-form") === "hex" ? 16 : 10;
    area.value = valueListText(area.value, radix);
  });
  form.querySelectorAll("table.inbox, table.outbox").forEach(labelCells);
  fitTextAreas(form);
  var resized;
  window.addEventListener("resize", function () {
    clearTimeout(resized);
    resized = setTimeout(function () { fitTextAreas(form); }, 100);
  });
}

function showInboxPage() {
  showModemChoice();
  showMessageList();
}

// --- Send SMS: the group picker ---

// The group names of the group lists kept in template#groupSource.
function knownGroups() {
  var source = document.getElementById("groupSource");
  if (!source) return [];
  var names = [];
  source.content.querySelectorAll("input[name=list]").forEach(function (box) {
    if (names.indexOf(box.value) < 0) names.push(box.value);
  });
  return names;
}

function showGroupPicker() {
  var select = document.getElementById("groupPick");
  if (!select) return;
  var groups = knownGroups();
  if (groups.length === 0) return;
  groups.forEach(function (name) {
    var option = document.createElement("option");
    option.value = name;
    option.textContent = name;
    select.appendChild(option);
  });
  select.hidden = false;
}

// The first of `names` that is no group (the unit compares without case),
// or "". The lists hold every group, so a name not there is none; without
// lists nothing can be told.
function unknownGroup(names) {
  var known = knownGroups().map(function (name) { return name.toLowerCase(); });
  if (known.length === 0) return "";
  for (var i = 0; i < names.length; i++) if (known.indexOf(names[i].toLowerCase()) < 0) return names[i];
  return "";
}

// The picked group joins the groups field (once).
function pickGroup(select) {
  var name = select.value;
  select.selectedIndex = 0;
  if (name === "") return;
  var field = document.getElementById("groups");
  var items = recipientItems(field.value);
  if (items.indexOf(name) < 0) items.push(name);
  field.value = items.join(", ");
}
