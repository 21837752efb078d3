/*
 * Takes a number off the front of a text in one pass over blanks, sign and digits, ignoring
 * whatever follows.
 */
#include "whole_number.h"

namespace zept {

std::optional<int> parse_leading_number(std::string_view text) {
  size_t i = 0;
  auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size() || !is_digit(text[i])) return std::nullopt;
  constexpr long kLimit = 1000000000L;
  long value = 0;
  while (i < text.size() && is_digit(text[i])) {
    value = value * 10 + (text[i++] - '0');
    // Stopping here keeps the result within int: 1234567890 passes the limit at its tenth digit
    // and gives 1000000000.
    if (value > kLimit) {
      value = kLimit;
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

int leading_number_or_zero(std::string_view text) { return parse_leading_number(text).value_or(0); }

}  // namespace zept
