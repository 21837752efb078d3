/*
 * Puts the balancer's messages and msgcore's answers into text and takes them apart again. A job's
 * outcome leaves through encode_lb_ok and comes back through decode_lb_message as words split at
 * blanks; in mode 0 its result word has its own pair of functions. Both datagram decoders cut
 * their input at the first NUL before looking at it. No state is kept between calls.
 */
#include "wire/lb_message.h"

#include <vector>

#include "datagram.h"
#include "whole_number.h"

namespace zept {
namespace {

constexpr size_t kWordsRead = 6;
constexpr std::string_view kTakeJobWord = "request";
constexpr std::string_view kOutcomeOnlyWord = "reply";

std::vector<std::string_view> first_words(std::string_view text, size_t limit) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (words.size() < limit) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    size_t end = text.find(' ', at);
    words.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end;
  }
  return words;
}

}  // namespace

std::string encode_lb_up() { return std::string(kLbUp); }

// Without an outcome take_job has no effect: the bare word goes out, which decode_lb_message reads
// as a request for a job.
std::string encode_lb_ok(const std::optional<LbOutcome>& outcome, bool take_job) {
  std::string text(kLbOk);
  if (!outcome) return text;
  text += ' ';
  text += take_job ? kTakeJobWord : kOutcomeOnlyWord;
  text += ' ' + std::to_string(outcome->message_id) + ' ' + std::to_string(outcome->mode);
  if (outcome->result) text += ' ' + *outcome->result;
  return text;
}

std::string encode_lb_slave_result(std::string_view address, int slave_number,
                                   uint32_t slave_message_id) {
  return std::string(address) + ':' + std::to_string(slave_number) + ':' +
         std::to_string(slave_message_id);
}

LbMessage decode_lb_message(std::string_view text) {
  LbMessage message;
  text = text.substr(0, text.find('\0'));
  if (text.find(kLbUp) != std::string_view::npos) return message;
  std::vector<std::string_view> words = first_words(text, kWordsRead);
  if (words.empty() || words[0] != kLbOk) return message;
  if (words.size() == 1 || (words.size() == 2 && words[1] == kTakeJobWord)) {
    message.take_job = true;
    return message;
  }
  // An outcome needs at least name, kind, id and mode, so "LB_OK reply" alone asks for nothing.
  if (words.size() < 4) return message;
  if (!words[1].starts_with(kTakeJobWord) && !words[1].starts_with(kOutcomeOnlyWord)) return message;
  // Set before the numbers are parsed, so "LB_OK request x 0" still asks for the next job but
  // carries no outcome.
  message.take_job = words[1].starts_with(kTakeJobWord);
  LbOutcome outcome;
  if (!parse_whole_number(words[2], outcome.message_id) || !parse_whole_number(words[3], outcome.mode))
    return message;
  if (words.size() > 4) outcome.result = std::string(words[4]);
  message.outcome = std::move(outcome);
  return message;
}

std::optional<LbSlaveResult> decode_lb_slave_result(std::string_view result) {
  size_t first = result.find(':');
  // With no first colon the second search is skipped, since npos + 1 would wrap to 0.
  size_t second = first == std::string_view::npos ? first : result.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  LbSlaveResult slave;
  slave.address = std::string(result.substr(0, first));
  if (!parse_whole_number(result.substr(first + 1, second - first - 1), slave.slave_number) ||
      !parse_whole_number(result.substr(second + 1), slave.slave_message_id))
    return std::nullopt;
  return slave;
}

std::string encode_lb_no_jobs() { return with_nul(kLbNoJobs); }

std::optional<JobReference> decode_lb_answer(std::string_view answer) {
  answer = answer.substr(0, answer.find('\0'));
  if (answer.find(kLbNoJobs) != std::string_view::npos) return std::nullopt;
  return decode_distributed_reference(answer);
}

}  // namespace zept
