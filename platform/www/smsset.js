// The SMS settings pages: modem, international dialing, send interface,
// push delivery and load balancer. Loaded after site.js; the generated
// fields call the functions below by name.
"use strict";

// --- Shared checks ---

function settingField(id) { return document.getElementById(id); }
function settingText(id) { var field = settingField(id); return field ? field.value.trim() : ""; }
function settingChecked(id) { var field = settingField(id); return !!(field && field.checked); }
function stateWord(on) { return on ? "enable" : "disable"; }

// The unit's commands are blank-separated words: a setting that is one word
// of printable characters, or "" when it is one.
function wordProblem(label, text, required, longest) {
  var problem = fieldProblem(label, text, required, longest);
  if (problem !== "") return problem;
  if (/\s/.test(text)) return "The " + label + " may not contain blanks.";
  if (/[^\x21-\x7e]/.test(text)) return "The " + label + " may hold plain printable characters only.";
  return "";
}

function numberProblem(label, text, lowest, highest) {
  if (text === "") return "Enter the " + label + ".";
  if (!/^[0-9]+$/.test(text) || (text.length > 1 && text[0] === "0") || Number(text) < lowest ||
      Number(text) > highest) {
    return "The " + label + " must be a number from " + lowest + " to " + highest + ".";
  }
  return "";
}

function portProblem(label, text) { return numberProblem(label, text, 1, 65535); }

function hostProblem(label, text) {
  var problem = wordProblem(label, text, true, 100);
  if (problem !== "") return problem;
  return /^[A-Za-z0-9][A-Za-z0-9._-]*$/.test(text) ? "" :
    "The " + label + " must be a host name or an address (letters, digits, \u201c.\u201d and \u201c-\u201d).";
}

function addressProblem(label, text) {
  if (text === "") return "Enter the " + label + ".";
  var parts = text.split(".");
  var good = parts.length === 4 && parts.every(function (part) {
    return /^[0-9]{1,3}$/.test(part) && Number(part) <= 255 && (part.length === 1 || part[0] !== "0");
  });
  return good ? "" : "The " + label + " must be an address like 192.168.1.20.";
}

// Shows the first problem at its field; true when there was one.
function refused(checks) {
  for (var i = 0; i < checks.length; i++) {
    if (checks[i][0] === "") continue;
    alert(checks[i][0]);
    var field = settingField(checks[i][1]);
    if (field) field.focus();
    return true;
  }
  return false;
}

// An empty value travels as the word NULL.
function orNull(text) { return text === "" ? "NULL" : text; }

// --- What was typed survives a refusal ---
// Before a save posts, the typed values (never a password) are kept for the
// page the unit answers with. Shown again, the page puts back each value the
// unit did not take and says so.

function restoreTyped() {
  var restored = restoreTypedValues();
  restored.forEach(function (id) { settingField(id).classList.add("unsaved"); });
  if (restored.length > 0) {
    showSettingsNotice("Not saved: the unit refused the values marked below. They are shown as typed.", true);
  }
  return restored;
}

function showSettingsNotice(text, error) {
  var note = document.getElementById("settingsNotice");
  if (!note) return;
  note.textContent = text;
  note.className = "notice" + (error ? " error" : "");
  note.hidden = false;
  if (note.scrollIntoView) note.scrollIntoView({ block: "nearest" });
}

function saveSettings(commands, next, typedIds) {
  if (commands.length === 0) { showSettingsNotice("Nothing changed: there is nothing to save.", false); return; }
  keepTypedValues(typedIds || []);
  postCommands(commands, next);
}

function pageNumberArgument(lowest, highest) {
  var value = parseInt(pageArguments()[0], 10);
  return value >= lowest && value <= highest ? value : lowest;
}

// --- Cellular modem ---

function modemPage(modem) { return "netCellmodem.html?" + pageUserId() + "&" + modem; }

function showModemSelector() {
  var select = settingField("modemSelect");
  if (!select) return;
  fillModemOptions(select, pageNumberArgument(1, 8));
  select.addEventListener("change", function () { go("/" + modemPage(select.value)); });
}

function setModemStatus(modem) {
  var on = settingChecked("mstat");
  if (!on && !confirm("Disable modem " + modem + "? It sends and receives nothing until it is enabled again.")) {
    settingField("mstat").checked = true;
    return;
  }
  // The message server starts or stops the modem's transceiver and keeps the setting.
  saveSettings(["add-sms cell_modem_status " + modem + " " + stateWord(on) + fieldMark], modemPage(modem), ["mstat"]);
}

