// A slave's answer to one request: "<word> <message id> <load>" when it took
// the part, "Err: <code> ..." when it did not ("Err: 601": the username or
// password was refused). Pure: text in, verdict out.
#pragma once

#include <cstdint>
#include <string_view>

namespace zept::spreader {

inline constexpr size_t kSlaveAnswerLimit = 351;

enum class SlaveAnswerKind {
  accepted,        // three words, the id and the load numbers
  login_refused,   // "Err: 601"
  error,           // any other "Err"
  unparsable,      // no blank to split at
  wrong_words,     // not three words, or the id or load no number
  too_long,        // more than kSlaveAnswerLimit bytes
};

struct SlaveAnswer {
  SlaveAnswerKind kind = SlaveAnswerKind::unparsable;
  uint32_t message_id = 0;
  int load = 0;
};

// The answer as received (a trailing line end is no part of it).
SlaveAnswer parse_slave_answer(std::string_view text);

// The debug text logged for an answer that did not give a load.
const char* slave_answer_complaint(SlaveAnswerKind kind);

}  // namespace zept::spreader
