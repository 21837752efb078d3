// The statistics and log pages: the modem selector, charts drawn as inline
// SVG from the figures the unit writes into the page, and the log views.
"use strict";

var svgNamespace = "http://www.w3.org/2000/svg";

// --- Modems ---

// The modem a per-modem page shows: its first page argument, 1 to the count.
function currentModem() {
  var modem = parseInt(pageArguments()[0], 10);
  return modem >= 1 && modem <= modemCount() ? modem : 1;
}

// Fills #modemSelect; picking a modem opens the same page for it.
function showModemSelector(page) {
  var select = document.getElementById("modemSelect");
  if (!select) return;
  var current = currentModem();
  fillModemOptions(select, current);
  select.disabled = modemCount() === 1;
  select.onchange = function () { go(pageLink(page) + "&" + select.value); };
  document.querySelectorAll(".modemNumber").forEach(function (place) { place.textContent = String(current); });
}

// --- Figures written by the unit ---

// The label and value cells of the generated statistics tables, by label.
function statisticsValues(container) {
  var values = {};
  if (!container) return values;
  container.querySelectorAll("tr").forEach(function (row) {
    var cells = row.querySelectorAll("td");
    if (cells.length === 2) values[cells[0].textContent.trim()] = cells[1].textContent.trim();
  });
  return values;
}

// The leading whole number of a text; 0 when it has none.
function figure(text) {
  var number = parseInt(String(text === undefined ? "" : text).trim(), 10);
  return isNaN(number) ? 0 : number;
}

// The lines of a log the unit wrote into a template element.
function logLines(templateId) {
  var template = document.getElementById(templateId);
  if (!template) return [];
  var pre = template.content.querySelector("pre");
  if (!pre) return [];
  return pre.textContent.split("\n").filter(function (line) { return line.trim() !== ""; });
}

// --- Charts ---

function svgElement(name, attributes, text) {
  var element = document.createElementNS(svgNamespace, name);
  Object.keys(attributes).forEach(function (key) { element.setAttribute(key, String(attributes[key])); });
  if (text !== undefined) element.textContent = text;
  return element;
}

// A round top for an axis, at least `most` and 2, with a whole half:
// 2, 4, 6, 8 or 10 times a power of ten.
function axisTop(most) {
  if (most <= 2) return 2;
  var power = Math.pow(10, Math.floor(Math.log10(most)));
  for (var step = 2; step <= 10; step += 2) if (step * power >= most) return step * power;
  return 10 * power;
}

function numberText(value) {
  return Math.round(value).toLocaleString("en");
}

// A bar chart of `items` ({label, value}) with the values written on the
// bars; the picture's text alternative lists every value.
function barChart(title, items) {
  var width = 280, height = 190, left = 36, right = 8, top = 22, bottom = 30;
  var plotWidth = width - left - right, plotHeight = height - top - bottom;
  var most = axisTop(Math.max.apply(null, items.map(function (item) { return item.value; }).concat([0])));
  var summary = title + ": " + items.map(function (item) { return item.label + " " + item.value; }).join(", ");
  var svg = svgElement("svg", { viewBox: "0 0 " + width + " " + height, role: "img", class: "chart",
                                "aria-label": summary });
  svg.appendChild(svgElement("title", {}, summary));
  [0, 0.5, 1].forEach(function (share) {
    var y = top + plotHeight * (1 - share);
    svg.appendChild(svgElement("line", { x1: left, x2: width - right, y1: y, y2: y, class: "grid" }));
    svg.appendChild(svgElement("text", { x: left - 6, y: y + 4, class: "axis", "text-anchor": "end" },
      numberText(most * share)));
  });
  var slot = plotWidth / Math.max(items.length, 1);
  var barWidth = Math.min(52, slot * 0.6);
  items.forEach(function (item, i) {
    var barHeight = plotHeight * item.value / most;
    var x = left + slot * i + (slot - barWidth) / 2;
    var y = top + plotHeight - barHeight;
    var bar = svgElement("rect", { x: x, y: y, width: barWidth, height: Math.max(barHeight, 0),
                                   class: "bar bar" + (i % 4), "data-label": item.label, "data-value": item.value });
    bar.appendChild(svgElement("title", {}, item.label + ": " + item.value));
    svg.appendChild(bar);
    svg.appendChild(svgElement("text", { x: x + barWidth / 2, y: y - 5, class: "value", "text-anchor": "middle" },
      numberText(item.value)));
    svg.appendChild(svgElement("text", { x: x + barWidth / 2, y: height - bottom + 18, class: "label",
                                         "text-anchor": "middle" }, item.label));
  });
  svg.appendChild(svgElement("line", { x1: left, x2: width - right, y1: top + plotHeight, y2: top + plotHeight,
                                       class: "baseline" }));
  return svg;
}

