/*
 * Splits a balancer datagram into blank-separated words and turns them into an LbMessage. A bare
 * "LB_OK" or "LB_OK request" just asks for a job, while a longer message also reports on an
 * earlier one. For example "LB_OK reply 17 3 done" gives message_id 17, mode 3 and result "done",
 * with take_job false.
 */
#include "lb_messages.h"

#include <charconv>
#include <vector>

namespace zept::msgcore {
namespace {

std::vector<std::string_view> first_words(std::string_view text, size_t limit) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (words.size() < limit) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    size_t end = text.find(' ', at);
    // An npos end is passed on as the length, so the last word runs to the end of the text.
    words.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end;
  }
  return words;
}

template <typename T>
bool whole_number(std::string_view text, T& out) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The conversion must use up the whole word, so "12x" is refused.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

LbMessage parse_lb_message(std::string_view text) {
  LbMessage message;
  text = text.substr(0, text.find('\0'));
  if (text.find("LB_UP") != std::string_view::npos) return message;
  std::vector<std::string_view> words = first_words(text, 6);
  if (words.empty() || words[0] != "LB_OK") return message;
  if (words.size() == 1 || (words.size() == 2 && words[1] == "request")) {
    message.take_job = true;
    return message;
  }
  if (words.size() < 4) return message;
  if (!words[1].starts_with("request") && !words[1].starts_with("reply")) return message;
  message.has_outcome = true;
  message.take_job = words[1].starts_with("request");
  // take_job is already set, so a bad id drops the outcome but still lets a request take a job.
  if (!whole_number(words[2], message.message_id)) message.has_outcome = false;
  message.mode_valid = whole_number(words[3], message.mode);
  if (words.size() > 4) {
    message.has_result = true;
    message.result = std::string(words[4]);
  }
  return message;
}

}  // namespace zept::msgcore
