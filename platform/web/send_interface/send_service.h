// What the send interface answers to one request: the send request
// (authenticated, checked, given a message id, written as a request file
// with its first status record and handed on) and the status query. The
// same for both ways in; only how the parameters are read differs.
#pragma once

#include <string>
#include <string_view>

#include "forwarding.h"
#include "sendapi_log.h"
#include "wire/send_request_params.h"

namespace zept::sendapi {

// Request files are made under this template and named on with
// "-<message id>-<modem>-<priority>".
inline constexpr const char* kRequestNameTemplate = "/var/tmp/sendapiXXXXXX";
inline constexpr const char* kJobQueueFile = "/var/Jobs/PendingJobs.db";
// A unit's load: the job queue's size in these units (a master measures
// itself the same way).
inline constexpr long kLoadUnitBytes = 3328;
// The first word of an accepted request's answer.
inline constexpr std::string_view kAcceptedWord = "OK";

struct Answer {
  int http_status = 200;
  std::string text;  // the answer line, without a line end
};

// "Err: <code> <text>", the refusal a master's load balancer recognises.
std::string refusal_text(int code);
// The HTTP status of a refusal.
int http_status_of(int code);

// The unit's load now.
long unit_load();

class SendService {
 public:
  explicit SendService(Forwarder& forwarder) : forwarder_(forwarder) {}

  // `target` is the path and query (the HTTP request target, or the bare
  // line); `form_body` a POST's form body ("" otherwise), read after the
  // query. `peer` is the client's address, for the log.
  Answer answer(std::string_view target, std::string_view form_body, Way way, const std::string& peer);

 private:
  Answer send(const SendRequestParams& params, Way way, const std::string& peer);
  Answer status(const SendRequestParams& params, Way way, const std::string& peer);

  Forwarder& forwarder_;
  SessionReservation session_;
};

}  // namespace zept::sendapi
