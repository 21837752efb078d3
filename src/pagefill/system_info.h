// The pieces of the system pages that read the kernel's status texts, kept
// apart from the generators so that they can be given any text.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace zept::pagefill {

// The counters of one device's line of /proc/net/dev.
struct InterfaceCounters {
  std::string received_packets;
  std::string sent_packets;
  std::string received_bytes;
  std::string sent_bytes;
};
std::optional<InterfaceCounters> interface_counters(std::string_view net_dev, std::string_view device);

// "%d Days, %d Hours, %d Minutes, %d Seconds\n" from /proc/uptime's text;
// "" when it holds no number.
std::string uptime_text(std::string_view proc_uptime);

// The "MemTotal:" and "MemFree:" lines of /proc/meminfo, escaped, each
// followed by "<br>"; and the words of its free-memory line, each followed
// by "<br>".
std::string memory_lines(std::string_view meminfo);
std::string free_memory_words(std::string_view meminfo);

// The configuration backup's name: "ZTUNO" (single-modem units) or
// "ZTQUA-OCT", "-", then the UTC time as "09Mar2026-05-06-07", and ".tar".
std::string backup_file_name(int modem_count, std::time_t now);

// The model number the system page shows: the unit's own four- or
// eight-modem identifier, else the boot loader's model number unless unset
// ("AUTO", "NQRVPN..."), else one chosen by the model code.
std::string shown_model_number(std::string_view model_text, std::string_view boot_model, int model_code);

}  // namespace zept::pagefill
