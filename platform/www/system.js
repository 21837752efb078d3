// The system pages: network, administration access, time, e-mail, tools,
// save and restart, factory defaults. Loaded after site.js.
"use strict";

// --- Settings read from the unit ---

// The pages take their current settings from netValues.html, one
// "name=value" line each, read as plain text: a value never becomes markup.
var unitValues = null;

function parseUnitValues(text) {
  var values = {};
  text.split("\n").forEach(function (line) {
    var at = line.indexOf("=");
    if (at > 0 && /^[a-z0-9_]+$/.test(line.substring(0, at))) values[line.substring(0, at)] = line.substring(at + 1).replace(/\r$/, "");
  });
  return values;
}

// The value, "" for a setting the unit does not have ("ERROR").
function unitValue(name) {
  var value = unitValues && unitValues[name] !== undefined ? unitValues[name] : "";
  return /^ERROR/.test(value) ? "" : value;
}

function loadUnitValues(done) {
  var request = new XMLHttpRequest();
  request.open("GET", "/netValues.html?" + pageUserId() + "&" + Date.now());
  request.onload = function () {
    unitValues = request.status === 200 ? parseUnitValues(request.responseText) : {};
    done();
    document.body.setAttribute("data-loaded", "1");
  };
  request.onerror = function () { unitValues = {}; done(); document.body.setAttribute("data-loaded", "1"); };
  request.send();
}

function byId(id) { return document.getElementById(id); }

function setField(id, value) {
  var field = byId(id);
  if (!field) return;
  if (field.type === "checkbox") field.checked = value === "checked";
  else field.value = value;
  field.defaultValue = field.type === "checkbox" ? field.defaultValue : value;
}

function setText(id, value) { var node = byId(id); if (node) node.textContent = value; }

// --- Input checks ---

function isDottedQuad(text) {
  var parts = text.split(".");
  return parts.length === 4 && parts.every(function (part) {
    return /^[0-9]{1,3}$/.test(part) && parseInt(part, 10) <= 255;
  });
}

function isNetmask(text) {
  if (!isDottedQuad(text)) return false;
  var bits = text.split(".").map(function (part) {
    return ("00000000" + parseInt(part, 10).toString(2)).slice(-8);
  }).join("");
  return /^1*0*$/.test(bits);
}

function isPort(text) { return /^[0-9]{1,5}$/.test(text) && +text >= 1 && +text <= 65535; }

function isHostName(text) {
  return text.length <= 253 && text.split(".").every(function (label) {
    return /^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$/.test(label);
  });
}

function isHostOrAddress(text) { return isDottedQuad(text) || (isHostName(text) && !/^[0-9.]+$/.test(text)); }

function isEmailAddress(text) {
  return text.length <= 100 && /^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+$/.test(text) && isHostName(text.split("@")[1]);
}

function inRange(text, low, high) { return /^[0-9]{1,6}$/.test(text) && +text >= low && +text <= high; }

// Shows the first problem of [problem, field id] pairs; true when none.
function passes(checks) {
  for (var i = 0; i < checks.length; i++) {
    if (checks[i][0] !== "") {
      alert(checks[i][0]);
      var field = byId(checks[i][1]);
      if (field) field.focus();
      return false;
    }
  }
  return true;
}

function need(ok, problem, id) { return [ok ? "" : problem, id]; }

function trimmedValue(id) { return byId(id).value.trim(); }

// --- Keeping what was typed over a refused post ---

// Posts the commands, keeping the listed fields' input for a refusal.
function postSettings(commands, next, keep) {
  if (commands.length === 0) { alert("Nothing was changed."); return false; }
  keepTypedValues(keep || []);
  postCommands(commands, next);
  return false;
}

