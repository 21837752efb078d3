/*
 * Turns network settings into command lines for the unit's tools and keeps the small status files
 * that go with them. The setters pass argument lists to run_network_tool, which vets each word,
 * quotes it and runs the result as one command; reading ifconfig's answer takes the other path,
 * tool_output, which spawns the program itself and collects its output through a pipe. The larger
 * functions chain such calls in a fixed order and carry on when one of them fails, so a step that
 * finds its work already done does not stop the rest.
 */
#include "lan_devices.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <initializer_list>
#include <vector>

#include "cli_common_api.h"
#include "file_write.h"
#include "handler_support.h"
#include "network_files.h"
#include "shell.h"
#include "system_log.h"
#include "unique_fd.h"
#include "unit_path.h"

extern char** environ;

namespace zept::cfgd {
namespace {

constexpr const char* kIfconfig = "/bin/ifconfig";
constexpr const char* kRoute = "/bin/route";
constexpr const char* kBrctl = "/bin/brctl";
constexpr const char* kHostname = "/bin/hostname";
constexpr const char* kBridge = "br0";
constexpr const char* kNoMac = "FF:FF:FF:FF:FF:FF";

// Splits at the first colon, so "eth0:12" passes when eth0 is a known device and 12 lies within 0
// to 999.
bool is_alias_label(std::string_view word) {
  size_t colon = word.find(':');
  return colon != std::string_view::npos && is_known_device(word.substr(0, colon)) &&
         is_decimal_in_range(word.substr(colon + 1), 0, 999);
}

// What may stand in a tool's arguments: names, addresses and numbers (all
// of the host-name form), alias labels, and the route option "-net".
bool is_tool_word(std::string_view word) {
  return is_host_name(word) || is_alias_label(word) || word == "-net";
}

// The command runs only after the loop has accepted every argument, so a bad last word means the
// tool is not run at all. True means the tool ran and reported 0.
bool run_network_tool(const char* tool, std::initializer_list<std::string_view> args) {
  std::string command = quoted_tool(tool);
  for (std::string_view arg : args) {
    if (!is_tool_word(arg)) {
      log_printf(LOG_ERR, "%s not run: an argument is no address or name", tool);
      return false;
    }
    command += ' ';
    command += shell_quote(arg);
  }
  return run_quietly(command) == 0;
}

// The standard output of a program run without a shell (stderr thrown
// away); nullopt when it could not run or failed.
std::optional<std::string> tool_output(const std::vector<std::string>& argv) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child; only the copy that adddup2 puts on its
  // standard output survives the exec.
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // posix_spawn wants a null-terminated array of non-const pointers. They point into argv's
  // strings, which outlive the call.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end before reading: while it stays open, read never reports
  // end of file and the loop below would hang.
  write_end.reset();
  if (spawned != 0) return std::nullopt;
  std::string output;
  char buffer[4096];
  // Bounds the memory a talkative program can use. The size is tested before each read, so the
  // result can pass 65536 by at most 4095 bytes.
  while (output.size() < 65536) {
    ssize_t got = read(read_end.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<size_t>(got));
  }
  // Closed before the wait: a child still writing after the limit gets a write failure instead of
  // blocking on a full pipe, which would leave waitpid waiting forever.
  read_end.reset();
  int status;
  // A signal such as cfgd's SIGTERM can interrupt the wait, so EINTR means try again; giving up
  // there would leave the child unreaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

bool is_mac_address(std::string_view text) {
  if (text.size() != 17) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // In each group of three characters the third is a colon, so positions 2, 5, 8, 11 and 14 hold
    // colons and the other twelve hold hex digits.
    if (i % 3 == 2 ? text[i] != ':' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace

bool ifconfig_address(std::string_view device, std::string_view address, std::string_view mask, bool up) {
  return run_network_tool(kIfconfig, {device, address, "netmask", mask, up ? "up" : "down"});
}

bool route_default_gateway(bool add, std::string_view gateway) {
  return run_network_tool(kRoute, {add ? "add" : "del", "default", "gw", gateway});
}

bool route_network(bool add, std::string_view network, std::string_view mask, std::string_view gateway) {
  if (add) return run_network_tool(kRoute, {"add", "-net", network, "netmask", mask, "gw", gateway});
  return run_network_tool(kRoute, {"del", "-net", network, "netmask", mask});
}

bool set_system_host_name(std::string_view name) { return run_network_tool(kHostname, {name}); }

std::string alias_label(std::string_view device, int index) {
  return std::string(device) + ':' + std::to_string(index);
}

void apply_interface_routes(std::string_view logical_name, std::string_view network, std::string_view mask,
                            std::string_view address, bool add) {
  auto lines = read_unit_lines(kRoutesFile);
  if (!lines) return;
  std::string own_line_name = std::string(logical_name) + "Interface";
  for (const std::string& line : *lines) {
    std::vector<std::string> words = line_words(line);
    if (words.size() < 3 || words[0] != "static") continue;
    const std::string& gateway = words[2];
    if (!is_ipv4_address(gateway)) continue;
    if (words[1] == logical_name && is_ipv4_address(network) && is_netmask(mask)) {
      route_network(add, network, mask, gateway);
    } else if (words[1] == own_line_name && is_ipv4_address(address)) {
      route_network(add, address, kHostMask, gateway);
    }
  }
}

void set_up_lan_devices(const UnitModel& model, std::string_view address, std::string_view mask) {
  std::string lan_device = lan_is_bridged(model) ? kBridge : "eth0";
  if (lan_device == kBridge) {
    // The bridge's members carry no address of their own; br0 alone gets the LAN address, once
    // both have joined it.
    run_network_tool(kIfconfig, {"eth0", "0.0.0.0", "up"});
    run_network_tool(kIfconfig, {"ra0", "0.0.0.0", "up"});
    run_network_tool(kBrctl, {"addbr", kBridge});
    run_network_tool(kBrctl, {"setfd", kBridge, "5"});
    run_network_tool(kBrctl, {"addif", kBridge, "eth0"});
    run_network_tool(kBrctl, {"addif", kBridge, "ra0"});
    ifconfig_address(kBridge, address, mask, true);
  } else {
    ifconfig_address("eth0", address, mask, true);
    if (model.wireless_bridge) {
      // The Wi-Fi side went to its own subnet: the old bridge goes.
      run_network_tool(kIfconfig, {kBridge, "down"});
      run_network_tool(kBrctl, {"delif", kBridge, "eth0"});
      run_network_tool(kBrctl, {"delif", kBridge, "ra0"});
      run_network_tool(kBrctl, {"delbr", kBridge});
    }
  }

  // The kernel forgets a device's aliases when its address changes.
  if (auto aliases = read_unit_lines(kAliasesFile)) {
    // The index numbers this device's well-formed lines from 0. A line whose address or mask is
    // bad still uses up its number, so the aliases after it keep their labels.
    int index = 0;
    for (const std::string& line : *aliases) {
      std::vector<std::string_view> fields;
      size_t start = 0;
      // Cuts the line at each colon and keeps empty fields, so the count of four below holds only
      // for lines with exactly three colons. The views point into the line, which lives as long as
      // they do.
      for (size_t colon; (colon = line.find(':', start)) != std::string::npos; start = colon + 1) {
        fields.push_back(std::string_view(line).substr(start, colon - start));
      }
      fields.push_back(std::string_view(line).substr(start));
      if (fields.size() != 4 || fields[0] != lan_device) continue;
      if (is_ipv4_address(fields[2]) && is_netmask(fields[3])) {
        ifconfig_address(alias_label(lan_device, index), fields[2], fields[3], true);
      }
      ++index;
    }
  }

  if (!replace_file_whole(kWifiMacFile, "wifi-mac=" + read_wifi_mac() + "\n")) {
    log_printf(LOG_ERR, "cannot write %s", kWifiMacFile);
  }
}

void set_up_static_wan(std::string_view logical_name, std::string_view device, std::string_view address,
                       std::string_view mask, std::string_view gateway) {
  run_network_tool(kIfconfig, {device, "down"});
  ifconfig_address(device, address, mask, true);

  // Any logical name other than kWan2 is recorded in the wan1 file.
  std::string status_file = logical_name == kWan2 ? "/var/run/wan2status" : "/var/run/wan1status";
  std::string current = std::string(device) + ' ' + std::string(address) + ' ' + std::string(mask) + ' ' +
                        std::string(gateway.empty() ? "0.0.0.0" : gateway);
  // Without an earlier CURR line, PREV and CURR come out the same. Otherwise the last CURR line,
  // less its five leading characters "CURR ", becomes PREV.
  std::string previous = current;
  if (auto lines = read_unit_lines(status_file)) {
    for (const std::string& line : *lines) {
      if (line.rfind("CURR ", 0) == 0) previous = line.substr(5);
    }
  }
  if (!write_unit_lines(status_file, {"PREV " + previous, "CURR " + current})) {
    log_printf(LOG_ERR, "cannot write %s", status_file.c_str());
  }
}

// Takes the word after "HWaddr " (seven characters) up to the next blank or line end. A failed
// run, a missing label and a malformed address all give kNoMac, so callers always get text of the
// same shape.
std::string read_wifi_mac() {
  auto output = tool_output({unit_path(kIfconfig), "ra0"});
  if (!output) return kNoMac;
  size_t at = output->find("HWaddr ");
  if (at == std::string::npos) return kNoMac;
  std::string_view rest = std::string_view(*output).substr(at + 7);
  // find_first_not_of gives npos when nothing but blanks is left; the min turns that into the full
  // length, as remove_prefix must not go past the end.
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  std::string_view mac = rest.substr(0, rest.find_first_of(" \t\r\n"));
  return is_mac_address(mac) ? std::string(mac) : kNoMac;
}

}  // namespace zept::cfgd
