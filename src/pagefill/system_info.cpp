// The system pages: interface counters, product information, single system
// values and the name of a configuration backup.
#include "system_info.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "page_output.h"
#include "parsing.h"
#include "settings_pages.h"
#include "settings_support.h"
#include "shell.h"
#include "unit_path.h"
#include "whole_number.h"

namespace zept::pagefill {
namespace {

// /proc is the host's own: never under the unit root.
std::string read_proc_file(const char* path) {
  // A file that cannot be opened gives an empty string, which the text functions below turn into
  // empty output.
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The lines are views into the given text, so that text must outlive the list. A final newline
// adds no empty line: "a\nb\n" gives two lines.
std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // The last line has no newline, and this break is what ends the loop: npos + 1 wraps to 0, so
    // remove_prefix would remove nothing.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string trimmed_first_line(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  size_t start = line.find_first_not_of(" \t\r");
  // A line of blanks alone gives an empty string; past this test the search for the last character
  // must succeed.
  if (start == std::string_view::npos) return "";
  size_t end = line.find_last_not_of(" \t\r");
  return std::string(line.substr(start, end - start + 1));
}

std::string unit_model_text() {
  // The buffer starts as an empty string, so the result is empty if the call leaves it untouched.
  char model[64] = "";
  detect_model_no(model, sizeof model);
  return trimmed_first_line(model);
}

// The word after "Version :" in /var/config/version.
std::string firmware_version() {
  constexpr std::string_view kMarker = "Version :";
  for (const std::string& line : read_unit_lines("/var/config/version").value_or(std::vector<std::string>{})) {
    size_t at = line.find(kMarker);
    // The first line with the marker decides, even if no word follows it; later lines are then not
    // looked at.
    if (at == std::string::npos) continue;
    std::vector<std::string> words = blank_words(std::string_view(line).substr(at + kMarker.size()));
    return words.empty() ? "" : words.front();
  }
  return "";
}

std::string boot_loader_model_number() {
  // A run of the program that gives no output value becomes an empty string, which
  // shown_model_number treats as an unset number.
  return trimmed_first_line(
      program_output({unit_path("/bin/redboot_config"), "-r", "-n", "model_number"}).value_or(""));
}

void counters_row(std::string& out, int row, std::string_view label, std::string_view device,
                  std::string_view net_dev) {
  // A device without a usable line still gets its row, with four empty cells, so the table keeps
  // its shape.
  InterfaceCounters counters = interface_counters(net_dev, device).value_or(InterfaceCounters{});
  print_row_start(out, row);
  print_plain_cell(out, html_escape(label));
  // The cells follow this order, packets before bytes and received before sent; it has to match
  // the headings of the table.
  for (const std::string* value :
       {&counters.received_packets, &counters.sent_packets, &counters.received_bytes, &counters.sent_bytes}) {
    print_plain_cell(out, html_escape(*value));
  }
  out += "</tr>\n";
}

}  // namespace

std::optional<InterfaceCounters> interface_counters(std::string_view net_dev, std::string_view device) {
  for (std::string_view line : text_lines(net_dev)) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::vector<std::string> name = blank_words(line.substr(0, colon));
    // The part before the colon must be exactly one word equal to the device. Splitting removes
    // the padding in front of the name, and the full comparison keeps "eth1" from matching
    // "eth10".
    if (name.size() != 1 || name[0] != device) continue;
    // Received: bytes packets errs drop fifo frame compressed multicast;
    // then sent: bytes packets ...
    std::vector<std::string> fields = blank_words(line.substr(colon + 1));
    // Index 9 is the highest one used, so ten fields are needed; a shorter line counts as no
    // counters at all.
    if (fields.size() < 10) return std::nullopt;
    // The order is that of the struct's members, not of the line. "eth1: 500 4 0 0 0 0 0 0 900 7"
    // gives 4 packets received, 7 sent, 500 bytes received and 900 sent.
    return InterfaceCounters{fields[1], fields[9], fields[0], fields[8]};
  }
  return std::nullopt;
}

std::string uptime_text(std::string_view proc_uptime) {
  std::vector<std::string> words = blank_words(proc_uptime.substr(0, proc_uptime.find('\n')));
  if (words.empty()) return "";
  // Cuts off the fraction, because the number is parsed as a whole one.
  std::string_view whole = std::string_view(words[0]).substr(0, words[0].find('.'));
  std::optional<long long> seconds = parse_whole_number<long long>(whole);
  if (!seconds || *seconds < 0) return "";
  long long s = *seconds;
  // For "93784.55" the seconds are 93784: 93784 / 86400 is 1 day, 26 % 24 is 2 hours, 1563 % 60 is
  // 3 minutes, and 4 seconds remain.
  return std::to_string(s / 86400) + " Days, " + std::to_string(s / 3600 % 24) + " Hours, " +
         std::to_string(s / 60 % 60) + " Minutes, " + std::to_string(s % 60) + " Seconds\n";
}

std::string memory_lines(std::string_view meminfo) {
  std::string out;
  for (std::string_view line : text_lines(meminfo)) {
    // Searching backwards from position 0 matches only at the start of the line, so a name further
    // along does not count.
    if (line.rfind("MemTotal:", 0) == 0 || line.rfind("MemFree:", 0) == 0) out += html_escape(line) + "<br>";
  }
  return out;
}

