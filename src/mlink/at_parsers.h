// Readers of the modem's answers. Pure functions over text, so that every
// rule can be tried on canned answers (unit tests, fuzzing) without a modem.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zept::mlink {

// Length of the unsolicited "+CMT:" message at the start of `text`: up to the
// next answer, keeping its own closing CR LF; -1 when it is not complete yet;
// 0 for a text of 5 characters or less.
long cmt_message_length(std::string_view text);

// +CMGS outcome: 1 sent, 4 congestion, 2 error, 0 unknown.
int classify_cmgs_response(std::string_view answer);

// wait_for_response's judgement of what was collected so far.
enum class AnswerState { incomplete, ok, failed };
AnswerState judge_answer(std::string_view collected, std::string_view marker, size_t buffer_size);

// Whether an answer has reached its end, for the waits that end as soon as it
// has: a final result code ("OK", "ERROR", a "+CMS ERROR:" or "+CME ERROR:"
// line) with its CR LF; for the answer to AT+CMGS also the "> " prompt.
bool holds_final_result(std::string_view answer);
bool holds_prompt_or_final_result(std::string_view answer);

// True when a "+CMGL" listing (or the answer without any entry) is complete.
// `had_entries` tells which of the two it was.
bool cmgl_listing_complete(std::string_view collected, bool* had_entries = nullptr);

// Indexes named by "+CMTI:" notices (the number after the comma) and by
// "+CMGL:" entries (the number after the colon), in order, as written.
std::vector<int> cmti_indexes(std::string_view text);
std::vector<int> cmgl_indexes(std::string_view text);

// "IND: 4" anywhere in the buffer, NUL bytes included.
bool holds_sim_ready(std::string_view buffer);

// The signal figure of a signal-command answer: when the answer holds the
// command's text from its '+' on, the number after the first ':' and one more
// character.
std::optional<int> signal_figure(std::string_view answer, std::string_view command);
// Any read holding "CSQ:": the number after ": ".
std::optional<int> csq_figure(std::string_view text);

// The service-centre time without its zone offset: cut at the first '+',
// else at the first '-'.
std::string time_without_zone(std::string_view time);

// A received message as the fields of its record.
struct ReceivedMessage {
  std::string sender;
  std::string date;
  std::string time;
  std::string text;
  int message_class = 0;
};

// Outcome of reading a "+CMT:" message.
enum class CmtParse {
  ok,
  malformed,    // no record, nothing acknowledged
  missing_sca,  // the full headers were lost: the init commands are re-sent
};
// The class falls back to `charset_setting` when the headers name none. The
// text is returned as the modem gave it (no conversions).
CmtParse parse_cmt_fields(std::string_view message, int charset_setting, ReceivedMessage& out);

// Outcome of reading a "+CMGR:" answer.
enum class CmgrParse {
  ok = 0,
  text_too_long = -1,  // 281 characters or more
  malformed = -2,
  headers_missing = -3,  // the modem answers without full headers
  missing_sca = -4,      // the service-centre address is missing: reset
};
CmgrParse parse_cmgr_fields(std::string_view answer, int charset_setting, ReceivedMessage& out);

// The received-message record of a message of 0-based modem `modem_index`,
// as it goes to msgcore (wire/received_message.h).
std::string smsg_record(const ReceivedMessage& message, int modem_index = 0);

}  // namespace zept::mlink
