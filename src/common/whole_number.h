// Reading numbers out of outside text: one rule for the whole unit.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace zept {

// The whole text as a decimal number of type T: digits only (a leading '-'
// for signed types), no blanks, nothing after the digits, within T's range.
template <typename T>
std::optional<T> parse_whole_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The same into `out`, which stays unchanged when the text is no number.
template <typename T>
bool parse_whole_number(std::string_view text, T& out) {
  std::optional<T> value = parse_whole_number<T>(text);
  if (value) out = *value;
  return value.has_value();
}

// The leading decimal number of a text as the C library's atoi reads it
// (leading blanks, an optional sign, the digits up to the first other
// character), none when no digit starts it. Held within +-1000000000 where
// atoi would overflow.
std::optional<int> parse_leading_number(std::string_view text);

// parse_leading_number, 0 when none (atoi's result for a text without digits).
int leading_number_or_zero(std::string_view text);

}  // namespace zept
