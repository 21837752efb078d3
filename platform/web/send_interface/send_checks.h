// The checks of a send request's parameters, and what a request that passes
// them asks for. Pure: the unit's settings come in as values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "wire/request_file.h"
#include "wire/send_request_params.h"

namespace zept::sendapi {

// The refusals, with the codes users look up (texts in api_status_text()).
enum Refusal : int {
  kAuthenticationFailed = 601,
  kParseError = 602,
  kInvalidCategory = 603,
  kTextTooLong = 604,
  kRecipientOverflow = 605,
  kInvalidRecipient = 606,
  kNoRecipient = 607,
  kSystemBusy = 608,
  kReceiveTimeout = 609,
  kSystemError = 612,
  kInvalidModem = 613,
  kInvalidEncoding = 615,
};

// What the category asks of msgcore: send the text to the recipients, run
// the broadcast trigger whose keyword is the text, or run the action
// trigger the text names.
enum class Category { send, broadcast_trigger, action_trigger };

// "cat" values; a request without one sends.
inline constexpr int kSendCategory = 4;
inline constexpr int kBroadcastTriggerCategory = 2;
inline constexpr int kActionTriggerCategory = 3;

// The highest encoding a request may name (2 and above are UCS-2 text).
inline constexpr int kHighestEncoding = 4;
// msgcore takes no larger request file from the interface.
inline constexpr size_t kRequestFileLimit = 5120;

struct UnitSettings {
  int modem_count = 1;
  // The most parts a long text may be sent in; none: no bound but the
  // request file's size.
  std::optional<int> spanned_parts;
};

struct CheckedSend {
  Category category = Category::send;
  int encoding = 0;
  int priority = 2;
  int modem_index = 0;  // 0-based, as request file names carry it
  std::string text;     // as the request file holds it (UCS-2 without ';')
  std::vector<std::string> numbers;
};

struct CheckResult {
  int refusal = 0;  // 0: passed
  CheckedSend send;
};

// The checks in the order users meet them: category, encoding, priority,
// modem, text, recipients. Authentication is not checked here.
CheckResult check_send_request(const SendRequestParams& params, const UnitSettings& settings);

// How many messages the text goes out as (the unit's split of long texts).
int message_parts(const std::string& text, int encoding);

// The request file of a checked request for `user`: 0 and the request, or
// the refusal when the file would be larger than msgcore takes (604 when
// the text alone is too long, else 605).
int build_request(const CheckedSend& send, const std::string& user, SendRequest& out);

// The "send-sms" word that marks the request's kind for msgcore ("api",
// "api2", "api3").
const char* request_kind_word(Category category);

}  // namespace zept::sendapi
