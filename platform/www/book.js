// The address book's pop-up pickers and its CSV import and export pages.
// Loaded after site.js; post_value here replaces the group member picker's
// on the pickers that hand their choice to another window.
"use strict";

// --- Pickers ---

function pickerRows() {
  var first = document.getElementsByName("list")[0];
  return first ? checkedRows(first.form) : [];
}

function openerWindow() {
  try {
    return window.opener && !window.opener.closed && window.opener.document ? window.opener : null;
  } catch (e) {
    return null;  // an opener of another origin
  }
}

// Adds options (value, text) that the opener's selector lacks; keeps the
// opener's count of groups right.
function addOpenerOptions(opener, selectId, options) {
  var select = opener.document.getElementById(selectId);
  if (!select) return false;
  var have = Array.prototype.map.call(select.options, function (option) { return option.value; });
  options.forEach(function (pair) {
    if (have.indexOf(pair[0]) >= 0) return;
    var option = opener.document.createElement("option");
    option.value = pair[0];
    option.textContent = pair[1];
    select.appendChild(option);
    have.push(pair[0]);
  });
  var count = opener.document.getElementsByName("nousrs")[0];
  if (count && selectId === "togrps") count.value = String(select.options.length);
  return true;
}

// Closes the pop-up once the click that chose has been handled.
function closePicker() { window.setTimeout(function () { window.close(); }, 300); }

// A picker's page of a listing keeps its own arguments.
function pickerPage() { return window.location.pathname.replace(/^\//, ""); }

// The contact picker of the broadcast trigger form: the ticked contacts
// become the trigger's authorised senders ("tonos").
function handContactsBack(rows) {
  var opener = openerWindow();
  var pairs = rows.map(function (row) { return [rowField("usrnm", row), rowField("phno", row)]; });
  if (opener && typeof opener.addSenderOptions === "function") {
    opener.addSenderOptions(pairs);
  } else if (!opener || !addOpenerOptions(opener, "tonos", pairs.map(function (p) {
    return [p[0] + fieldMark + p[1] + fieldMark, p[0]];
  }))) {
    alert("Open this window from a broadcast trigger's form.");
    return;
  }
  closePicker();
}

// Form text as the pages' character set posts it: Latin-1 bytes, and any
// other character as a numeric reference.
function latin1FormValue(text) {
  var out = "";
  for (var i = 0; i < text.length; i++) {
    var code = text.charCodeAt(i);
    if (code > 0xff) { out += encodeURIComponent("&#" + code + ";"); continue; }
    if (/[A-Za-z0-9_.~-]/.test(text[i])) out += text[i];
    else out += "%" + (code < 16 ? "0" : "") + code.toString(16).toUpperCase();
  }
  return out;
}

// The contact picker of the authorised-sender list: the ticked contacts are
// added at once; the list window then goes where the form handler's answer
// leads (the new list), with its alert when there is one.
function addAuthorisedSenders(rows) {
  var pairs = rows.map(function (row) { return rowField("usrnm", row) + fieldMark + rowField("phno", row) + fieldMark; });
  var command = "add-sms trigger auth-list " + pairs.join("");
  var opener = openerWindow();
  if (!opener) { postCommands([command], "trigAuthlist.html?1"); return; }
  var body = [["userid", pageUserId()], ["fileName", "trigAuthlist.html?1"], ["command1", command]]
    .map(function (pair) { return pair[0] + "=" + latin1FormValue(pair[1]); }).join("&");
  var request = new XMLHttpRequest();
  request.open("POST", "/cgi-bin/formgate");
  request.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  request.onload = function () {
    var answer = request.responseText;
    var said = /alert\('((?:[^'\\]|\\.)*)'\)/.exec(answer);
    var next = /window\.location = '\/([^']*)'/.exec(answer);
    if (said) alert(said[1].replace(/\\n/g, "\n"));
    opener.location.href = "/" + (next ? next[1] : "trigAuthlist.html?" + pageUserId() + "&1");
    closePicker();
  };
  request.onerror = function () { alert("The unit did not answer. Try again."); };
  request.send(body);
}

function handGroupsBack(names) {
  var opener = openerWindow();
  if (opener && typeof opener.addGroupOptions === "function") {
    opener.addGroupOptions(names);
  } else if (!opener || !addOpenerOptions(opener, "togrps", names.map(function (n) { return [n, n]; }))) {
    alert("Open this window from a trigger's or a preconfigured message's form.");
    return;
  }
  closePicker();
}

function post_value() {
  var rows = pickerRows();
  var page = pickerPage();
  if (page === "viewGrp.html") {
    var names = rows.map(function (row) { return document.getElementById("list" + row).value; });
    if (names.length === 0) { alert("Select the groups to add."); return; }
    handGroupsBack(names);
    return;
  }
  if (rows.length === 0) { alert("Select the contacts to add."); return; }
  if (page === "viewPhAuthusrs.html") addAuthorisedSenders(rows);
  else handContactsBack(rows);
}

