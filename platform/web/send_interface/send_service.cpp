/*
 * Turns one decoded request line into an answer, whichever way it came in. The request target
 * picks sending or status, and both authenticate before they act on anything else. A send is then
 * checked, given a message id, written as a request file with a first status record, and handed to
 * the forwarder. A step that fails after the request file exists takes that file away again.
 * Refusals after the login, too, are recorded under an id where the status file can be opened.
 */
#include "send_service.h"

#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "api_status_file.h"
#include "cgi_common_api.h"
#include "cli_common_api.h"
#include "file_write.h"
#include "message_ids.h"
#include "parsing.h"
#include "send_checks.h"
#include "system_log.h"
#include "unit_path.h"
#include "whole_number.h"
#include "wire/api_status_record.h"

namespace zept::sendapi {
namespace {

// Status codes outside the Refusal range: 3 is the first record of an accepted request, 5 the
// answer to a query whose id has no readable record.
constexpr int kRequestReceived = 3;
constexpr int kMessageIdNotFound = 5;
constexpr const char* kApiConfFile = "/var/config/api.conf";

// Either login source is enough; the second is asked only when the first does not return 1. A true
// result also guarantees that `user` is set, which send() relies on when it dereferences it.
bool authenticated(const SendRequestParams& params) {
  if (!params.user || !params.passwd) return false;
  const std::string& user = *params.user;
  // Longer names fit no request file, and the stores keep none.
  if (user.empty() || user.size() > kRequestUserMaxLength || user.find('\0') != std::string::npos) return false;
  return authenticate_user(user, *params.passwd) == 1 || configured_user_level(user, *params.passwd) >= 1;
}

// Only a whole number from 0 to 8 becomes a bound; a missing or other value leaves spanned_parts
// empty, so long texts are limited by file size alone. A 0 acts as 1, because the check takes
// max(1, value).
UnitSettings unit_settings() {
  UnitSettings settings;
  settings.modem_count = modem_count_from_model();
  std::string parts;
  int value = 0;
  if (cli_get_key_value(kApiConfFile, "spanned-sms", parts) == 1 && parse_whole_number(parts, value) && value >= 0 &&
      value <= 8)
    settings.spanned_parts = value;
  return settings;
}

// Logs its own failure, so callers need only decide whether the request can go on without the
// record.
bool write_status(ApiStatusFile& file, uint32_t id, int code) {
  ApiStatusRecord record;
  record.message_id = id;
  record.code = code;
  stamp_local_time(record);
  if (file.write(record)) return true;
  log_printf(LOG_ERR, "cannot write the status %d of message %u: %s", code, id, std::strerror(errno));
  return false;
}

// The request file under a fresh name; its unit path, or "" when it could
// not be made.
std::string write_request_file(const SendRequest& request, uint32_t id, const CheckedSend& send) {
  // The fresh name is held while the request is made beside it, so that two
  // requests never meet at one name.
  std::string reserved = create_file_under_new_name(kRequestNameTemplate, "", 0600);
  if (reserved.empty()) {
    log_printf(LOG_ERR, "cannot make a request file under %s: %s", kRequestNameTemplate, std::strerror(errno));
    return "";
  }
  // The name carries what the request file itself does not: reserved name, message id, 0-based
  // modem, priority. Message 17 on the first modem at priority 2 gives
  // "/var/tmp/sendapiAb3xYz-17-0-2".
  std::string path = reserved + "-" + std::to_string(id) + "-" + std::to_string(send.modem_index) + "-" +
                     std::to_string(send.priority);
  bool written = create_new_file(path, encode_text_request(request), 0600);
  // Saved before the unlink below, which may overwrite errno.
  int error = errno;
  ::unlink(unit_path(reserved).c_str());
  if (!written) {
    log_printf(LOG_ERR, "cannot write the request file %s: %s", path.c_str(), std::strerror(error));
    return "";
  }
  return path;
}

// Leaves out the password, and gives recipients and text as a count and a size only, so the line
// may go to live_log().
std::string describe(const SendRequestParams& params, const std::string& peer) {
  std::string text = peer + " user=" + printable_for_log(params.user.value_or(""), 49);
  auto add = [&](const char* name, const std::optional<std::string>& value) {
    if (value) text += std::string(" ") + name + "=" + printable_for_log(*value, 20);
  };
  add("cat", params.cat);
  add("enc", params.enc);
  add("priority", params.priority);
  add("modem", params.modem);
  if (params.to) text += " recipients=" + std::to_string(split_recipients(*params.to).size());
  if (params.text) text += " text-bytes=" + std::to_string(params.text->size());
  return text;
}

}  // namespace

std::string refusal_text(int code) { return "Err: " + std::to_string(code) + " " + api_status_text(code); }

// Codes without a case of their own are faults in the request's parameters and give 400: an
// invalid modem (613), for example.
int http_status_of(int code) {
  switch (code) {
    case kAuthenticationFailed:
      return 403;
    case kSystemBusy:
      return 503;
    case kReceiveTimeout:
      return 408;
    case kSystemError:
      return 500;
    default:
      return 400;
  }
}

// Integer division drops the remainder: a queue file of 10,000 bytes is a load of 3.
long unit_load() { return file_size(kJobQueueFile) / kLoadUnitBytes; }

Answer SendService::answer(std::string_view target, std::string_view form_body, Way way, const std::string& peer) {
  RequestTarget parts = split_request_target(target);
  std::string query(parts.query);
  // Joined with '&' so that both sources decode as one parameter list: query "user=a" and body
  // "to=1" become "user=a&to=1".
  if (!form_body.empty()) {
    if (!query.empty()) query += '&';
    query += form_body;
  }
  const bool known_path = parts.path == kSendPath || parts.path == kStatusPath;
  // Over TCP there is no "not found": an unknown path leaves `params` empty and is refused below
  // with 602, like undecodable parameters.
  if (!known_path && way == Way::http) return {404, "Not Found"};
  std::optional<SendRequestParams> params =
      known_path ? decode_send_request_params(query, way == Way::http ? ParamReading::form : ParamReading::line)
                 : std::nullopt;
  if (!params) {
    Answer refused{http_status_of(kParseError), refusal_text(kParseError)};
    live_log(way, peer + " " + printable_for_log(parts.path, 40) + ": " + refused.text);
    return refused;
  }
  return parts.path == kSendPath ? send(*params, way, peer) : status(*params, way, peer);
}

Answer SendService::send(const SendRequestParams& params, Way way, const std::string& peer) {
  const std::string about = describe(params, peer);
  // The id goes into the log line only; the client's refusal text does not carry it.
  auto refuse = [&](int code, std::optional<uint32_t> id = std::nullopt) {
    Answer answer{http_status_of(code), refusal_text(code)};
    live_log(way, about + ": " + answer.text + (id ? " (message " + std::to_string(*id) + ")" : ""));
    return answer;
  };
  // A refused login writes nothing: a stranger cannot fill the unit's files.
  if (!authenticated(params)) return refuse(kAuthenticationFailed);

  CheckResult checked = check_send_request(params, unit_settings());
  SendRequest request;
  // The request is built only from parameters that passed, since a refused check leaves `send`
  // partly filled. Room is asked for last, so a faulty request hears its own fault rather than
  // "busy".
  int refusal = checked.refusal != 0 ? checked.refusal : build_request(checked.send, *params.user, request);
  if (refusal == 0 && !forwarder_.has_room()) refusal = kSystemBusy;

  // Opened for refused requests as well, because their refusal is recorded too. Without this file
  // no id can be drawn, so the answer is 612.
  std::optional<ApiStatusFile> file = ApiStatusFile::open(true);
  if (!file) {
    log_printf(LOG_ERR, "cannot open %s: %s", kApiStatusFile, std::strerror(errno));
    return refuse(kSystemError);
  }
  const uint32_t id = next_message_id(*file);
  // A failure here is only a warning; the request goes on with the id it has.
  if (!remember_message_id(id))
    log_printf(LOG_WARNING, "cannot note message id %u in %s: %s", id, kLastMessageIdFile, std::strerror(errno));
  if (refusal != 0) {
    // The failure shows in the send interface's failure log page.
    write_status(*file, id, refusal);
    return refuse(refusal, id);
  }

  // Reserved only once the request has passed. No session and no request file end alike, as an
  // empty path and a 612.
  std::optional<int32_t> session = session_.ensure();
  std::string path = session ? write_request_file(request, id, checked.send) : "";
  if (path.empty()) {
    write_status(*file, id, kSystemError);
    return refuse(kSystemError, id);
  }
  // Written before the request is handed on, so a client that asks with its id finds code 3 and
  // not 5. If it cannot be written, the request is dropped rather than sent untracked.
  if (!write_status(*file, id, kRequestReceived)) {
    ::unlink(unit_path(path).c_str());
    return refuse(kSystemError, id);
  }
  // On success the file stays, as the forwarded request refers to it by path; only a failed
  // hand-over removes it here and records 612 under the same id.
  if (!forwarder_.forward(request_kind_word(checked.send.category), path, *session)) {
    ::unlink(unit_path(path).c_str());
    write_status(*file, id, kSystemError);
    return refuse(kSystemError, id);
  }
  Answer accepted{200, std::string(kAcceptedWord) + " " + std::to_string(id) + " " + std::to_string(unit_load())};
  live_log(way, about + ": " + accepted.text);
  return accepted;
}

Answer SendService::status(const SendRequestParams& params, Way way, const std::string& peer) {
  const std::string about = peer + " status user=" + printable_for_log(params.user.value_or(""), 49) +
                            " id=" + printable_for_log(params.id.value_or(""), 20);
  Answer answer;
  std::optional<uint32_t> id = params.id ? parse_whole_number<uint32_t>(*params.id) : std::nullopt;
  // The login is judged before the id, so a wrong password with a malformed id gets 601 and not
  // 602.
  if (!authenticated(params)) {
    answer = {http_status_of(kAuthenticationFailed), refusal_text(kAuthenticationFailed)};
  } else if (!id) {
    answer = {http_status_of(kParseError), refusal_text(kParseError)};
  } else {
    std::optional<ApiStatusFile> file = ApiStatusFile::open_for_reading();
    // A status file that cannot be opened looks the same to the client as an unknown id: code 5
    // with HTTP 404.
    std::optional<ApiStatusRecord> record = file ? file->read(*id) : std::nullopt;
    const int code = record ? record->code : kMessageIdNotFound;
    answer = {record ? 200 : 404, std::to_string(code) + " " + api_status_text(code)};
  }
  live_log(way, about + ": " + answer.text);
  return answer;
}

}  // namespace zept::sendapi
