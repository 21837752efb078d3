// The load balancer's settings, /var/config/lb_conf (and the one changed
// line cfgd leaves in /var/tmp/lb_mod_conf): words separated by blanks,
//
//   master <state>
//   slave<N> <state> <username> <password> <IPv4 address> <port>   N = 1..4
//
// the master line first. cfgd writes the file, the load balancer and the
// settings pages read it; this is the one reading and writing of its lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zept {

inline constexpr const char* kLbConfFile = "/var/config/lb_conf";
inline constexpr const char* kLbChangeFile = "/var/tmp/lb_mod_conf";
inline constexpr int kLbSlaveCount = 4;
inline constexpr size_t kLbLineLimit = 255;

// The words of a line: blanks separate them (a run of blanks counts as one),
// a line end (CR or LF) ends the line.
std::vector<std::string_view> lb_conf_words(std::string_view line);
// The first word ("" for an empty line).
std::string_view lb_line_name(std::string_view line);

// The lines of a text, without their line ends.
std::vector<std::string_view> lb_conf_lines(std::string_view text);

// The balancer's reading of the words "master" and "enable": the word begins
// with them.
bool lb_names_master(std::string_view word);
bool lb_says_enable(std::string_view word);

// A master line: its first word names the master. Its state is "enable" or
// anything else (off).
struct LbMasterLine {
  bool enabled = false;
};
std::optional<LbMasterLine> decode_lb_master_line(std::string_view line);

struct LbSlaveLine {
  int number = 0;  // 1..4
  bool enabled = false;
  std::string state;
  std::string username;
  std::string password;
  std::string address;  // dotted IPv4
  uint16_t port = 0;
};

enum class LbLineError { none, not_a_slave, word_count, slave_number, address, port };
// What is wrong with a line, for the log.
const char* lb_line_error_text(LbLineError error);

struct LbSlaveLineRead {
  std::optional<LbSlaveLine> slave;  // present only for a usable line
  LbLineError error = LbLineError::none;
  int number = 0;  // the slave number when the name gave one in range, else 0
};
// A slave line: "slave<N>" and five more words, N from 1 to 4, an IPv4
// address in dotted form and a port from 1 to 65535.
LbSlaveLineRead decode_lb_slave_line(std::string_view line);

// "slave<N> <state> <username> <password> <address> <port>" (no line end).
std::string encode_lb_slave_line(const LbSlaveLine& slave);

// The whole file as the balancer reads it: the master line must come first.
struct LbConf {
  bool empty = true;               // no line at all
  std::optional<LbMasterLine> master;  // the first line, when it is one
  std::vector<LbSlaveLineRead> slaves;  // every further line, in order
};
LbConf decode_lb_conf(std::string_view text);

// Four numbers 0..255 joined by dots, each of one to three digits.
bool is_dotted_ipv4(std::string_view text);
// A decimal port 1..65535 (digits only).
std::optional<uint16_t> parse_lb_port(std::string_view text);

}  // namespace zept
