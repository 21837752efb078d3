/*
 * Edits small line-based settings files and converts dotted IPv4 masks. An edit loads the whole
 * file into Line records, changes them in memory, writes the result to a temporary file and moves
 * that over the target. Creating a missing file and appending in cli_add_line write to the target
 * directly instead. The key lookups stream through the file and can stop early, while the other
 * queries load it like the edits do. No state is kept between calls, so each one reads the file
 * afresh, and paths pass through unit_path before a file is opened.
 */
#include "cli_common_api.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "fd_io.h"
#include "shell.h"
#include "unit_path.h"

namespace zept {
namespace {

// One line of a file plus whether a newline ended it, so that read_lines followed by join_lines
// gives back the same bytes when nothing was edited.
struct Line {
  std::string text;  // without its newline
  bool newline;      // false only for a last line that lacks one
};

// An empty file gives an empty vector, while a file that cannot be opened gives nullopt. Callers
// rely on the difference: some create the file on nullopt, others report failure.
std::optional<std::vector<Line>> read_lines(const std::string& host_path) {
  std::ifstream file(host_path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<Line> lines;
  std::string text;
  while (std::getline(file, text)) {
    // getline reaches end of file while reading only when no newline ended the line. For "a\nb"
    // the records are a with newline true and b with newline false.
    bool newline = !file.eof();
    lines.push_back(Line{std::move(text), newline});
  }
  return lines;
}

std::string join_lines(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) {
    out += line.text;
    if (line.newline) out += '\n';
  }
  return out;
}

// Appending after a last line without newline would glue two lines together.
void append_line(std::vector<Line>& lines, std::string text) {
  if (!lines.empty()) lines.back().newline = true;
  lines.push_back(Line{std::move(text), true});
}

// Writes `content` to a fresh temporary file made from `name_template` (a
// unit path ending in XXXXXX). Returns its host path, or "" on failure.
std::string write_temporary(const char* name_template, const std::string& content) {
  std::string host = unit_path(name_template);
  // mkostemp overwrites the XXXXXX in place, so it needs a writable, NUL-terminated copy. The same
  // buffer afterwards holds the real name.
  std::vector<char> name(host.begin(), host.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return std::string();
  bool ok = write_all(fd, content);
  // A write error may only surface at close, so a failed close also discards the file. Otherwise
  // an incomplete copy could replace the target.
  if (close(fd) != 0) ok = false;
  if (!ok) {
    unlink(name.data());
    return std::string();
  }
  return std::string(name.data());
}

// Tells at which stage a rewrite stopped. kNoTemporary and kNotReplaced both mean that the target
// still has its old content, and callers here only test for kDone.
enum class Outcome { kDone, kNoTemporary, kNotReplaced };

// Replaces the target by rename, reporting a failure the way perror() does.
Outcome replace_by_rename(const std::string& temporary, const std::string& target,
                          const char* perror_text) {
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::perror(perror_text);
    return Outcome::kNotReplaced;
  }
  return Outcome::kDone;
}

// Common last step of the edits that end in a rename. The target is not touched until the
// temporary file has been written and closed without error.
Outcome rewrite(const std::string& target, const char* name_template,
                const std::vector<Line>& lines, const char* perror_text) {
  std::string temporary = write_temporary(name_template, join_lines(lines));
  if (temporary.empty()) return Outcome::kNoTemporary;
  return replace_by_rename(temporary, target, perror_text);
}

// A text shorter than the prefix compares unequal, so no length check is needed. An empty prefix
// matches every text, which is why the key functions refuse empty keys first.
bool begins_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Fields of `text` split at each delimiter character, empty fields kept, with
// the separator that followed each field (so the line can be rebuilt as it was).
struct Fields {
  // Always one entry more than separators, even for an empty text, which gives a single empty
  // field.
  std::vector<std::string> values;
  std::string separators;  // separators[i] follows values[i]; the last has none
};

// Each delimiter character ends a field by itself. "a::b" split at ":" gives the values a, empty,
// b and the separators "::".
Fields split_keeping_empty(const std::string& text, const std::string& delimiters) {
  Fields fields;
  std::string current;
  for (char c : text) {
    if (delimiters.find(c) != std::string::npos) {
      fields.values.push_back(current);
      fields.separators += c;
      current.clear();
    } else {
      current += c;
    }
  }
  fields.values.push_back(current);
  return fields;
}

bool holds_any_of(const std::string& text, const std::string& characters) {
  return !characters.empty() && text.find_first_of(characters) != std::string::npos;
}

// Words separated by single blanks, as the routes and interface files hold.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Shared search behind the key=value and the option lookups, which differ only in the character
// ending the prefix. The first matching line wins, and `value` keeps its old content when 0 is
// returned. A line that is just the prefix counts as found, with an empty value.
int get_value_after(const std::string& path, const std::string& prefix, std::string& value) {
  std::ifstream file(unit_path(path), std::ios::binary);
  if (!file) return 0;
  std::string line;
  while (std::getline(file, line)) {
    if (begins_with(line, prefix)) {
      value = line.substr(prefix.size());
      return 1;
    }
  }
  return 0;
}

// Copies the lines to keep and rewrites the file from them. The result is 1 even when no line
// matched, because the file is still rewritten.
int remove_matching_lines(const std::string& path, const std::string& text, bool first_only,
                          const char* name_template, const char* perror_text) {
  std::string host = unit_path(path);
  auto lines = read_lines(host);
  if (!lines) return 0;
  std::vector<Line> kept;
  bool removed = false;
  for (Line& line : *lines) {
    // With first_only set, the flag lets later duplicates through. Removing x from x, y, x leaves
    // y, x, and without first_only it leaves y.
    if (line.text == text && !(first_only && removed)) {
      removed = true;
      continue;
    }
    kept.push_back(Line{std::move(line.text), true});
  }
  return rewrite(host, name_template, kept, perror_text) == Outcome::kDone ? 1 : 0;
}

}  // namespace

int cli_set_key_value(const std::string& path, const std::string& key, const std::string& value) {
  if (path.empty() || key.empty()) return 0;
  std::string host = unit_path(path);
  std::string new_line = key + "=" + value;
  auto lines = read_lines(host);
  if (!lines) {
    std::ofstream created(host, std::ios::binary);
    if (!created) return 0;
    created << new_line << '\n';
    return created.good() ? 1 : 0;
  }
  bool replaced = false;
  for (Line& line : *lines) {
    // The "=" is part of the comparison, so key "ip" does not touch a line "ip2=5". Duplicate
    // lines of the key all receive the new value.
    if (begins_with(line.text, key + "=")) {
      line.text = new_line;
      replaced = true;
    }
  }
  if (!replaced) append_line(*lines, new_line);
  std::string temporary =
      write_temporary("/tmp/cm-cli-common-api-write-XXXXXX", join_lines(*lines));
  if (temporary.empty()) return 0;
  // The move runs through a shell, so both paths must be quoted to reach mv as single arguments.
  // Any exit status but zero is reported as failure.
  return run_shell("mv -f " + shell_quote(temporary) + " " + shell_quote(host)) == 0 ? 1 : 0;
}

int cli_get_key_value(const std::string& path, const std::string& key, std::string& value) {
  if (key.empty()) return 0;
  return get_value_after(path, key + "=", value);
}

int cli_get_option_value(const std::string& path, const std::string& key, std::string& value) {
  if (key.empty()) return 0;
  return get_value_after(path, key + " ", value);
}

int cli_get_key_values(const std::string& path, int count, const std::vector<std::string>& keys,
                       std::vector<std::string>& values) {
  size_t wanted = 0;
  // Counts the usable keys: the scan ends at the list's end, at `count`, or at the first empty
  // key. Keys a, "", b with a count of 3 give 1, so only a is looked up.
  while (wanted < keys.size() && static_cast<int>(wanted) < count && !keys[wanted].empty())
    ++wanted;
  if (keys.empty() || count <= 0) return 0;
  std::ifstream file(unit_path(path), std::ios::binary);
  if (!file) return 0;
  // Sized only after the file has opened, so `values` is unchanged when 0 is returned. Entries
  // start empty, which is what a key without a line keeps.
  values.assign(wanted, std::string());
  size_t matches = 0;
  std::string line;
  while (matches < wanted && std::getline(file, line)) {
    // Splits at the first '=' only: "url=a=b" has the key url and the value a=b. The key must
    // match as a whole.
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // A view into `line`, valid only until the next getline. The value is copied out with substr
    // before that.
    std::string_view line_key(line.data(), equals);
    for (size_t i = 0; i < wanted; ++i) {
      if (line_key == keys[i]) {
        values[i] = line.substr(equals + 1);
        ++matches;
        break;
      }
    }
  }
  return 1;
}

std::string cli_write_to_options_file(const std::string& path, const std::string& key,
                                      const std::optional<std::string>& value, int mode) {
  if (path.empty() || key.empty()) return "ERROR";
  std::string host = unit_path(path);
  // An absent value writes the key alone, while a present but empty value still writes the blank
  // after the key.
  std::string new_line = value ? key + " " + *value : key;
  auto lines = read_lines(host);
  if (!lines) {
    std::ofstream created(host, std::ios::binary);
    if (!created) return "ERROR";
    created << new_line << '\n';
    return created.good() ? "SUCCESS" : "ERROR";
  }
  bool replaced = false;
  for (Line& line : *lines) {
    // No blank is added to the key here, so key "dev" also replaces a line "device x". Callers
    // must pass a key that begins no other option they want to keep.
    if (mode == 0 && begins_with(line.text, key)) {
      line.text = new_line;
      replaced = true;
    } else if (mode == 1 && line.text.find(':') != std::string::npos) {
      // Mode 1 ignores `value` when it replaces a line; the value is used only if no line holds
      // ':' and new_line gets appended.
      line.text = key;
      replaced = true;
    }
  }
  if (!replaced) append_line(*lines, new_line);
  Outcome outcome = rewrite(host, "/tmp/cm-cli-common-api-wropt-XXXXXX", *lines,
                            "cm/cli_common_api:cli_write_to_options_file:rename");
  return outcome == Outcome::kDone ? "SUCCESS" : "ERROR";
}

int cli_add_line(const std::string& path, const std::string& text) {
  if (path.empty() || text.empty()) return 0;
  std::string host = unit_path(path);
  auto lines = read_lines(host);
  if (!lines) return 0;
  for (const Line& line : *lines)
    if (line.text == text) return 1;
  // Append mode leaves the existing content in place, so no temporary file is needed. The file
  // exists at this point, since read_lines has just opened it.
  std::ofstream file(host, std::ios::binary | std::ios::app);
  if (!file) return 0;
  // Ends an unterminated last line first, as the new text would otherwise become part of it.
  if (!lines->empty() && !lines->back().newline) file << '\n';
  file << text << '\n';
  return file.good() ? 1 : 0;
}

int cli_line_exists(const std::string& path, const std::string& text) {
  auto lines = read_lines(unit_path(path));
  if (!lines) return 0;
  for (const Line& line : *lines)
    if (line.text == text) return 1;
  return 0;
}

int cli_remove_line(const std::string& path, const std::string& text) {
  return remove_matching_lines(path, text, false, "/tmp/cm-cli-common-api-rmln-XXXXXX",
                               "cm/cli_common_api:cli_remove_line:rename");
}

int cli_remove_once(const std::string& path, const std::string& text) {
  return remove_matching_lines(path, text, true, "/tmp/cm-cli-common-api-rmon-XXXXXX",
                               "cm/cli_common_api:cli_remove_once:rename");
}

std::string cli_replace_line(const std::string& path, const std::string& needle,
                             const std::string& new_line) {
  if (path.empty() || needle.empty()) return "ERROR";
  std::string host = unit_path(path);
  auto lines = read_lines(host);
  if (!lines) return "ERROR";
  std::string replacement = new_line;
  // Lines are stored without their newline, so one trailing newline is dropped. Callers may pass
  // the text with or without it, and an empty text leaves a blank line.
  if (!replacement.empty() && replacement.back() == '\n') replacement.pop_back();
  bool replaced = false;
  for (Line& line : *lines) {
    if (line.text.find(needle) != std::string::npos) {
      line.text = replacement;
      line.newline = true;
      replaced = true;
    }
  }
  if (!replaced) return "ERROR";
  Outcome outcome = rewrite(host, "/tmp/cm-cli-common-api-rpln-XXXXXX", *lines,
                            "cm/cli_common_api:cli_replace_line:rename");
  return outcome == Outcome::kDone ? "SUCCESS" : "ERROR";
}

int string_search_and_replace(const std::string& path, const std::string& pattern,
                              const std::string& replacement, const std::string& delimiter) {
  constexpr size_t kMaxFields = 64;
  constexpr size_t kMaxFieldLength = 127;
  std::string host = unit_path(path);
  auto lines = read_lines(host);
  if (!lines) return -1;
  for (Line& line : *lines) {
    // Cheap tests that skip lines which cannot change. Finding the pattern somewhere in the line
    // is not yet a match; the fields are compared below.
    if (pattern.empty() || !holds_any_of(line.text, delimiter) ||
        line.text.find(pattern) == std::string::npos)
      continue;
    Fields fields = split_keeping_empty(line.text, delimiter);
    // A line beyond the field limits is not one of this file's records:
    // leave it as it is rather than cut it.
    if (fields.values.size() > kMaxFields) continue;
    bool too_long = false;
    for (const std::string& field : fields.values)
      if (field.size() > kMaxFieldLength) too_long = true;
    if (too_long) continue;
    std::string rebuilt;
    for (size_t i = 0; i < fields.values.size(); ++i) {
      // Only whole fields are replaced. With pattern 10 and replacement 20, "10:110:10" becomes
      // "20:110:20", and the original separators are put back between the fields.
      rebuilt += fields.values[i] == pattern ? replacement : fields.values[i];
      if (i < fields.separators.size()) rebuilt += fields.separators[i];
    }
    line.text = rebuilt;
  }
  Outcome outcome = rewrite(host, "/tmp/cm-cli-common-api-grep-XXXXXX", *lines,
                            "cm/cli_common_api:string_search_and_replace:rename");
  return outcome == Outcome::kDone ? 0 : -1;
}

int cli_field_matches(const std::string& value, const FieldFileDescription& description) {
  // Also protects the index below: field - 1 would turn a 0 into a huge size_t.
  if (description.field < 1) return 0;
  auto lines = read_lines(unit_path(description.path));
  if (!lines) return 0;
  std::string wanted;
  // '\0' stands for no wrapping character. With '"' on both sides, the value eth0 is compared as
  // "eth0" including its quotes.
  if (description.leading) wanted += description.leading;
  wanted += value;
  if (description.trailing) wanted += description.trailing;
  for (const Line& line : *lines) {
    // A line without any delimiter is passed over even when field 1 is wanted and the whole line
    // equals the value.
    if (!holds_any_of(line.text, description.delimiter)) continue;
    Fields fields = split_keeping_empty(line.text, description.delimiter);
    size_t index = static_cast<size_t>(description.field - 1);
    if (index < fields.values.size() && fields.values[index] == wanted) return 1;
  }
  return 0;
}

int cli_get_route(const std::string& name, std::string& gateway) {
  auto lines = read_lines(unit_path("/var/config/routes"));
  if (!lines) return 0;
  for (const Line& line : *lines) {
    std::vector<std::string> words = words_of(line.text);
    // Lines with fewer than three words are skipped, so words[2] exists. `gateway` is left alone
    // when nothing matches.
    if (words.size() >= 3 && words[1] == name) {
      gateway = words[2];
      return 1;
    }
  }
  return 0;
}

std::string cli_get_interface_field(const std::string& path, const std::string& name,
                                    char field) {
  auto lines = read_lines(unit_path(path));
  if (!lines) return "ERROR";
  for (const Line& line : *lines) {
    std::vector<std::string> words = words_of(line.text);
    // The first line with this name decides the result, since every case below returns. A word
    // missing from that line gives an empty text for 'i' and 'm', not "ERROR".
    if (words.empty() || words[0] != name) continue;
    std::string ip = words.size() > 1 ? words[1] : "";
    std::string mask = words.size() > 2 ? words[2] : "";
    switch (field) {
      case 'i':
        return ip;
      case 'm':
        return mask;
      case 'b': {
        int prefix = cli_mask_to_prefix(mask);
        if (prefix == 0) return "ERROR";
        return ip + "/" + std::to_string(prefix);
      }
      default:
        return "ERROR";
    }
  }
  return "ERROR";
}

// The comparison is case-sensitive: "en" and "disable" give 1, "enabled" and "EN" give 0.
int cli_is_enable_disable(const std::string& text) {
  auto prefix_of = [&](const char* word) {
    return text.size() <= std::strlen(word) && std::strncmp(word, text.c_str(), text.size()) == 0;
  };
  return prefix_of("enable") || prefix_of("disable") ? 1 : 0;
}

namespace {

// Four decimal numbers 0-255 separated by '.', nothing after them.
bool parse_dotted_quad(const std::string& text, unsigned (&parts)[4]) {
  size_t position = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (position >= text.size() || text[position] != '.') return false;
      ++position;
    }
    size_t start = position;
    unsigned value = 0;
    while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]))) {
      value = value * 10 + static_cast<unsigned>(text[position] - '0');
      // Checked after each digit, so the number cannot overflow however long the text is. Leading
      // zeros are accepted and read as decimal: "010" is 10.
      if (value > 255) return false;
      ++position;
    }
    // Rejects an empty number, as in "1..2.3" or a text that ends in a dot.
    if (position == start) return false;
    parts[i] = value;
  }
  return position == text.size();
}

}  // namespace

