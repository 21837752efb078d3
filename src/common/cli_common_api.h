// Helpers that read and rewrite the one-setting-per-line files under
// /var/config, and a few IPv4 address helpers.
//
// Two line formats: key=value files and option files ("key value" or "key").
// Every rewrite goes through a temporary file under /tmp that replaces the
// target only when complete, so readers see the old or the new file. Paths
// are unit paths. Lines of any length are handled as one line: a function
// that copies a line copies it whole.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zept {

// 1 on success, 0 on failure (also for an empty path or key). Replaces every
// line that begins with key "=" (or appends key=value, or creates the file).
int cli_set_key_value(const std::string& path, const std::string& key, const std::string& value);

// 1 and the value of the first line that begins with key "="; 0 when the
// file or the key is missing.
int cli_get_key_value(const std::string& path, const std::string& key, std::string& value);

// As cli_get_key_value() for a line that begins with key " ".
int cli_get_option_value(const std::string& path, const std::string& key, std::string& value);

// Reads up to `count` keys (the list also ends at its first empty key) in one
// pass; `values` gets one entry per key, "" where the key was not found.
// 1 when the file was read, 0 for a missing file or key list.
int cli_get_key_values(const std::string& path, int count, const std::vector<std::string>& keys,
                       std::vector<std::string>& values);

// "SUCCESS" or "ERROR". Mode 0: lines beginning with `key` (prefix compare)
// become the new line; mode 1: lines holding ':' become the key alone; when
// nothing was replaced the new line ("key value", or "key") is appended.
std::string cli_write_to_options_file(const std::string& path, const std::string& key,
                                      const std::optional<std::string>& value, int mode);

// 1 when a line equal to `text` exists or has been appended; 0 for an empty
// path or text, or a missing file (never created).
int cli_add_line(const std::string& path, const std::string& text);

// 1 when a line equals `text`, else 0.
int cli_line_exists(const std::string& path, const std::string& text);

// Removes every line equal to `text` (cli_remove_line) or only the first
// (cli_remove_once). 1 when done, 0 when the file is missing.
int cli_remove_line(const std::string& path, const std::string& text);
int cli_remove_once(const std::string& path, const std::string& text);

// Replaces every line containing `needle` by `new_line`. "SUCCESS" when one
// was replaced; "ERROR" (file unchanged) when none was, or for an empty path
// or needle.
std::string cli_replace_line(const std::string& path, const std::string& needle,
                             const std::string& new_line);

// In lines holding a delimiter character and the pattern, replaces every
// field (split at the delimiter characters) equal to `pattern`. 0 when done,
// -1 when a file cannot be opened.
int string_search_and_replace(const std::string& path, const std::string& pattern,
                              const std::string& replacement, const std::string& delimiter);

// Which field of which file cli_field_matches() compares.
struct FieldFileDescription {
  std::string path;
  std::string delimiter;  // the delimiter characters
  int field = 1;          // 1-based
  char leading = '\0';    // optional wrapping characters of the value
  char trailing = '\0';
};

// 1 when some line (holding a delimiter) has `value`, wrapped in the optional
// characters, as its n-th field; else 0.
int cli_field_matches(const std::string& value, const FieldFileDescription& description);

// Third word of the first line of /var/config/routes whose second word is
// `name`. 1 if found, 0 otherwise.
int cli_get_route(const std::string& name, std::string& gateway);

// From a file of "name ip mask" lines: 'i' the ip, 'm' the mask, 'b' "ip/prefix";
// "ERROR" for a missing file or name, an unknown letter or (for 'b') an
// invalid netmask.
std::string cli_get_interface_field(const std::string& path, const std::string& name, char field);

// 1 when `text` is a prefix of "enable" or of "disable" (the empty text too).
int cli_is_enable_disable(const std::string& text);

// 1 for a dotted host address a.b.c.d (each 0-255, a < 224, d != 255).
int cli_valid_host_ip(const std::string& text);

// The prefix length of a dotted netmask, 0 when it is not a netmask.
int cli_mask_to_prefix(const std::string& text);

// The dotted netmask whose top n bits are set (n from decimal text).
std::string cli_prefix_to_mask(const std::string& decimal_text);

// Splits `text` (its first 256 characters) at the delimiter characters into
// non-empty words; returns their number. `words` ends with an empty entry.
int cli_split_words(const std::string& text, std::vector<std::string>& words,
                    const std::string& delimiters);

}  // namespace zept