// Horizontal bars, one row per item: the form for many or long labels.
// Drawn at `width` pixels so that the text keeps its size on any screen.
function rowChart(title, items, unit, width) {
  width = Math.max(width || 520, 240);
  var rowHeight = 30, left = Math.min(150, Math.round(width * 0.38)), right = 56, top = 8;
  var height = top * 2 + rowHeight * Math.max(items.length, 1);
  var most = axisTop(Math.max.apply(null, items.map(function (item) { return item.value; }).concat([0])));
  var summary = title + ": " + items.map(function (item) { return item.label + " " + item.value + (unit || ""); })
    .join(", ");
  var svg = svgElement("svg", { viewBox: "0 0 " + width + " " + height, role: "img", class: "chart rows",
                                "aria-label": summary });
  svg.appendChild(svgElement("title", {}, summary));
  items.forEach(function (item, i) {
    var y = top + rowHeight * i;
    var barWidth = (width - left - right) * item.value / most;
    var room = Math.floor((left - 12) / 9);
    var label = item.label.length > room ? item.label.slice(0, room - 1) + "\u2026" : item.label;
    svg.appendChild(svgElement("text", { x: left - 8, y: y + rowHeight / 2 + 4, class: "label", "text-anchor": "end" },
      label));
    svg.appendChild(svgElement("rect", { x: left, y: y + 5, width: width - left - right, height: rowHeight - 10,
                                         class: "track" }));
    var bar = svgElement("rect", { x: left, y: y + 5, width: Math.max(barWidth, 0), height: rowHeight - 10,
                                   class: "bar bar0", "data-label": item.label, "data-value": item.value });
    bar.appendChild(svgElement("title", {}, item.label + ": " + item.value + (unit || "")));
    svg.appendChild(bar);
    svg.appendChild(svgElement("text", { x: left + Math.max(barWidth, 0) + 6, y: y + rowHeight / 2 + 4,
                                         class: "value" }, numberText(item.value) + (unit || "")));
  });
  return svg;
}

// The signal figure as the modem reports it: 0 to 31, 99 unknown.
function signalQuality(value) {
  if (value < 0 || value > 31) return "unknown";
  if (value <= 7) return "weak";
  if (value <= 14) return "fair";
  if (value <= 23) return "good";
  return "excellent";
}

// A meter of the signal figure on the 0 to 31 scale with the unit's three
// LED steps marked.
function signalMeter(value) {
  var width = 280, height = 84, left = 8, right = 10, top = 28, barHeight = 22;
  var plotWidth = width - left - right;
  var known = value >= 0 && value <= 31;
  var summary = "Signal strength: " + (known ? value + " of 31, " + signalQuality(value) : "unknown");
  var svg = svgElement("svg", { viewBox: "0 0 " + width + " " + height, role: "img", class: "chart signal",
                                "aria-label": summary });
  svg.appendChild(svgElement("title", {}, summary));
  svg.appendChild(svgElement("text", { x: left, y: 18, class: "value" },
    known ? value + " of 31 (" + signalQuality(value) + ")" : "No signal figure (unknown)"));
  svg.appendChild(svgElement("rect", { x: left, y: top, width: plotWidth, height: barHeight, class: "track", rx: 4 }));
  var level = svgElement("rect", { x: left, y: top, width: known ? plotWidth * value / 31 : 0, height: barHeight, rx: 4,
                                   class: "bar " + (known && value <= 7 ? "weak" : "bar0"), "data-value": value });
  svg.appendChild(level);
  [0, 7, 14, 23, 31].forEach(function (mark) {
    var x = left + plotWidth * mark / 31;
    svg.appendChild(svgElement("line", { x1: x, x2: x, y1: top + barHeight, y2: top + barHeight + 5, class: "baseline" }));
    svg.appendChild(svgElement("text", { x: x, y: top + barHeight + 18, class: "axis",
                                         "text-anchor": mark === 0 ? "start" : mark === 31 ? "end" : "middle" },
      String(mark)));
  });
  return svg;
}

function placeChart(id, chart) {
  var place = document.getElementById(id);
  if (!place) return;
  place.textContent = "";
  place.appendChild(chart);
}

// --- SMS statistics page ---

