#include "send_checks.h"

#include <algorithm>

#include "whole_number.h"

namespace zept::sendapi {
namespace {

// A number as the transceiver dials it: digits, a leading '+', and the
// blanks, hyphens and brackets people write between them (the transceiver
// drops those). Nothing else can reach a job file.
constexpr size_t kNumberLimit = 49;

bool valid_number(const std::string& number) {
  if (number.size() > kNumberLimit) return false;
  bool digit = false;
  for (size_t i = 0; i < number.size(); ++i) {
    char c = number[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '+') {
      if (i != 0) return false;
    } else if (c != ' ' && c != '-' && c != '(' && c != ')') {
      return false;
    }
  }
  return digit;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

struct PartRule {
  size_t single;  // the most characters one message holds
  size_t span;    // the characters of each part of a longer text
};

PartRule part_rule(int encoding) {
  if (encoding == 0) return {160, 154};
  if (encoding == 1) return {140, 134};
  return {70, 64};
}

// The value of an optional whole-number parameter; `fallback` when absent.
std::optional<int> number_or(const std::optional<std::string>& value, int fallback) {
  if (!value) return fallback;
  return parse_whole_number<int>(*value);
}

}  // namespace

int message_parts(const std::string& text, int encoding) {
  const size_t characters = encoding >= 2 ? text.size() / 4 : text.size();
  const PartRule rule = part_rule(encoding);
  if (characters <= rule.single) return 1;
  return static_cast<int>((characters + rule.span - 1) / rule.span);
}

CheckResult check_send_request(const SendRequestParams& params, const UnitSettings& settings) {
  CheckResult result;
  CheckedSend& send = result.send;

  std::optional<int> category = number_or(params.cat, kSendCategory);
  if (category == kSendCategory) {
    send.category = Category::send;
  } else if (category == kBroadcastTriggerCategory) {
    send.category = Category::broadcast_trigger;
  } else if (category == kActionTriggerCategory) {
    send.category = Category::action_trigger;
  } else {
    result.refusal = kInvalidCategory;
    return result;
  }

  std::optional<int> encoding = number_or(params.enc, 0);
  if (!encoding || *encoding < 0 || *encoding > kHighestEncoding) {
    result.refusal = kInvalidEncoding;
    return result;
  }
  send.encoding = *encoding;

  std::optional<int> priority = number_or(params.priority, 2);
  if (!priority || *priority < 1 || *priority > 3) {
    result.refusal = kParseError;
    return result;
  }
  send.priority = *priority;

  std::optional<int> modem = number_or(params.modem, 1);
  if (!modem || *modem < 1 || *modem > settings.modem_count) {
    result.refusal = kInvalidModem;
    return result;
  }
  send.modem_index = *modem - 1;

  if (!params.text || params.text->empty() || params.text->find('\0') != std::string::npos) {
    result.refusal = kParseError;
    return result;
  }
  if (send.encoding >= 2) {
    send.text = ungroup_hex_text(*params.text);
    if (send.text.empty() || send.text.size() % 4 != 0 ||
        !std::all_of(send.text.begin(), send.text.end(), is_hex_digit)) {
      result.refusal = kParseError;
      return result;
    }
  } else {
    // Browsers and form tools end lines with CR LF; the web form keeps LF
    // alone, so both ways in send the same text.
    std::copy_if(params.text->begin(), params.text->end(), std::back_inserter(send.text),
                 [](char c) { return c != '\r'; });
  }
  if (settings.spanned_parts && message_parts(send.text, send.encoding) > std::max(1, *settings.spanned_parts)) {
    result.refusal = kTextTooLong;
    return result;
  }

  if (send.category != Category::send) return result;  // a trigger's text names its recipients
  if (params.to) send.numbers = split_recipients(*params.to);
  if (send.numbers.empty()) {
    result.refusal = kNoRecipient;
    return result;
  }
  if (!std::all_of(send.numbers.begin(), send.numbers.end(), valid_number)) {
    result.refusal = kInvalidRecipient;
    return result;
  }
  return result;
}

int build_request(const CheckedSend& send, const std::string& user, SendRequest& out) {
  out = SendRequest{};
  out.user = user.substr(0, kRequestUserMaxLength);
  out.encoding = send.encoding;
  out.text = send.text;
  if (encode_text_request(out).size() > kRequestFileLimit) return kTextTooLong;
  for (const std::string& number : send.numbers) {
    if (!out.numbers.empty()) out.numbers += kRequestItemSeparator;
    out.numbers += number;
    // Checked as the list grows: 20,000 numbers are refused without first
    // building a list of them.
    if (out.numbers.size() > kRequestFileLimit) return kRecipientOverflow;
  }
  if (encode_text_request(out).size() > kRequestFileLimit) return kRecipientOverflow;
  return 0;
}

const char* request_kind_word(Category category) {
  switch (category) {
    case Category::broadcast_trigger:
      return "api2";
    case Category::action_trigger:
      return "api3";
    case Category::send:
      break;
  }
  return "api";
}

}  // namespace zept::sendapi