function setModemInitStrings(modem) {
  var ids = ["SimInitString1", "SimInitString2", "SimInitString3"];
  var checks = ids.map(function (id, i) {
    return [wordProblem("init string " + (i + 1), settingText(id), false, 100), id];
  });
  if (refused(checks)) return;
  // The page shows three of the five strings; the other two are kept.
  var strings = ids.map(function (id) { return orNull(settingText(id)); })
    .concat([orNull(settingText("initstring4")), orNull(settingText("initstring5"))]);
  saveSettings(["set modem initstrings " + modem + " " + strings.join(" ")], modemPage(modem), ids);
}

function setSignalStrengthCmd(modem) {
  var command = settingText("SimInitString4");
  if (refused([[wordProblem("signal strength command", command, true, 100), "SimInitString4"]])) return;
  // The message server keeps it and tells the running transceiver.
  saveSettings(["add-sms modem signal_strength_cmd " + command + " " + modem], modemPage(modem), ["SimInitString4"]);
}

function setSimno(modem, page) {
  var number = settingText("SimInitString5");
  if (refused([[wordProblem("SIM number", number, false, 50), "SimInitString5"]])) return;
  saveSettings(["set modem sim_number " + modem + " " + orNull(number)], modemPage(page), ["SimInitString5"]);
}

// The dial-out port matters only while the TCP connection is allowed.
function activate(state) {
  var port = settingField("telnetport");
  if (port) port.disabled = state !== "checked";
}

function saveDialout(modem) {
  var on = settingChecked("telnetdial1");
  var commands = ["set dialout auth " + modem + " " + stateWord(on)];
  if (on) {
    var port = settingText("telnetport");
    if (refused([[portProblem("TCP connection port", port), "telnetport"]])) return;
    commands.unshift("set telnet-dialout port " + modem + " " + port);
  }
  saveSettings(commands, modemPage(modem), on ? ["telnetdial1", "telnetdial2", "telnetport"] : ["telnetdial1", "telnetdial2"]);
}

function resetModem(modem) {
  if (!confirm("Reset modem " + modem + "? Messages in progress are tried again afterwards.")) return;
  postCommands(["sms-modem-reset " + modem], modemPage(modem));
}

var jobPriorityNames = ["all", "low priority", "normal priority", "high priority"];

function cancelJobs(modem, priority) {
  if (!confirm("Cancel " + jobPriorityNames[priority] + " jobs waiting to be sent?")) return;
  postCommands(["sms-jobs-cancel " + priority], modemPage(modem));
}

function initModemPage() {
  showModemSelector();
  activate(settingChecked("telnetdial1") ? "checked" : "");
  restoreTyped();
}

// --- International dialing ---

// The digit limit applies while international numbers are refused.
function enablefld() {
  var digits = settingField("maxdigits");
  if (digits) digits.disabled = !settingChecked("intldial");
}

function saveIntlDialing() {
  var restrict = settingChecked("intldial");
  var commands = ["add-sms international-dialing dialing" + fieldMark + stateWord(restrict) + fieldMark];
  if (restrict) {
    var digits = settingText("maxdigits");
    if (refused([[numberProblem("maximum number of digits", digits, 0, 9999), "maxdigits"]])) return;
    commands.push("add-sms international-dialing max-digits" + fieldMark + digits + fieldMark);
  }
  saveSettings(commands, "smsIntlmsg.html?1", restrict ? ["intldial", "maxdigits"] : ["intldial"]);
}

function initIntlPage() {
  enablefld();
  restoreTyped();
}

// --- Send interface ---

// Only what changed is sent: a character set switch resets the modem, and a
// port sent unchanged brings the page straight back.
function changedField(id) {
  var field = settingField(id);
  if (!field) return false;
  return field.type === "checkbox" ? field.checked !== field.defaultChecked : field.value.trim() !== field.defaultValue;
}

