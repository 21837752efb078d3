// The text helpers over arbitrary bytes: splitting, trimming and reading a
// setting from a file of that content.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli_common_api.h"
#include "parsing.h"

namespace {

std::string config_path() {
  static const std::string path = [] {
    char name[] = "/tmp/zept-fuzz-config-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // The first byte chooses a delimiter; the rest is the text.
  static const char* const delimiters[] = {"^|^", "]|[", ")|(", " ", "="};
  const char* delimiter = delimiters[size ? data[0] % 5 : 0];
  std::string text = size ? input.substr(1) : input;

  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  char* position = nullptr;
  size_t total = 0;
  for (char* field = zept::split_next(buffer.data(), delimiter, &position); field;
       field = zept::split_next(nullptr, delimiter, &position))
    total += std::strlen(field);
  size_t viewed = 0;
  for (std::string_view field : zept::split_ended_fields(text, delimiter)) viewed += field.size();
  // Both splitters see the same fields up to an embedded NUL.
  if (text.find('\0') == std::string::npos && total != viewed) std::abort();

  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  zept::trim_trailing_spaces(copy.data());
  zept::cut_last_newline(copy.data());
  zept::skip_spaces(copy.data());
  if (auto quoted = zept::sql_quote(copy.data()); quoted && quoted->size() < std::strlen(copy.data()))
    std::abort();

  std::string path = config_path();
  if (FILE* file = std::fopen(path.c_str(), "w")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  char value[32];
  zept::get_config_value(path.c_str(), "key", value, sizeof value);
  std::string key_value;
  zept::cli_get_key_value(path, "key", key_value);
  zept::cli_valid_host_ip(copy.data());
  zept::cli_mask_to_prefix(copy.data());
  std::vector<std::string> words;
  zept::cli_split_words(text, words, " ,");
  return 0;
}
