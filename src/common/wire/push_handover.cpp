/*
 * Carries a push post through files and a fixed SQL sentence. Text is written with a closing NUL
 * and read back up to its first NUL under a size limit; a range of queue keys is printed into the
 * sentence and parsed out of it. The range decoder returns just the two numbers, so a caller works
 * with keys and not with the statement's text.
 */
#include "wire/push_handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "file_write.h"
#include "unit_path.h"
#include "unique_fd.h"

namespace zept {
namespace {

constexpr std::string_view kDeletePrefix = "delete from undelivered where msg_key between ";
constexpr std::string_view kDeleteJoin = " and ";

// A whole decimal number (an optional '-' and digits, nothing else).
std::optional<int64_t> whole(std::string_view text) {
  size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  // 18 digits cannot overflow.
  if (text.size() == start || text.size() - start > 18) return std::nullopt;
  int64_t value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return start ? -value : value;
}

}  // namespace

std::string encode_delivered_range(KeyRange range) {
  // The fixed words take 51 bytes and two 64-bit numbers at most 20 each, so 91 bytes and the NUL
  // fit.
  char text[128];
  std::snprintf(text, sizeof text, "%.*s%" PRId64 "%.*s%" PRId64, static_cast<int>(kDeletePrefix.size()),
                kDeletePrefix.data(), range.first, static_cast<int>(kDeleteJoin.size()), kDeleteJoin.data(),
                range.last);
  return text;
}

std::optional<KeyRange> decode_delivered_range(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  if (!text.starts_with(kDeletePrefix)) return std::nullopt;
  text.remove_prefix(kDeletePrefix.size());
  size_t join = text.find(kDeleteJoin);
  if (join == std::string_view::npos) return std::nullopt;
  std::optional<int64_t> first = whole(text.substr(0, join));
  // Everything after the first " and " must be one number, so "1 and 5 and 7" is refused here.
  std::optional<int64_t> last = whole(text.substr(join + kDeleteJoin.size()));
  if (!first || !last || *first > *last) return std::nullopt;
  return KeyRange{*first, *last};
}

bool write_handover_file(std::string_view path, std::string_view text) {
  std::string bytes(text);
  bytes.push_back('\0');
  return recreate_file(path, bytes, 0600);
}

std::optional<std::string> read_handover_file(std::string_view path, size_t limit) {
  // With O_NOFOLLOW the open fails when the last part of the path is a symbolic link.
  UniqueFd fd(open(unit_path(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  while (true) {
    ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    // The extra byte leaves room for the closing NUL. Checking inside the loop also bounds the
    // memory a large file can take.
    if (bytes.size() > limit + 1) return std::nullopt;
  }
  // Without a NUL, find gives npos, the largest size, and the minimum keeps all the bytes.
  bytes.resize(std::min(bytes.size(), bytes.find('\0')));
  // Catches limit + 1 bytes that held no NUL, which the loop lets through.
  if (bytes.size() > limit) return std::nullopt;
  return bytes;
}

}  // namespace zept