// --- CSV import ---

var csvUploadLimit = 1024 * 1024;

function checkUpload(form) {
  form.userid.value = pageUserId();
  var file = form.csvfile.files && form.csvfile.files[0];
  if (!file) { alert("Choose a CSV file to import."); return false; }
  if (file.size === 0) { alert("The file is empty."); return false; }
  if (file.size > csvUploadLimit) { alert("The file is too large: the unit takes CSV files of at most 1 MB."); return false; }
  document.getElementById("uploadButton").disabled = true;
  document.getElementById("uploadNote").hidden = false;
  return true;
}

// The upload's check by the form handler: the step it takes by this name.
function checkUploadedFile() {
  var form = document.getElementById("checkForm");
  form.userid.value = pageUserId();
  form.submit();
}

// The four layout fields in the order the import reads them.
var csvFields = [
  ["csvFilefrm1", "First name", true, /first|^name$|vorname/i],
  ["csvFilefrm2", "Last name", false, /last|surname|family/i],
  ["csvFilefrm3", "Phone number", true, /phone|number|mobile|tel/i],
  ["csvFilefrm4", "Description", false, /desc|note|comment/i],
];

// The column a field most likely is: by the heading, else a guess.
function guessColumn(field, cells, index) {
  for (var c = 0; c < cells.length; c++) if (field[3].test(cells[c])) return c + 1;
  if (index === 0) return 1;
  if (index === 2) {
    for (var d = 0; d < cells.length; d++) if (/^\+?[0-9][0-9 ]*$/.test(cells[d].trim())) return d + 1;
    return cells.length >= 2 ? 2 : -1;
  }
  return -1;
}

function columnLabel(index, cell) {
  var sample = cell.length > 30 ? cell.substring(0, 30) + "\u2026" : cell;
  return "Column " + (index + 1) + (sample.trim() !== "" ? ": " + sample : "");
}

// Draws the selectors of the format page from the preview row's cells.
function showCsvFormat(cells) {
  var table = document.getElementById("formatRows");
  var preview = document.getElementById("previewRow");
  if (cells.length === 0) {
    document.getElementById("formatForm").hidden = true;
    document.getElementById("noPreview").hidden = false;
    return;
  }
  cells.forEach(function (cell, i) {
    var th = document.createElement("th");
    th.textContent = "Column " + (i + 1);
    preview.tHead.rows[0].appendChild(th);
    var td = document.createElement("td");
    td.textContent = cell;
    preview.tBodies[0].rows[0].appendChild(td);
  });
  csvFields.forEach(function (field, f) {
    var row = table.insertRow(-1);
    var label = row.insertCell(-1);
    var text = document.createElement("label");
    text.htmlFor = field[0];
    text.textContent = field[1];
    if (field[2]) {
      var mark = document.createElement("span");
      mark.className = "required";
      mark.textContent = " *";
      text.appendChild(mark);
    }
    label.appendChild(text);
    var select = document.createElement("select");
    select.name = select.id = field[0];
    if (!field[2]) select.add(new Option("Not in the file", "-1"));
    cells.forEach(function (cell, i) { select.add(new Option(columnLabel(i, cell), String(i + 1))); });
    select.value = String(guessColumn(field, cells, f));
    if (select.selectedIndex < 0) select.selectedIndex = 0;
    row.insertCell(-1).appendChild(select);
  });
}

function checkCsvFormat(form) {
  var used = {};
  for (var i = 0; i < csvFields.length; i++) {
    var value = form[csvFields[i][0]].value;
    if (value === "-1") continue;
    if (used[value]) {
      alert("Column " + value + " is chosen for both " + used[value] + " and " + csvFields[i][1].toLowerCase() + ".");
      return false;
    }
    used[value] = csvFields[i][1].toLowerCase();
  }
  form.userid.value = pageUserId();
  document.getElementById("importButton").disabled = true;
  document.getElementById("importNote").hidden = false;
  return true;
}

// --- CSV export ---

function exportBook(form) {
  form.userid.value = pageUserId();
  document.getElementById("exportButton").disabled = true;
  return true;
}

// After the export the page offers the file; an export asked for that left
// no file is reported.
function showExport(exported, asked) {
  var link = document.getElementById("downloadLink");
  link.href = "/cgi-bin/abexport?" + pageUserId();
  document.getElementById("exportDone").hidden = !exported;
  document.getElementById("exportFailed").hidden = exported || !asked;
  // A reload shows the page afresh, without the outcome of this export.
  if (asked && window.history.replaceState) window.history.replaceState(null, "", pageLink("ieExport.html"));
}
