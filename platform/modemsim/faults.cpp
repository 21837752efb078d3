/*
 * Parses scripted faults, prints them, and hands them out to command lines. parse_fault builds a
 * rule from its kind, a number where the kind needs one, and options in any order. FaultScript
 * keeps rules in the order added, and take spends one use of the first that matches.
 */
#include "faults.h"

#include <cctype>
#include <charconv>
#include <sstream>

namespace modemsim {

namespace {
// Refuses empty text, trailing characters, overflow and negative values.
std::optional<int> to_int(std::string_view text) {
  int value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}
// Filters are stored in upper case because take compares them with an upper-case line, without
// folding case itself.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

std::optional<FaultRule> parse_fault(std::string_view text, std::string* error) {
  std::istringstream words{std::string(text)};
  std::string kind;
  words >> kind;
  FaultRule rule;
  bool needs_number = false;
  if (kind == "silence") {
    rule.kind = FaultKind::Silence;
  } else if (kind == "error") {
    rule.kind = FaultKind::Error;
  } else if (kind == "cms") {
    rule.kind = FaultKind::CmsError;
    needs_number = true;
  } else if (kind == "cme") {
    rule.kind = FaultKind::CmeError;
    needs_number = true;
  } else if (kind == "slow") {
    rule.kind = FaultKind::Slow;
    needs_number = true;
  } else if (kind == "split") {
    rule.kind = FaultKind::Split;
    // The default pause; a pause= option overrides it.
    rule.millis = 1500;
  } else {
    *error = "unknown fault '" + kind + "' (silence, error, cms N, cme N, slow MS, split)";
    return std::nullopt;
  }
  if (needs_number) {
    // Stays empty when the number is missing, which to_int then refuses.
    std::string number;
    words >> number;
    auto value = to_int(number);
    if (!value) {
      *error = kind + " needs a number";
      return std::nullopt;
    }
    if (rule.kind == FaultKind::Slow)
      rule.millis = *value;
    else
      rule.code = *value;
  }
  std::string option;
  // An option that does not suit the kind, such as pause= on "slow" or at=prompt on "silence",
  // ends up as an unknown option.
  while (words >> option) {
    size_t eq = option.find('=');
    std::string key = option.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : option.substr(eq + 1);
    if (key == "count") {
      auto n = to_int(value);
      if (!n || *n == 0) {
        *error = "count needs a positive number";
        return std::nullopt;
      }
      rule.remaining = *n;
    } else if (key == "cmd") {
      rule.filter = upper(value);
    } else if (key == "at" && value == "prompt" &&
               (rule.kind == FaultKind::Error || rule.kind == FaultKind::CmsError || rule.kind == FaultKind::CmeError)) {
      rule.before_prompt = true;
    } else if (key == "pause" && rule.kind == FaultKind::Split) {
      auto n = to_int(value);
      if (!n) {
        *error = "pause needs a number of milliseconds";
        return std::nullopt;
      }
      rule.millis = *n;
    } else {
      *error = "unknown option '" + option + "'";
      return std::nullopt;
    }
  }
  return rule;
}

std::string describe_fault(const FaultRule& rule) {
  std::ostringstream out;
  switch (rule.kind) {
    case FaultKind::Silence: out << "silence"; break;
    case FaultKind::Error: out << "error"; break;
    case FaultKind::CmsError: out << "cms " << rule.code; break;
    case FaultKind::CmeError: out << "cme " << rule.code; break;
    case FaultKind::Slow: out << "slow " << rule.millis; break;
    case FaultKind::Split: out << "split pause=" << rule.millis; break;
  }
  // Shows the uses left, not the count first asked for.
  out << " count=" << rule.remaining;
  if (!rule.filter.empty()) out << " cmd=" << rule.filter;
  if (rule.before_prompt) out << " at=prompt";
  return out.str();
}

// The filter matches anywhere in the line. With "split count=2 cmd=+cmgs" the first line holding
// "+CMGS" lowers the count to 1 and the second removes the rule.
std::optional<FaultRule> FaultScript::take(std::string_view line) {
  for (size_t i = 0; i < rules_.size(); ++i) {
    FaultRule& rule = rules_[i];
    if (!rule.filter.empty() && line.find(rule.filter) == std::string_view::npos) continue;
    // Copied before the count drops, because the erase below would leave the reference dangling.
    FaultRule taken = rule;
    if (--rule.remaining <= 0) rules_.erase(rules_.begin() + static_cast<long>(i));
    return taken;
  }
  return std::nullopt;
}

}  // namespace modemsim
