// Faults a test scripts for the next commands: the modem stays silent,
// answers with an error, answers slowly, or cuts its answer in two.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modemsim {

enum class FaultKind { Silence, Error, CmsError, CmeError, Slow, Split };

struct FaultRule {
  FaultKind kind = FaultKind::Error;
  int code = 0;        // the +CMS/+CME error number
  int millis = 0;      // Slow: extra delay; Split: the pause between the halves
  int remaining = 1;   // command lines it still applies to
  std::string filter;  // upper case; empty: any command line
  // On AT+CMGS an error answers the body; with this set it comes instead of the prompt.
  bool before_prompt = false;
};

// Parses "KIND [ARG] [count=N] [cmd=TEXT] [pause=MS] [at=prompt]"; nullopt with *error set.
std::optional<FaultRule> parse_fault(std::string_view text, std::string* error);
std::string describe_fault(const FaultRule& rule);

class FaultScript {
 public:
  void add(FaultRule rule) { rules_.push_back(std::move(rule)); }
  void clear() { rules_.clear(); }
  const std::vector<FaultRule>& rules() const { return rules_; }
  // The first rule that applies to this command line (upper case), used up by one.
  std::optional<FaultRule> take(std::string_view line);

 private:
  std::vector<FaultRule> rules_;
};

}  // namespace modemsim