std::string free_memory_words(std::string_view meminfo) {
  // Older kernels sum the memory up in a "Mem:" line (total, used, free and
  // the rest, in bytes); newer ones give the free memory alone.
  std::string_view chosen;
  for (std::string_view line : text_lines(meminfo)) {
    if (line.rfind("Mem:", 0) == 0) {
      // A "Mem:" line wins even when a "MemFree:" line came before it, so the search ends here; of
      // several "MemFree:" lines the first is kept.
      chosen = line;
      break;
    }
    if (chosen.empty() && line.rfind("MemFree:", 0) == 0) chosen = line;
  }
  std::string out;
  // The label is a word too: "MemFree: 1024 kB" becomes "MemFree:<br>1024<br>kB<br>".
  for (const std::string& word : blank_words(chosen)) out += html_escape(word) + "<br>";
  return out;
}

std::string backup_file_name(int modem_count, std::time_t now) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  // A time that cannot be broken down gives an empty name, and the fields are not read.
  if (!gmtime_r(&now, &utc)) return "";
  char stamp[64];
  // tm_mon runs from 0 to 11 and indexes the month names directly; tm_year counts from 1900, so
  // 126 prints as 2026.
  std::snprintf(stamp, sizeof stamp, "%02d%s%04d-%02d-%02d-%02d", utc.tm_mday, kMonths[utc.tm_mon],
                utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return std::string(modem_count == 1 ? "ZTUNO" : "ZTQUA-OCT") + "-" + stamp + ".tar";
}

std::string shown_model_number(std::string_view model_text, std::string_view boot_model, int model_code) {
  for (std::string_view own : {"ZTQUA-X", "ZTOCT-X"}) {
    // Returns the bare identifier and drops whatever follows it in the model text.
    if (model_text.substr(0, own.size()) == own) return std::string(own);
  }
  bool unset = boot_model.empty() || boot_model == "AUTO" || boot_model.substr(0, 6) == "NQRVPN";
  if (!unset) return std::string(boot_model);
  // Model code 4 means the four-modem identifier; every other code gives the eight-modem one.
  return model_code == 4 ? "ZTQUA-X" : "ZTOCT-X";
}

void confFileName(const TagTokens&, PageContext& page) {
  page.out += html_escape(backup_file_name(page.modem_count(), std::time(nullptr)));
}

void interface_info(const TagTokens&, PageContext& page) {
  // Read once, so all rows come from the same snapshot of the counters.
  std::string net_dev = read_proc_file("/proc/net/dev");
  int row = 0;
  counters_row(page.out, ++row, "LAN", lan_device(page), net_dev);
  counters_row(page.out, ++row, "WAN1", "eth1", net_dev);
  if (has_wan2(page)) counters_row(page.out, ++row, "WAN2", "eth2", net_dev);
}

void product_info(const TagTokens&, PageContext& page) {
  // The settings text is fetched once and searched for each address, instead of being fetched
  // again for every row.
  std::string settings = boot_loader_settings();
  std::string& out = page.out;
  out += "<table class=\"settings\">\n";
  print_heading_row(out, "Product Information Page");
  print_label_row(out, "Model Number", has_wan2(page) ? "NQB20" : "NQA10");
  print_label_row(out, "Firmware Version", html_escape(firmware_version()));
  print_label_row(out, "LAN MAC Address", html_escape(key_value_in_text(settings, "npe_eth0_esa")));
  print_label_row(out, "WAN1 MAC Address", html_escape(key_value_in_text(settings, "npe_eth1_esa")));
  if (has_wan2(page)) {
    print_label_row(out, "WAN2 MAC Address", html_escape(key_value_in_text(settings, "npe_eth2_esa")));
  }
  out += "</table>\n";
}

void system_info(const TagTokens& tokens, PageContext& page) {
  // Token 2 picks the item; an unknown one matches no branch and writes nothing.
  const std::string& item = token_at(tokens, 2);
  std::string& out = page.out;
  if (item == "date_and_time") {
    out += html_escape(program_output({unit_path("/bin/date")}).value_or(""));
  } else if (item == "uptime") {
    out += uptime_text(read_proc_file("/proc/uptime"));
  } else if (item == "mem_info") {
    out += memory_lines(read_proc_file("/proc/meminfo"));
  } else if (item == "mem_info_free_blocks") {
    out += free_memory_words(read_proc_file("/proc/meminfo"));
  } else if (item == "product_model_no") {
    std::string model_text = unit_model_text();
    // This test must use the same prefixes as shown_model_number: when it is true, an empty boot
    // model is passed, which that function then never looks at.
    bool own = model_text.rfind("ZTQUA-X", 0) == 0 || model_text.rfind("ZTOCT-X", 0) == 0;
    // The boot loader is asked only when the unit's identifier does not tell.
    out += html_escape(shown_model_number(model_text, own ? "" : boot_loader_model_number(), page.model.model_code));
  } else if (item == "product_version") {
    out += html_escape(firmware_version());
  } else if (item == "lan_mac_addr") {
    out += html_escape(key_value_in_text(boot_loader_settings(), "npe_eth0_esa"));
  } else if (item == "wan1_mac_addr") {
    out += html_escape(key_value_in_text(boot_loader_settings(), "npe_eth1_esa"));
  } else if (item == "wan2_mac_addr") {
    // Unlike the LAN and WAN1 items, which write the bare address, this one and the WLAN item
    // write a whole labelled row, and only on units that have the interface. The template needs no
    // label of its own for them.
    if (has_wan2(page)) {
      print_label_row(out, "WAN2 MAC Address", html_escape(key_value_in_text(boot_loader_settings(), "npe_eth2_esa")));
    }
  } else if (item == "wlan_mac_addr") {
    if (page.model.wireless == 1) {
      print_label_row(out, "WLAN MAC Address", html_escape(key_value("/var/run/wifi-mac", "wifi-mac")));
    }
  }
}

}  // namespace zept::pagefill