function thisPage() { return window.location.pathname.replace(/^\//, ""); }

function optionValues(select) {
  return Array.prototype.map.call(select.options, function (option) { return option.value; });
}

function selectedValues(select) {
  return Array.prototype.filter.call(select.options, function (option) { return option.selected; })
    .map(function (option) { return option.value; });
}

// A notice that the last action was started, from the page argument.
function showDoneNotice(word, id) {
  if (pageArguments().indexOf(word) >= 0) byId(id).hidden = false;
}

// --- Network ---

// The interfaces of this model, from the unit's interface list.
function interfaceNames() {
  var select = byId("ifName");
  return select ? Array.prototype.map.call(select.options, function (option) { return option.text.trim(); }) : [];
}

function showInterface() {
  var name = byId("ifName").options[byId("ifName").selectedIndex].text.trim();
  var key = name.toLowerCase();
  setField("ifIp", unitValue(key + "_ip"));
  setField("ifMask", unitValue(key + "_mask"));
  setField("ifGateway", unitValue(key + "_gw"));
}

function fillNetwork() {
  var rows = byId("ifRows");
  interfaceNames().forEach(function (name) {
    var key = name.toLowerCase();
    var row = document.createElement("tr");
    [name, unitValue(key + "_ip"), unitValue(key + "_mask"), unitValue(key + "_gw")].forEach(function (text) {
      var cell = document.createElement("td");
      cell.textContent = text || "\u2014";
      row.appendChild(cell);
    });
    rows.appendChild(row);
  });
  showInterface();
  // Counters of a device the kernel does not list stay empty.
  Array.prototype.forEach.call(document.querySelectorAll("#trafficRows td"), function (cell) {
    if (cell.textContent.trim() === "") cell.textContent = "\u2014";
  });
  setField("hostName", unitValue("hostname"));
  setField("dns1", unitValue("dns1"));
  setField("dns2", unitValue("dns2"));
  restoreTypedValues();
}

function interfaceProblemChecks(ip, mask, gateway) {
  return [need(isDottedQuad(ip), "The address must be four numbers from 0 to 255 with dots between them.", "ifIp"),
          need(isNetmask(mask), "The mask must be a network mask such as 255.255.255.0.", "ifMask"),
          need(gateway === "" || isDottedQuad(gateway), "The gateway must be an address such as 192.168.1.254, or empty.", "ifGateway")];
}

function saveInterface() {
  var name = byId("ifName").options[byId("ifName").selectedIndex].text.trim();
  var ip = trimmedValue("ifIp"), mask = trimmedValue("ifMask"), gateway = trimmedValue("ifGateway");
  if (!passes(interfaceProblemChecks(ip, mask, gateway))) return false;
  var commands = ["set interface " + name + " " + ip + " " + mask + " " + (gateway === "" ? "NULL" : gateway)];
  var access = unitValue("access");
  var key = name.toLowerCase();
  var reachedHere = access === name + "Interface" || access === name;
  if (reachedHere && ip !== unitValue(key + "_ip")) {
    // The browser loses the unit at its old address: it is sent to the new one.
    if (!confirm("The browser reaches the unit through " + name + ". Change its address to " + ip + "?")) return false;
    var port = unitValue("http_port") || "80";
    commands.push("set http redirect " + ip + " " + port + " login.html");
    postRedirect(commands, ip, port);
    return false;
  }
  return postSettings(commands, "netSettings.html", ["ifName", "ifIp", "ifMask", "ifGateway"]);
}

// Like postCommands, with the address and port at which the browser is to
// reach the unit for the redirection page.
function postRedirect(commands, address, port) {
  var form = byId("commandForm");
  form.textContent = "";
  var fields = [["userid", pageUserId()], ["fileName", "ip_redirection.html"], ["ipAddress", address], ["httpPort", port]];
  commands.forEach(function (command, i) { fields.push(["command" + (i + 1), command]); });
  fields.forEach(function (pair) {
    var input = document.createElement("input");
    input.type = "hidden";
    input.name = pair[0];
    input.value = pair[1];
    form.appendChild(input);
  });
  form.submit();
}

function saveHostName() {
  var name = trimmedValue("hostName");
  if (!passes([need(name !== "" && isHostName(name) && name.length <= 63,
                    "The host name may hold letters, digits and \u201c-\u201d, with dots between its parts.", "hostName")])) return false;
  return postSettings(["set host hostname " + name], "netSettings.html", ["hostName"]);
}

function saveDns() {
  var first = trimmedValue("dns1"), second = trimmedValue("dns2");
  if (!passes([need(first === "" || isDottedQuad(first), "The primary DNS server must be an address such as 192.168.1.254.", "dns1"),
               need(second === "" || isDottedQuad(second), "The secondary DNS server must be an address such as 192.168.1.254.", "dns2"),
               need(first !== "" || second === "", "Enter the primary DNS server first.", "dns1")])) return false;
  return postSettings(["set dns nameserver LAN " + (first || "NULL") + " " + (second || "NULL")], "netSettings.html",
                      ["dns1", "dns2"]);
}

function addWins() {
  var address = trimmedValue("winsNew");
  if (!passes([need(isDottedQuad(address), "The WINS server must be an address such as 192.168.1.10.", "winsNew")])) return false;
  if (optionValues(byId("winsList")).length >= 2) { alert("At most two WINS servers can be set."); return false; }
  return postSettings(["set dns wins " + address], "netSettings.html", ["winsNew"]);
}

function deleteWins() {
  var chosen = selectedValues(byId("winsList"));
  if (chosen.length === 0) { alert("Select the WINS servers to remove."); return false; }
  if (!confirm("Remove " + chosen.join(", ") + "?")) return false;
  return postSettings(chosen.map(function (address) { return "del dns wins " + address; }), "netSettings.html");
}

function addAlias() {
  var device = byId("aliasDevice").value, ip = trimmedValue("aliasIp"), mask = trimmedValue("aliasMask");
  if (!passes([need(isDottedQuad(ip), "The alias address must be four numbers from 0 to 255 with dots between them.", "aliasIp"),
               need(isNetmask(mask), "The alias mask must be a network mask such as 255.255.255.0.", "aliasMask")])) return false;
  return postSettings(["set interface alias " + device + " " + ip + " " + mask], "netSettings.html", ["aliasIp", "aliasMask"]);
}

function deleteAlias() {
  var chosen = selectedValues(byId("aliasList"));
  if (chosen.length === 0) { alert("Select the aliases to remove."); return false; }
  if (!confirm("Remove " + chosen.length + (chosen.length === 1 ? " alias?" : " aliases?"))) return false;
  // Values are "device:number:address:mask".
  return postSettings(chosen.map(function (value) {
    var fields = value.split(":");
    return "del interface alias " + fields[0] + " " + fields[2] + " " + fields[3];
  }), "netSettings.html");
}

// --- Administration access ---

function fillAccess() {
  setField("telnetPort", unitValue("telnet_port"));
  setField("httpPort", unitValue("http_port"));
  setField("dialoutPort", unitValue("dialout_port"));
  restoreTypedValues();
}

function networkChecks(prefix) {
  return [need(isDottedQuad(trimmedValue(prefix + "Net")), "The network must be an address such as 192.168.2.0.", prefix + "Net"),
          need(isNetmask(trimmedValue(prefix + "Mask")), "The mask must be a network mask such as 255.255.255.0.", prefix + "Mask")];
}

function addAllowedNetwork() {
  if (!passes(networkChecks("new"))) return false;
  return postSettings(["set allowed-network " + trimmedValue("newNet") + " " + trimmedValue("newMask")], "adminAccess.html",
                      ["newNet", "newMask"]);
}

function allowedRow(row) {
  return { net: (byId(row + "1") || {}).textContent.trim(), mask: (byId(row + "2") || {}).textContent.trim() };
}

// The allowed-network rows call these with "td<row>".
function callShowEdit(row) {
  var entry = allowedRow(row);
  byId("editOldNet").value = entry.net;
  byId("editOldMask").value = entry.mask;
  byId("editNet").value = entry.net;
  byId("editMask").value = entry.mask;
  byId("editNetwork").hidden = false;
  byId("editNet").focus();
}

function cancelEdit() { byId("editNetwork").hidden = true; }

function saveAllowedNetwork() {
  if (!passes(networkChecks("edit"))) return false;
  var net = trimmedValue("editNet"), mask = trimmedValue("editMask");
  if (net === byId("editOldNet").value && mask === byId("editOldMask").value) { cancelEdit(); return false; }
  return postSettings(["edit allowed-network " + byId("editOldNet").value + " " + byId("editOldMask").value + " " + net + " " +
                       mask], "adminAccess.html", ["editNet", "editMask"]);
}

function frameDelete(row) {
  var entry = allowedRow(row);
  if (!confirm("Delete the allowed network " + entry.net + " " + entry.mask + "?")) return;
  postSettings(["del allowed-network " + entry.net + " " + entry.mask], "adminAccess.html");
}

function moveAdminNetworks(from, add) {
  var chosen = selectedValues(byId(from));
  if (chosen.length === 0) { alert("Select the networks to move."); return false; }
  return postSettings(chosen.map(function (name) { return (add ? "set" : "del") + " admin network " + name; }),
                      "adminAccess.html");
}

function savePorts() {
  var telnet = trimmedValue("telnetPort"), http = trimmedValue("httpPort"), dialout = trimmedValue("dialoutPort");
  var checks = [need(isPort(telnet), "The telnet port must be a number from 1 to 65535.", "telnetPort"),
                need(isPort(http), "The web port must be a number from 1 to 65535.", "httpPort")];
  if (byId("dialoutPort")) checks.push(need(isPort(dialout), "The dial-out port must be a number from 1 to 65535.", "dialoutPort"));
  checks.push(need(telnet !== http && dialout !== telnet && dialout !== http, "Each service needs a port of its own.", "telnetPort"));
  if (!passes(checks)) return false;
  var commands = [];
  if (telnet !== unitValue("telnet_port")) commands.push("set telnet port " + telnet + " 1");
  if (dialout !== "" && dialout !== unitValue("dialout_port")) commands.push("set telnet-dialout port 1 " + dialout);
  if (http !== unitValue("http_port")) {
    if (!confirm("The web pages move to port " + http + ". Go on?")) return false;
    commands.push("set http port " + http);
  }
  return postSettings(commands, "admin_accessLoading.html", ["telnetPort", "httpPort", "dialoutPort"]);
}

function changePassword() {
  var old = byId("oldPassword").value, fresh = byId("newPassword").value, again = byId("newPassword2").value;
  if (!passes([need(old !== "", "Enter the current password.", "oldPassword"),
               need(fresh !== "", "Enter the new password.", "newPassword"),
               need(fresh.length <= 39, "The password may have at most 39 characters.", "newPassword"),
               need(!/\s/.test(fresh + old), "A password may not contain spaces.", "newPassword"),
               need(fresh === again, "The two new passwords differ.", "newPassword2")])) return false;
  return postSettings(["set admin password " + old + " " + fresh], "adminAccess.html?password");
}

// The page after a change of the access ports: on to the access page, at
// the new web port.
function leaveAccessLoading() {
  loadUnitValues(function () {
    var port = unitValue("http_port");
    var here = window.location;
    var address = "/adminAccess.html?" + pageUserId();
    if (isPort(port) && port !== (here.port || "80")) address = here.protocol + "//" + here.hostname + ":" + port + address;
    byId("continueLink").href = address;
    window.setTimeout(function () { window.location.href = address; }, 1500);
  });
}

// --- Time ---

var sntpGeneral = [["sntpServer", "ntp_server_name"], ["sntpPolling", "polling_time"], ["sntpZone", "time_zone"],
                   ["sntpZoneOffset", "time_zone_offset"], ["sntpDaylight", "daylight_saving"], ["sntpOffset", "offset"]];
var sntpOthers = [["startOrdinal", "start_ordinal"], ["startMonth", "start_month"], ["startWeekday", "start_weekday"],
                  ["startTime", "start_time"], ["endOrdinal", "end_ordinal"], ["endMonth", "end_month"],
                  ["endWeekday", "end_weekday"], ["endTime", "end_time"]];

// The choices of the summer rule's start and end.
var daylightChoices = {
  Ordinal: ["first", "second", "third", "fourth", "last"],
  Weekday: ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"],
  Month: ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"],
};

function fillDaylightChoices() {
  ["start", "end"].forEach(function (prefix) {
    Object.keys(daylightChoices).forEach(function (kind) {
      var select = byId(prefix + kind);
      daylightChoices[kind].forEach(function (word) {
        var option = document.createElement("option");
        option.textContent = word;
        select.appendChild(option);
      });
    });
  });
}

function fillTime() {
  fillDaylightChoices();
  setField("sntpStatus", unitValue("sntp_status"));
  sntpGeneral.concat(sntpOthers).forEach(function (pair) {
    var field = byId(pair[0]);
    var value = unitValue(pair[1]);
    if (field.tagName === "SELECT" && optionValues(field).indexOf(value) < 0 && value !== "") {
      var option = document.createElement("option");
      option.value = value;
      option.textContent = value;
      field.appendChild(option);
    }
    setField(pair[0], value);
  });
  setText("unitTime", unitValue("sntp_time"));
  restoreTypedValues();
  showDaylight();
}

function showDaylight() { byId("daylightRules").hidden = !byId("sntpDaylight").checked; }

function isClockTime(text) { return /^([01]?[0-9]|2[0-3]):[0-5][0-9]$/.test(text); }

function saveTime() {
  var server = trimmedValue("sntpServer"), polling = trimmedValue("sntpPolling"), zone = trimmedValue("sntpZone");
  var zoneOffset = trimmedValue("sntpZoneOffset"), offset = trimmedValue("sntpOffset");
  var daylight = byId("sntpDaylight").checked;
  var checks = [need(isHostOrAddress(server), "The time server must be a host name or an address.", "sntpServer"),
                need(inRange(polling, 1, 99999), "The polling interval must be a number of minutes from 1 to 99999.", "sntpPolling"),
                need(/^[A-Za-z]{1,4}$/.test(zone), "The time zone is a name of up to four letters, such as CET.", "sntpZone"),
                need(/^[+-]([01]?[0-9]|2[0-3]):[0-5][0-9]$/.test(zoneOffset),
                     "The offset from UTC is a sign, hours and minutes, such as +1:00 or -5:30.", "sntpZoneOffset"),
                need(/^[+-][0-9]{1,3}$/.test(offset) && +offset.substring(1) <= 120,
                     "The daylight saving offset is a sign and up to 120 minutes, such as +60.", "sntpOffset"),
                need(isClockTime(trimmedValue("startTime")), "The start time is hours and minutes, such as 2:00.", "startTime"),
                need(isClockTime(trimmedValue("endTime")), "The end time is hours and minutes, such as 3:00.", "endTime")];
  if (!passes(checks)) return false;
  var on = byId("sntpStatus").checked ? "enable" : "disable";
  var commands = ["set sntp status " + on,
                  "set sntp general " + server + " " + polling + " " + zone + " " + zoneOffset + " " +
                    (daylight ? "enable" : "disable") + " " + offset,
                  "set sntp others " + sntpOthers.map(function (pair) { return trimmedValue(pair[0]); }).join(" "),
                  "set sntp restart " + on];
  return postSettings(commands, "adminTime.html",
                      ["sntpStatus"].concat(sntpGeneral.concat(sntpOthers).map(function (pair) { return pair[0]; })));
}

// --- E-mail ---

function fillEmail() {
  setField("fromAddress", unitValue("email_from"));
  setField("smtpHost", unitValue("smtp_host"));
  setField("smtpPort", unitValue("smtp_port"));
  setField("smtpAuth", unitValue("smtp_auth"));
  setField("smtpUser", unitValue("smtp_user"));
  restoreTypedValues();
  showSmtpAuth();
}

function showSmtpAuth() { byId("smtpLogin").hidden = !byId("smtpAuth").checked; }

function saveFromAddress() {
  var address = trimmedValue("fromAddress");
  if (!passes([need(isEmailAddress(address), "Enter the sender address, such as gateway@example.com.", "fromAddress")])) return false;
  return postSettings(["set email from " + address], "adminEmail.html", ["fromAddress"]);
}

function addRecipient() {
  var address = trimmedValue("newRecipient");
  if (!passes([need(isEmailAddress(address), "Enter the address, such as operator@example.com.", "newRecipient")])) return false;
  if (optionValues(byId("recipients")).indexOf(address) >= 0) { alert("That address is listed already."); return false; }
  return postSettings(["set email to " + address], "adminEmail.html", ["newRecipient"]);
}

function deleteRecipients() {
  var chosen = selectedValues(byId("recipients"));
  if (chosen.length === 0) { alert("Select the addresses to remove."); return false; }
  if (!confirm("Remove " + chosen.join(", ") + "?")) return false;
  return postSettings(chosen.map(function (address) { return "del email to " + address; }), "adminEmail.html");
}

function saveSmtp() {
  var host = trimmedValue("smtpHost"), port = trimmedValue("smtpPort"), auth = byId("smtpAuth").checked;
  var user = trimmedValue("smtpUser"), password = byId("smtpPassword").value;
  var authChanged = auth !== (unitValue("smtp_auth") === "checked") || (auth && user !== unitValue("smtp_user"));
  var checks = [need(isHostOrAddress(host), "The mail server must be a host name or an address.", "smtpHost"),
                need(isPort(port), "The mail server port must be a number from 1 to 65535.", "smtpPort")];
  if (auth) {
    checks.push(need(/^[^\s]{1,50}$/.test(user), "Enter the mail server user name (no spaces, at most 50 characters).", "smtpUser"));
    checks.push(need(!/\s/.test(password) && password.length <= 50, "The password may not contain spaces (at most 50 characters).", "smtpPassword"));
    // The unit never shows the stored password: a new login needs it typed.
    checks.push(need(!authChanged || password !== "", "Enter the mail server password.", "smtpPassword"));
  }
  if (!passes(checks)) return false;
  var commands = [];
  if (host !== unitValue("smtp_host") || port !== unitValue("smtp_port")) commands.push("set email smtp " + host + " " + port);
  if (authChanged || password !== "") {
    commands.push("set email smtp-auth " + (auth ? "enable " + user + " " + password : "disable NULL NULL"));
  }
  return postSettings(commands, "adminEmail.html", ["smtpHost", "smtpPort", "smtpAuth", "smtpUser"]);
}

function moveEvents(from, send) {
  var chosen = selectedValues(byId(from));
  if (chosen.length === 0) { alert("Select the events to move."); return false; }
  return postSettings(chosen.map(function (event) { return (send ? "set" : "del") + " email notify " + event; }),
                      "adminEmail.html");
}

// --- Tools ---

function fillTools() {
  setText("versionText", unitValue("version"));
  showDoneNotice("started", "toolNotice");
}

function runPing() {
  var host = trimmedValue("pingHost"), count = trimmedValue("pingCount"), size = trimmedValue("pingSize"),
    timeout = trimmedValue("pingTimeout");
  if (!passes([need(isHostOrAddress(host), "Enter the host name or address to ping.", "pingHost"),
               need(inRange(count, 1, 100), "The count must be a number from 1 to 100.", "pingCount"),
               need(inRange(size, 1, 65507), "The packet size must be a number of bytes from 1 to 65507.", "pingSize"),
               need(inRange(timeout, 1, 60), "The time-out must be a number of seconds from 1 to 60.", "pingTimeout")])) return false;
  return postSettings(["set ping " + host + " " + count + " " + size + " " + timeout], "adminTools.html?1&started",
                      ["pingHost", "pingCount", "pingSize", "pingTimeout"]);
}

function runTraceroute() {
  var host = trimmedValue("traceHost");
  if (!passes([need(isHostOrAddress(host), "Enter the host name or address to trace.", "traceHost")])) return false;
  return postSettings(["set traceroute " + host], "adminTools.html?1&started", ["traceHost"]);
}

// --- Save, restart, factory defaults ---

function saveConfiguration() { return postSettings(["set system save now"], "adminSave.html?saved"); }

function restartUnit(save) {
  if (!confirm(save ? "Save the configuration and restart the unit now?" : "Restart the unit now without saving?")) return false;
  return postSettings(["set system " + (save ? "save-reboot" : "reboot") + " now"], "save_restartLoading.html");
}

function restoreDefaults() {
  var all = byId("forgetAll").checked;
  var question = all ? "Restore the factory settings and delete all messages and the address book? The unit restarts."
    : "Restore the factory settings? The unit restarts.";
  if (!confirm(question)) return false;
  return postSettings(["set system " + (all ? "factory-all" : "factory-defaults") + " now"], "adminFactoryLoading.html");
}

// The restart pages: the unit is back when it answers after having been
// away, or, when it never went away, after the longest restart takes.
function waitForRestart() {
  var seenAway = false, started = Date.now(), longest = 120000;
  var poll = function () {
    var request = new XMLHttpRequest();
    request.open("GET", "/login.html");
    request.setRequestHeader("Cache-Control", "no-cache");
    request.timeout = 4000;
    var again = function () { seenAway = true; window.setTimeout(poll, 3000); };
    request.onload = function () {
      if (request.status === 200 && (seenAway || Date.now() - started > longest)) window.location.href = "/login.html";
      else window.setTimeout(poll, 3000);
    };
    request.onerror = again;
    request.ontimeout = again;
    request.send();
  };
  window.setTimeout(poll, 5000);
}

// The redirection page: a link to where the unit is now reached.
function showRedirection() {
  var ip = byId("redirectIp").textContent.trim() || byId("browserIp").textContent.trim();
  var port = byId("redirectPort").textContent.trim() || byId("browserPort").textContent.trim() || "80";
  var page = "login.html";
  if (isDottedQuad(ip) && isPort(port)) byId("continueLink").href = "http://" + ip + ":" + port + "/" + page;
  if (byId("accessName").textContent.trim() === "") byId("accessName").textContent = "this browser's own route";
}