function savePortConfig() {
  var checks = [[portProblem("HTTP send interface port", settingText("apiPort")), "apiPort"],
                [portProblem("TCP send interface port", settingText("tcpPort")), "tcpPort"]];
  if (refused(checks)) return;
  if (settingText("apiPort") === settingText("tcpPort")) {
    refused([["The two send interfaces need different ports.", "tcpPort"]]);
    return;
  }
  if (settingChecked("unicodeStatus") && settingChecked("extAsciiStatus")) {
    refused([["Unicode and extended ASCII cannot both be on: choose one.", "unicodeStatus"]]);
    return;
  }
  var commands = [];
  // Each port before its switch: a refused port keeps the interface as it was.
  [["api api-port", "apiPort", "apiStatus"], ["api tcp-port", "tcpPort", "tcpStatus"]].forEach(function (item) {
    if (changedField(item[1])) commands.push("set " + item[0] + " port " + settingText(item[1]));
    if (changedField(item[2])) commands.push("set " + item[0] + " status " + stateWord(settingChecked(item[2])));
  });
  // A set switched off before the other is switched on.
  var sets = [["unicode", "unicodeStatus"], ["ext-ascii", "extAsciiStatus"]].filter(function (item) {
    return changedField(item[1]);
  });
  sets.sort(function (a, b) { return settingChecked(a[1]) - settingChecked(b[1]); });
  sets.forEach(function (item) {
    commands.push("set sms-settings " + item[0] + " status " + stateWord(settingChecked(item[1])));
  });
  saveSettings(commands, "apiconf_Loading.html", ["apiStatus", "apiPort", "tcpStatus", "tcpPort", "unicodeStatus",
                                                  "extAsciiStatus"]);
}

// One character set at a time: switching one on switches the other off.
function exclusiveCharset(box) {
  var other = settingField(box.id === "unicodeStatus" ? "extAsciiStatus" : "unicodeStatus");
  if (box.checked && other) other.checked = false;
}

function initPortPage() { restoreTyped(); }

// The page after a save of the send interface: the web server takes the
// new settings with a restart, then the settings page shows them.
function initApiLoading() {
  var next = pageLink("smsPortConfig.html");
  var link = settingField("continueLink");
  if (link) link.href = next;
  window.setTimeout(function () { go(next); }, 1500);
}

// --- Push delivery ---

var recvapiPage = "smsRecvapi.html";

// The server settings are written into the page only while delivery is on.
function recvserverstatus() {
  var hint = settingField("statusHint"), box = settingField("serverStat");
  if (hint && box) hint.hidden = box.defaultChecked;
}

function setrecvHttpStatus() {
  var on = settingChecked("serverStat");
  var http = settingChecked("serverhttp");
  var commands = [];
  if (changedField("serverStat")) {
    // The message server starts or stops delivery by the change it sees, so
    // it is told first; the configuration manager then records the switch.
    commands.push("set-sms-http set-sms-status " + stateWord(on) + " ");
    commands.push("set push status " + stateWord(on));
  }
  if (http !== settingField("serverhttp").defaultChecked) commands.push("set push info protocol " + (http ? "1" : "0"));
  saveSettings(commands, recvapiPage, ["serverStat", "serverhttp", "servertcp"]);
}

function setrecvHttpServer() {
  var server = settingText("httpServer"), port = settingText("Port");
  if (refused([[hostProblem("server", server), "httpServer"], [portProblem("port", port), "Port"]])) return;
  saveSettings(["set push hostname " + server, "set push port " + port], recvapiPage, ["httpServer", "Port"]);
}

function setrecvHttpServerDPage() {
  var page = settingText("defltPage");
  if (refused([[wordProblem("default page", page, false, 100), "defltPage"]])) return;
  saveSettings(["set push info default-page " + (page === "" ? "]NULL[" : page),
                "set push info send-enc " + (settingChecked("sendEncFlag") ? "1" : "0")],
               recvapiPage, ["defltPage", "sendEncFlag"]);
}

// The login fields count only with authentication on.
function recvstatusChanged() {
  var on = settingChecked("serverAuth");
  ["httpUsername", "httpPassword"].forEach(function (id) {
    var field = settingField(id);
    if (field) field.disabled = !on;
  });
}

function setrecvHttpAuth() {
  var on = settingChecked("serverAuth");
  if (!on) {
    saveSettings(["set push info authentication disable"], recvapiPage, ["serverAuth"]);
    return;
  }
  var user = settingText("httpUsername");
  var password = settingField("httpPassword").value;
  if (refused([[wordProblem("user name", user, true, 50), "httpUsername"],
               [password === "" ? "" : wordProblem("password", password, false, 50), "httpPassword"]])) return;
  if (password === "") {
    // The stored password is never shown: an empty field keeps it, which
    // only works for the login already stored.
    if (settingField("serverAuth").defaultChecked && user === settingField("httpUsername").defaultValue) {
      showSettingsNotice("Nothing changed: the stored password is kept.", false);
      return;
    }
    refused([["Enter the password for this login.", "httpPassword"]]);
    return;
  }
  saveSettings(["set push info authentication enable " + user + " " + password], recvapiPage,
               ["serverAuth", "httpUsername"]);
}

