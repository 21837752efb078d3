/*
 * Sorts a slave's raw reply into one verdict and, for an accepted part, extracts the id and load.
 * Length and error texts are tested before the word layout, and the first match decides. The id
 * and load keep their zero defaults unless the kind is accepted.
 */
#include "slave_answer.h"

#include <vector>

#include "whole_number.h"

namespace zept::spreader {
namespace {

constexpr std::string_view kErrorMark = "Err";
constexpr std::string_view kLoginRefused = "Err: 601";
// Loads are 16-bit on the unit.
constexpr int kLoadMax = 32767;

}  // namespace

SlaveAnswer parse_slave_answer(std::string_view text) {
  SlaveAnswer answer;
  // Measured before trimming, so line ends count towards the 351 bytes.
  if (text.size() > kSlaveAnswerLimit) {
    answer.kind = SlaveAnswerKind::too_long;
    return answer;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\0'))
    text.remove_suffix(1);
  // Has to precede the search for "Err", which this text also contains. Both searches look
  // anywhere in the reply, not just at its start.
  if (text.find(kLoginRefused) != std::string_view::npos) {
    answer.kind = SlaveAnswerKind::login_refused;
    return answer;
  }
  if (text.find(kErrorMark) != std::string_view::npos) {
    answer.kind = SlaveAnswerKind::error;
    return answer;
  }
  if (text.find(' ') == std::string_view::npos) {
    answer.kind = SlaveAnswerKind::unparsable;
    return answer;
  }
  std::vector<std::string_view> words;
  // Each blank splits, so "OK 17 250" gives id 17 and load 250, while doubling one of those blanks
  // adds an empty fourth word and ends as wrong_words.
  while (true) {
    size_t blank = text.find(' ');
    words.push_back(text.substr(0, blank));
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  std::optional<uint32_t> id = words.size() == 3 ? parse_whole_number<uint32_t>(words[1]) : std::nullopt;
  std::optional<int> load = words.size() == 3 ? parse_whole_number<int>(words[2]) : std::nullopt;
  if (words[0].empty() || !id || !load || *load < 0 || *load > kLoadMax) {
    answer.kind = SlaveAnswerKind::wrong_words;
    return answer;
  }
  answer.kind = SlaveAnswerKind::accepted;
  answer.message_id = *id;
  answer.load = *load;
  return answer;
}

const char* slave_answer_complaint(SlaveAnswerKind kind) {
  switch (kind) {
    case SlaveAnswerKind::accepted: return "";
    case SlaveAnswerKind::login_refused:
    case SlaveAnswerKind::error: return "debug: Slave Replied with Error\n";
    case SlaveAnswerKind::unparsable: return "debug: Error Parsing Slave Reply\n";
    case SlaveAnswerKind::wrong_words: return "debug: Error in Slave's Reply\n";
    case SlaveAnswerKind::too_long: return "debug: Slave's Reply too long\n";
  }
  return "";
}

}  // namespace zept::spreader
