// Send request parameters from outside: decoded in both readings, checked,
// made into a request file; what the encoder writes decodes back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "send_checks.h"
#include "wire/send_request_params.h"

using namespace zept;
using namespace zept::sendapi;

namespace {

// A zero refusal and a zero result of build_request both mean success. A request that passes both
// must fit the request file limit once encoded; a missing user is replaced by admin.
void check(const SendRequestParams& params) {
  CheckResult result = check_send_request(params, UnitSettings{4, 3});
  if (result.refusal != 0) return;
  SendRequest request;
  if (build_request(result.send, params.user.value_or("admin"), request) == 0 &&
      encode_text_request(request).size() > kRequestFileLimit)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view query(reinterpret_cast<const char*>(data), size);
  for (ParamReading reading : {ParamReading::form, ParamReading::line}) {
    std::optional<SendRequestParams> params = decode_send_request_params(query, reading);
    // A refusal in one reading says nothing about the other, hence no return here.
    if (!params) continue;
    check(*params);
    const std::string line = encode_send_request(kSendPath, *params);
    // The encoder writes a whole target, path and query, so the query is cut out before it is
    // decoded in the same reading.
    RequestTarget target = split_request_target(line);
    std::optional<SendRequestParams> again = decode_send_request_params(target.query, reading);
    // An absent parameter must stay absent and not come back as empty.
    if (!again || again->user != params->user || again->passwd != params->passwd || again->to != params->to ||
        again->text != params->text || again->id != params->id)
      std::abort();
    for (const std::string& number : split_recipients(params->to.value_or("")))
      if (number.empty()) std::abort();
  }
  return 0;
}