function setrecvHttptime() {
  var interval = settingText("httpTimeout"), most = settingText("maxMsgs");
  if (refused([[numberProblem("retry post interval", interval, 30, 99999), "httpTimeout"],
               [numberProblem("number of messages per post", most, 1, 99999), "maxMsgs"]])) return;
  saveSettings(["set-sms-http set-sms-timer " + interval + " ", "set push info max_msgs " + most,
                "set push info send_msgindex " + (settingChecked("sendMsgIndex") ? "1" : "0")],
               recvapiPage, ["httpTimeout", "maxMsgs", "sendMsgIndex"]);
}

function initRecvapiPage() {
  recvserverstatus();
  recvstatusChanged();
  restoreTyped();
}

// --- Load balancer ---

var existing_ips = [];

function lbPage(slave) { return "lbdetails.html?" + pageUserId() + "&" + slave; }

function changeColor1(slave) { go("/" + lbPage(slave)); }

// The slave of the page; the master view has none.
function lbSlave() { return pageArguments().length > 0 ? pageNumberArgument(1, 4) : 0; }

function saveSlave(slave) {
  var user = settingText("username"), password = settingField("password").value;
  var address = settingText("ipaddress"), port = settingText("port");
  var checks = [[wordProblem("user name", user, true, 50), "username"],
                [password === "" ? "" : wordProblem("password", password, false, 50), "password"],
                [password === "NULL" ? "The password NULL is reserved: choose another." : "", "password"],
                [addressProblem("IP address", address), "ipaddress"],
                [portProblem("TCP API port", port), "port"]];
  for (var i = 0; i < existing_ips.length; i++) {
    if (i === slave || existing_ips[i] !== address) continue;
    checks.push([i === 0 ? "This is the unit's own address." : "Slave " + i + " already has this address.",
                 "ipaddress"]);
  }
  if (refused(checks)) return;
  // An empty password keeps the stored one.
  postCommands(["set lb-conf-set slave" + slave + " " + stateWord(settingChecked("status")) + " " + user + " " +
                orNull(password) + " " + address + " " + port], lbPage(slave));
  markLbSaved();
}

function saveMaster() {
  var on = settingChecked("masterStatus");
  if (on === settingField("masterStatus").defaultChecked) {
    showSettingsNotice("Nothing changed: there is nothing to save.", false);
    return;
  }
  postCommands(["set lb-conf-set master " + stateWord(on)], lbSlave() ? lbPage(lbSlave()) : "lbdetails.html?" +
               pageUserId());
  markLbSaved();
}

// The unit answers the page before it applies the change, so the page
// says it is on its way.
function markLbSaved() {
  try { window.sessionStorage.setItem("smsset-lbsaved", String(Date.now())); } catch (e) { /* private mode */ }
}

// The modem page and the load balancer page both call saveform with their
// number.
function saveform(number) {
  if (settingField("telnetport")) saveDialout(number);
  else saveSlave(number);
}

// The master switch comes from the master view of this page, where the unit
// answers its query.
function loadMasterState() {
  var box = settingField("masterStatus");
  var state = (settingField("masterState") || {}).textContent || "";
  if (lbSlave() === 0 || state === "checked" || state === "") {
    box.checked = box.defaultChecked = state === "checked";
    box.disabled = false;
    return;
  }
  fetch("/lbdetails.html?" + pageUserId(), { credentials: "same-origin" })
    .then(function (answer) { return answer.text(); })
    .then(function (html) {
      var found = /<span id="masterState"[^>]*>([^<]*)<\/span>/.exec(html);
      box.checked = box.defaultChecked = !!found && found[1] === "checked";
      box.disabled = false;
    })
    .catch(function () { showSettingsNotice("The master setting could not be read.", true); });
}

function initLbPage() {
  // The unit's second answer to a save carries the user id twice; the
  // clean address shows the settings as they are now.
  var args = pageArguments();
  if (args.length > 0 && args[0] === pageUserId()) {
    window.location.replace(args.length > 1 ? "/" + lbPage(/^[1-4]$/.test(args[1]) ? args[1] : "1")
                                            : pageLink("lbdetails.html"));
    return;
  }
  loadMasterState();
  var saved = null;
  try {
    saved = window.sessionStorage.getItem("smsset-lbsaved");
    window.sessionStorage.removeItem("smsset-lbsaved");
  } catch (e) { saved = null; }
  if (saved && Date.now() - Number(saved) < 120000) {
    showSettingsNotice("Saved. The load balancer takes the change within a few seconds; reload the page to see it.",
                       false);
  }
  var slaveView = settingField("slaveView");
  if (slaveView) slaveView.hidden = lbSlave() === 0;
  var links = settingField("slaveLinks");
  if (links) links.hidden = lbSlave() !== 0;
}