function showSmsStatistics() {
  showModemSelector("statsTextwell.html");
  var modem = currentModem();
  var values = statisticsValues(document.getElementById("smsStatistics"));
  var available = values["SIM Status"] !== undefined;
  document.getElementById("statsMissing").hidden = available;
  document.getElementById("charts").hidden = !available;
  if (!available) return;
  var failed = logLines("failureLog").filter(function (line) { return line.indexOf("FAILED TO") >= 0; }).length;
  placeChart("messageChart", barChart("Messages of modem " + modem, [
    { label: "Sent", value: figure(values["Messages Sent"]) },
    { label: "Received", value: figure(values["Messages in Inbox"]) },
    { label: "Failed", value: failed },
  ]));
  placeChart("signalChart", signalMeter(figure(values["Signal Strength"])));
  placeChart("jobChart", barChart("Jobs queued", [
    { label: "Low", value: figure(values["Low Priority Jobs Queued"]) },
    { label: "Normal", value: figure(values["Normal Priority Jobs Queued"]) },
    { label: "High", value: figure(values["High Priority Jobs Queued"]) },
  ]));
  document.getElementById("jobCard").hidden = values["Low Priority Jobs Queued"] === undefined;
  document.getElementById("noJobs").hidden = ["Low", "Normal", "High"].some(function (level) {
    return figure(values[level + " Priority Jobs Queued"]) > 0;
  });
  document.getElementById("failedCount").textContent = String(failed);
}

// The counts of sms_stat (0 contacts, 1 broadcast and 2 action triggers)
// into the cells named by `places`.
function showConfiguredCounts(places) {
  if (typeof sms_stat === "undefined") return;
  places.forEach(function (place, index) {
    var cell = document.getElementById(place);
    if (cell) cell.textContent = numberText(figure(sms_stat[index]));
  });
}

// --- Log pages ---

// Shows the log in `container`, or `emptyText` when there is none, and
// scrolls to its newest lines.
function showLog(container, emptyText) {
  if (!container) return;
  var pre = container.querySelector("pre");
  var lines = pre ? pre.textContent.split("\n").filter(function (line) { return line.trim() !== ""; }).length : 0;
  var empty = container.querySelector(".empty");
  if (lines === 0) {
    if (pre) pre.hidden = true;
    if (!empty) {
      empty = document.createElement("p");
      empty.className = "empty muted";
      container.appendChild(empty);
    }
    empty.textContent = emptyText;
  } else {
    pre.className = "log";
    pre.tabIndex = 0;
    pre.setAttribute("aria-label", "Log lines, oldest first");
    pre.scrollTop = pre.scrollHeight;
  }
  var count = container.parentNode.querySelector(".lineCount");
  if (count) count.textContent = lines === 1 ? "1 line" : lines + " lines";
}

// A per-modem log page.
function showModemLog(page) {
  showHeader(page);
  showModemSelector(page);
  showLog(document.getElementById("logView"), "This log has no entries for this modem yet.");
}

// The unit's other logs: all are in the page, the selector shows one and
// keeps the choice in the page address.
function showUnitLogs() {
  showHeader("statsLogtraces.html");
  var select = document.getElementById("logSelect");
  var views = document.querySelectorAll(".unitLog");
  var wanted = pageArguments()[0];
  views.forEach(function (view) {
    showLog(view.querySelector(".logView"), "This log has no entries yet.");
  });
  var show = function (name) {
    var found = false;
    views.forEach(function (view) {
      view.hidden = view.id !== "log-" + name;
      if (!view.hidden) found = true;
    });
    if (!found) return false;
    select.value = name;
    var pre = document.querySelector("#log-" + name + " pre");
    if (pre) pre.scrollTop = pre.scrollHeight;
    return true;
  };
  if (!show(wanted)) show(select.options[0].value);
  select.onchange = function () {
    show(select.value);
    if (window.history.replaceState) window.history.replaceState(null, "", pageLink("statsLogtraces.html") + "&" + select.value);
  };
}

// --- Load balancer page ---

function showSlaveLoads() {
  var table = document.querySelector("#slaveLoads table.lb_stats");
  var rows = table ? Array.prototype.slice.call(table.querySelectorAll("tr")).filter(function (row) {
    return row.querySelectorAll("td").length === 3;
  }) : [];
  var card = document.getElementById("loadCard");
  card.hidden = rows.length === 0;
  if (rows.length === 0) return;
  var items = rows.map(function (row) {
    var cells = row.querySelectorAll("td");
    return { label: cells[0].textContent.trim(), value: figure(cells[1].textContent) };
  });
  var place = document.getElementById("loadChart");
  var draw = function () { placeChart("loadChart", rowChart("Load of the slaves", items, "", place.clientWidth)); };
  draw();
  window.addEventListener("resize", draw);
}

// --- Home page ---

// The administrator's figures and links; an SMS user sees neither.
function showHomeFigures() {
  if (isSmsUser()) return;
  showConfiguredCounts(["contactCount", "broadcastCount", "actionCount"]);
  var links = [["statsTile", "statsTextwell.html", "&1"], ["contactFigure", "smsPhone.html", "&[null]&1&5"],
               ["broadcastFigure", "trigSms.html", "&1"], ["actionFigure", "trigTriggers.html", "&1"]];
  links.forEach(function (link) {
    var a = document.getElementById(link[0]);
    a.href = pageLink(link[1]) + link[2];
    a.hidden = false;
  });
  document.getElementById("glance").hidden = false;
}
