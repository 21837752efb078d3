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
function isSmsUser() {
  var probe = document.getElementById("levelProbe");
  return probe !== null && probe.innerHTML.indexOf("_usr.js") >= 0;
}

function showHeader(active) {
  var links = [];
  if (!isSmsUser()) links.push(["home.html", "Home"]);
  links.push(["smsSend.html", "Send SMS"]);
  var nav = document.getElementById("mainNav");
  if (!nav) return;
  nav.textContent = "";
  links.forEach(function (link) {
    var a = document.createElement("a");
    a.href = pageLink(link[0]);
    a.textContent = link[1];
    if (link[0] === active) a.className = "active";
    nav.appendChild(a);
  });
}

function checkLogin(form) {
  if (form.userName.value.trim() === "" || form.password.value === "") {
    alert("Enter the user name and the password.");
    return false;
  }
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
  form.submit();
  return false;
}

function showSentNotice() {
  if (pageArguments().indexOf("sent") < 0) return;
  document.getElementById("sentNotice").hidden = false;
  // A reload shows the empty form without the notice.
  if (window.history.replaceState) window.history.replaceState(null, "", pageLink("smsSend.html"));
}