int cli_valid_host_ip(const std::string& text) {
  unsigned parts[4];
  if (!parse_dotted_quad(text, parts)) return 0;
  // First numbers from 224 up are multicast and reserved addresses. A last number of 255 is
  // refused whatever the network's mask is.
  return parts[0] < 224 && parts[3] != 255 ? 1 : 0;
}

int cli_mask_to_prefix(const std::string& text) {
  unsigned parts[4];
  // Requiring the top bit here also guarantees that the loop shifting out zero bits ends, because
  // the mask cannot be 0.
  if (!parse_dotted_quad(text, parts) || parts[0] < 128) return 0;
  uint32_t mask = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
  while ((mask & 1u) == 0) mask >>= 1;  // mask is non-zero: the first number is >= 128
  int ones = 0;
  while (mask & 1u) {
    mask >>= 1;
    ++ones;
  }
  return mask == 0 ? ones : 0;
}

std::string cli_prefix_to_mask(const std::string& decimal_text) {
  long n = std::strtol(decimal_text.c_str(), nullptr, 10);
  // 32 and more and 0 and less are handled apart, which keeps the shift between 1 and 31; shifting
  // a 32-bit value by 32 is undefined. For 20, 1 << 12 less 1 is 0xfff, inverted 0xfffff000, or
  // 255.255.240.0. Text without a leading number counts as 0.
  uint32_t mask = n >= 32 ? 0xffffffffu : n <= 0 ? 0u : ~((1u << (32 - n)) - 1u);
  char text[136];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", mask >> 24, (mask >> 16) & 0xff,
                (mask >> 8) & 0xff, mask & 0xff);
  return text;
}

int cli_split_words(const std::string& text, std::vector<std::string>& words,
                    const std::string& delimiters) {
  constexpr size_t kCopyLimit = 255;  // the word copies live in a 256-byte buffer
  // Longer text is dropped without notice, and a word crossing the limit is cut there.
  std::string copy = text.substr(0, kCopyLimit);
  words.clear();
  std::string current;
  for (char c : copy) {
    if (delimiters.find(c) != std::string::npos) {
      // Runs of delimiters and delimiters at either end produce no empty words.
      if (!current.empty()) words.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(current);
  int count = static_cast<int>(words.size());
  // Added after counting, so `words` has one entry more than the returned number. "a  b" split at
  // blanks returns 2 and leaves a, b and the empty end entry; loops should use the count.
  words.emplace_back();
  return count;
}

}  // namespace zept
