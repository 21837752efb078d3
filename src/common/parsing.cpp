/*
 * Splits and trims C texts in the caller's buffer, reads settings and the unit's model from files,
 * and prepares text for SQL or for a diagnostic dump. The splitters write NULs into their input,
 * so they need a writable buffer and are called repeatedly with the position carried along.
 * modem_count_from_model builds on detect_model_no, and the string form of get_config_value on the
 * buffer form.
 */
#include "parsing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

#include "unit_path.h"

namespace zept {
namespace {

constexpr const char* kSourceName = "../common-textwell/parsing";
constexpr size_t kConfigLineLimit = 1023;
constexpr size_t kSqlQuoteLimit = 5120;
constexpr int kModelLineLimit = 64;

// The cast matters because isspace is undefined for negative values, which a plain char above 127
// can have.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Shared by every split_next_global caller, so starting a second text before the first is finished
// loses the first one's place.
char* global_split_position = nullptr;

}  // namespace

// With "a^|^b^|^" the first call returns "a"; a call with null text then returns "b" and leaves
// the position on the final NUL, so the next one returns null.
char* split_next(char* text, const char* delimiter, char** position) {
  if (!delimiter || !*delimiter || !position) return nullptr;
  char* start = text ? text : *position;
  if (!start || !*start) return nullptr;
  char* found = std::strstr(start, delimiter);
  if (!found) return nullptr;
  *found = '\0';
  *position = found + std::strlen(delimiter);
  return start;
}

char* split_next_global(char* text, const char* delimiter) {
  return split_next(text, delimiter, &global_split_position);
}

const char* skip_spaces(const char* text) {
  if (!text) return nullptr;
  while (*text && is_space(*text)) ++text;
  return text;
}

char* skip_spaces(char* text) {
  return const_cast<char*>(skip_spaces(static_cast<const char*>(text)));
}

char* trim_trailing_spaces(char* text) {
  if (!text) return nullptr;
  size_t length = std::strlen(text);
  while (length > 0 && is_space(text[length - 1])) text[--length] = '\0';
  return text;
}

char* cut_last_newline(char* text) {
  if (!text) return nullptr;
  // Anything after that newline goes too: "a\nb\nc" becomes "a\nb".
  char* newline = std::strrchr(text, '\n');
  if (newline) *newline = '\0';
  return text;
}

char* lame_imitation_tr(char* text, char old_char, char new_char) {
  // This points at the same buffer that is changed below, so the entering line shows the old text
  // and the exiting line the new one.
  const char* shown = text ? text : "(null)";
  std::fprintf(stderr, "debug: %s: entering %s(str:[%s], oldc:[%c], newc:[%c]\n", kSourceName,
               "lame_imitation_tr", shown, old_char, new_char);
  if (text) {
    for (char* c = text; *c; ++c)
      if (*c == old_char) *c = new_char;
  }
  std::fprintf(stderr, "debug: %s: exiting  %s(str:[%s], oldc:[%c], newc:[%c]\n", kSourceName,
               "lame_imitation_tr", shown, old_char, new_char);
  return text;
}

int get_config_value(const char* path, const char* key, char* out, int size) {
  if (!path || !key || !out || size <= 0) return -1;
  std::ifstream file(unit_path(path));
  if (!file) return -2;
  std::string line;
  while (std::getline(file, line)) {
    // A line is taken up to the read limit; the rest of an over-long line is
    // skipped rather than read as a line of its own.
    if (line.size() > kConfigLineLimit) line.resize(kConfigLineLimit);
    size_t newline = line.rfind('\n');
    if (newline != std::string::npos) line.resize(newline);
    // Leading blanks and '=' are skipped, so an indented key still matches, and a line made only
    // of them is passed over.
    size_t begin = line.find_first_not_of(" =");
    if (begin == std::string::npos) continue;
    size_t end = line.find_first_of(" =", begin);
    std::string_view word(line.data() + begin,
                          (end == std::string::npos ? line.size() : end) - begin);
    if (word != key) continue;
    std::string_view value;
    // Exactly one separator is dropped: "port=5" gives "5", but "port  5" with two blanks gives "
    // 5". A key with nothing behind it leaves the value empty and still counts as found.
    if (end != std::string::npos) value = std::string_view(line).substr(end + 1);
    size_t length = std::min(value.size(), static_cast<size_t>(size - 1));
    if (length > 0) std::memcpy(out, value.data(), length);
    out[length] = '\0';
    return 0;
  }
  return -3;
}

int get_config_value(const std::string& path, const std::string& key, std::string& out) {
  // Lines are cut to 1023 characters, so this buffer holds any value whole. On a nonzero result
  // out keeps its old content.
  char buffer[kConfigLineLimit + 1];
  int rc = get_config_value(path.c_str(), key.c_str(), buffer, sizeof buffer);
  if (rc == 0) out = buffer;
  return rc;
}

long file_size(const char* path) {
  if (!path) return 0;
  struct stat info;
  // A result of 0 therefore does not tell an empty file from a missing one.
  if (stat(unit_path(path).c_str(), &info) != 0) return 0;
  return static_cast<long>(info.st_size);
}

char* detect_model_no(char* out, int size) {
  if (!out || size <= 0) return nullptr;
  // The smaller bound protects both the local line and out: with size 16, fgets stores at most 15
  // characters and the NUL.
  int limit = std::min(size, kModelLineLimit);
  FILE* file = std::fopen(unit_path("/var/run/model-no").c_str(), "re");
  if (!file) {
    std::snprintf(out, static_cast<size_t>(size), "%s", "ZT-UNOX");
    return out;
  }
  char line[kModelLineLimit];
  // fgets sets no errno at end of file, so an older error would otherwise be reported for an empty
  // file.
  errno = 0;
  if (std::fgets(line, limit, file)) {
    std::memcpy(out, line, std::strlen(line) + 1);
  } else {
    std::perror("detect_model_no: fgets");
  }
  std::fclose(file);
  return out;
}

int modem_count_from_model() {
  // Starts empty because detect_model_no leaves the buffer untouched when the file has no line to
  // read; the count is then 1.
  char model[kModelLineLimit] = "";
  detect_model_no(model, sizeof model);
  // Comparing seven characters ignores the newline that the model line may keep, and any suffix.
  if (std::strncmp(model, "ZTOCT-X", 7) == 0) return 8;
  if (std::strncmp(model, "ZTQUA-X", 7) == 0) return 4;
  return 1;
}

std::optional<std::string> sql_quote(const char* text) {
  if (!text || !*text) return std::nullopt;
  size_t length = std::strlen(text);
  // The limit applies before doubling, so the quoted text can be up to twice as long.
  if (length > kSqlQuoteLimit) return std::nullopt;
  try {
    std::string quoted;
    quoted.reserve(length + 16);
    for (const char* c = text; *c; ++c) {
      quoted += *c;
      if (*c == '\'') quoted += '\'';
    }
    return quoted;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

void hex_dump(const void* bytes, size_t count) {
  if (!bytes) return;
  const unsigned char* data = static_cast<const unsigned char*>(bytes);
  for (size_t row = 0; row < count; row += 16) {
    // The last row may be short: 20 bytes give rows 000000 and 000010, the second with 4 bytes and
    // 12 blank cells that keep the character column aligned.
    size_t in_row = std::min<size_t>(16, count - row);
    std::fprintf(stderr, "%06zx: ", row);
    for (size_t i = 0; i < 16; ++i) {
      if (i < in_row)
        std::fprintf(stderr, "%02x ", data[row + i]);
      else
        std::fputs("   ", stderr);
    }
    std::fputc(' ', stderr);
    for (size_t i = 0; i < in_row; ++i) {
      unsigned char c = data[row + i];
      std::fputc(std::isprint(c) ? c : '.', stderr);
    }
    std::fputc('\n', stderr);
  }
}

}  // namespace zept
