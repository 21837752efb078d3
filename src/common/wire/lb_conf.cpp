/*
 * Reads the load balancer's configuration text into a master line and a list of slave lines, and
 * writes a slave line back as text. decode_lb_conf splits the text, takes the first line as the
 * master's and passes each later non-blank line to decode_lb_slave_line. A bad slave line does not
 * stop the reading: its entry carries an error code instead of a slave. The views that the word
 * and line splitters return point into the caller's text, which must outlive them.
 */
#include "wire/lb_conf.h"

#include "whole_number.h"

namespace zept {
namespace {

constexpr std::string_view kMasterWord = "master";
constexpr std::string_view kEnableWord = "enable";
constexpr std::string_view kSlaveWord = "slave";
constexpr size_t kSlaveLineWords = 6;

std::string_view without_line_end(std::string_view line) {
  size_t end = line.find_first_of("\r\n");
  return end == std::string_view::npos ? line : line.substr(0, end);
}

}  // namespace

// A run of blanks separates like a single one, so no word is ever empty. Tabs are not separators
// and stay inside a word.
std::vector<std::string_view> lb_conf_words(std::string_view line) {
  line = without_line_end(line);
  std::vector<std::string_view> words;
  size_t at = 0;
  while (true) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    size_t end = line.find(' ', at);
    words.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end;
  }
  return words;
}

std::string_view lb_line_name(std::string_view line) {
  std::vector<std::string_view> words = lb_conf_words(line);
  return words.empty() ? std::string_view{} : words.front();
}

// A newline at the end adds no empty line, but one in the middle does: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string_view> lb_conf_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Both tests compare only the start of the word, so "enabled" counts as enable.
bool lb_names_master(std::string_view word) { return word.starts_with(kMasterWord); }
bool lb_says_enable(std::string_view word) { return word.starts_with(kEnableWord); }

std::optional<LbMasterLine> decode_lb_master_line(std::string_view line) {
  std::vector<std::string_view> words = lb_conf_words(line);
  if (words.empty() || !lb_names_master(words[0])) return std::nullopt;
  LbMasterLine master;
  master.enabled = words.size() >= 2 && lb_says_enable(words[1]);
  return master;
}

const char* lb_line_error_text(LbLineError error) {
  switch (error) {
    case LbLineError::none: return "usable";
    case LbLineError::not_a_slave: return "not a slave line";
    case LbLineError::word_count: return "not six words";
    case LbLineError::slave_number: return "slave number not 1 to 4";
    case LbLineError::address: return "address is no IPv4 address";
    case LbLineError::port: return "port is no number from 1 to 65535";
  }
  return "unknown";
}

// The checks run in a fixed order and the first failure is the one reported; the slave is filled
// in only when all of them pass.
LbSlaveLineRead decode_lb_slave_line(std::string_view line) {
  LbSlaveLineRead read;
  std::vector<std::string_view> words = lb_conf_words(line);
  if (words.empty() || !words[0].starts_with(kSlaveWord)) {
    read.error = LbLineError::not_a_slave;
    return read;
  }
  // Taken before the word count is checked, so that a line with too few words still tells which
  // slave it was meant for.
  std::optional<int> number = parse_whole_number<int>(words[0].substr(kSlaveWord.size()));
  if (number && *number >= 1 && *number <= kLbSlaveCount) read.number = *number;
  if (words.size() != kSlaveLineWords) {
    read.error = LbLineError::word_count;
    return read;
  }
  if (read.number == 0) {
    read.error = LbLineError::slave_number;
    return read;
  }
  if (!is_dotted_ipv4(words[4])) {
    read.error = LbLineError::address;
    return read;
  }
  std::optional<uint16_t> port = parse_lb_port(words[5]);
  if (!port) {
    read.error = LbLineError::port;
    return read;
  }
  LbSlaveLine slave;
  slave.number = read.number;
  // The word is kept as written beside the flag derived from it, so that encoding the line again
  // gives back the same word.
  slave.state = std::string(words[1]);
  slave.enabled = lb_says_enable(words[1]);
  slave.username = std::string(words[2]);
  slave.password = std::string(words[3]);
  slave.address = std::string(words[4]);
  slave.port = *port;
  read.slave = std::move(slave);
  return read;
}

// The fields must be non-empty and free of blanks: an empty username leaves five words and one
// with a blank makes seven, and decode_lb_slave_line refuses both.
std::string encode_lb_slave_line(const LbSlaveLine& slave) {
  return std::string(kSlaveWord) + std::to_string(slave.number) + ' ' + slave.state + ' ' + slave.username + ' ' +
         slave.password + ' ' + slave.address + ' ' + std::to_string(slave.port);
}

LbConf decode_lb_conf(std::string_view text) {
  LbConf conf;
  std::vector<std::string_view> lines = lb_conf_lines(text);
  if (lines.empty()) return conf;
  conf.empty = false;
  // The first line is never tried as a slave, even when it is blank or no master line; the master
  // is then none.
  conf.master = decode_lb_master_line(lines[0]);
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lb_conf_words(lines[i]).empty()) continue;
    conf.slaves.push_back(decode_lb_slave_line(lines[i]));
  }
  return conf;
}

// Accepts four parts of one to three characters, each from 0 to 255. The test for '-' refuses
// "-0", whose value alone would pass the range. "1.2.3." fails because its last part is empty.
bool is_dotted_ipv4(std::string_view text) {
  int parts = 0;
  while (true) {
    size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    if (part.empty() || part.size() > 3) return false;
    std::optional<int> value = parse_whole_number<int>(part);
    if (!value || *value < 0 || *value > 255 || part[0] == '-') return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 4;
}

std::optional<uint16_t> parse_lb_port(std::string_view text) {
  // Five characters are enough for 65535. Longer text is refused whatever its value, so "000080"
  // is no port.
  if (text.empty() || text.size() > 5 || text[0] == '-') return std::nullopt;
  std::optional<int> value = parse_whole_number<int>(text);
  if (!value || *value < 1 || *value > 65535) return std::nullopt;
  return static_cast<uint16_t>(*value);
}

}  // namespace zept
