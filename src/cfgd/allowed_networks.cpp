// The networks from which the unit may be administered: lines of a network
// and a mask. Host lines (mask 255.255.255.255) that a network line covers
// are dropped, so every address is allowed by one line only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "access_handlers.h"
#include "handler_support.h"
#include "text_file_lines.h"
#include "whole_number.h"

namespace zept::cfgd {
namespace {

constexpr const char* kAllowedNetworksFile = "/var/config/allowed_networks";
constexpr const char* kHostMask = "255.255.255.255";
constexpr const char* kClassCMask = "255.255.255.0";

std::optional<uint32_t> address_bits(std::string_view dotted) {
  if (!is_ipv4_address(dotted)) return std::nullopt;
  uint32_t bits = 0;
  for (int part = 0; part < 4; ++part) {
    size_t dot = dotted.find('.');
    bits = (bits << 8) | *parse_whole_number<uint32_t>(dotted.substr(0, dot));
    dotted.remove_prefix(dot == std::string_view::npos ? dotted.size() : dot + 1);
  }
  return bits;
}

struct Network {
  std::string address;
  std::string mask;
  std::string line() const { return address + " " + mask; }
};

// A file line as a network; none for a line that holds none.
std::optional<Network> network_of(const std::string& line) {
  size_t blank = line.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  size_t end = line.find(' ', blank + 1);
  return Network{line.substr(0, blank),
                 line.substr(blank + 1, end == std::string::npos ? std::string::npos : end - blank - 1)};
}

bool same(const std::optional<Network>& a, const Network& b) {
  return a && a->address == b.address && a->mask == b.mask;
}

// Does `network` hold the address `host`?
bool covers(const Network& network, const std::string& host) {
  std::optional<uint32_t> net = address_bits(network.address);
  std::optional<uint32_t> mask = address_bits(network.mask);
  std::optional<uint32_t> address = address_bits(host);
  return net && mask && address && (*net & *mask) == (*address & *mask);
}

// Is `wanted` allowed already? Drops, on the way, the host lines a new
// network covers and (editing to a host) a covering class-C network other
// than the first line, the LAN's. The file is rewritten when lines went.
bool network_exists(std::vector<std::string>& lines, const Network& wanted, bool editing) {
  bool exists = false;
  bool wanted_is_host = wanted.mask == kHostMask;
  std::vector<std::string> kept;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::optional<Network> line = network_of(lines[i]);
    bool drop = false;
    if (same(line, wanted)) {
      exists = true;
    } else if (line && !wanted_is_host && line->mask == kHostMask && covers(wanted, line->address)) {
      drop = true;
    } else if (line && wanted_is_host && line->mask == kClassCMask && covers(*line, wanted.address)) {
      if (editing && i != 0) {
        drop = true;
      } else {
        exists = true;
      }
    }
    if (!drop) kept.push_back(lines[i]);
  }
  if (kept.size() != lines.size()) {
    lines = kept;
    write_file_lines(kAllowedNetworksFile, lines);
  }
  return exists;
}

bool valid_network(const Network& network) {
  return is_ipv4_address(network.address) && is_netmask(network.mask);
}

std::string add_network(const Network& old_network, const Network& wanted, bool editing) {
  if (!valid_network(wanted) || (editing && !valid_network(old_network))) return kError;
  std::vector<std::string> lines = read_file_lines(kAllowedNetworksFile).value_or(std::vector<std::string>{});
  if (network_exists(lines, wanted, editing)) return "ERROR:Network already exists";
  bool replaced = false;
  if (editing) {
    for (std::string& line : lines) {
      if (same(network_of(line), old_network)) {
        line = wanted.line();
        replaced = true;
        break;
      }
    }
  }
  if (!replaced) lines.push_back(wanted.line());
  return write_file_lines(kAllowedNetworksFile, lines) ? kSuccess : kError;
}

std::string remove_network(const Network& network) {
  std::optional<std::vector<std::string>> lines = read_file_lines(kAllowedNetworksFile);
  if (!lines) return kSuccess;
  std::vector<std::string> kept;
  for (const std::string& line : *lines) {
    if (!same(network_of(line), network)) kept.push_back(line);
  }
  if (kept.size() == lines->size()) return kSuccess;
  return write_file_lines(kAllowedNetworksFile, kept) ? kSuccess : kError;
}

}  // namespace

std::string allowedNetwork_handler(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  Network first{word_at(words, 2), word_at(words, 3)};
  Network second{word_at(words, 4), word_at(words, 5)};
  if (verb == "set" && words.size() == 4) return add_network(first, first, false);
  // An edit is recorded in buildrun as "set" with both pairs: replaying it
  // must make the same change.
  if ((verb == "edit" || verb == "set") && words.size() == 6) return add_network(first, second, true);
  if (verb == "del" && words.size() == 4) return remove_network(first);
  if (verb == "set" || verb == "edit" || verb == "del") return kError;
  return kSuccess;
}

}  // namespace zept::cfgd
