/*
 * Builds and reads the short texts that order a post and report on it. A post command is peeled
 * from the front: the word up to the first blank, the mode up to the second, the payload up to the
 * list delimiter. Answers are matched whole, save the data request, whose interval follows the
 * word and is not read back.
 */
#include "wire/push_notice.h"

#include <cstdlib>

#include "datagram.h"
#include "fields.h"

namespace zept {
namespace {

constexpr std::string_view kPostWord = "post-sms-modem";
constexpr std::string_view kRequestData = "req_sms_data";
constexpr std::string_view kDelivered = "np_delivery_success";
constexpr std::string_view kFailed = "np_delivery_failed";

}  // namespace

std::string encode_post_request(std::string_view body_path) {
  return with_nul(std::string(kPostWord) + " 3 " + std::string(body_path) + std::string(kListDelimiter));
}

std::optional<PostRequest> decode_post_request(std::string_view datagram) {
  std::string_view text = datagram.substr(0, datagram.find('\0'));
  size_t blank = text.find(' ');
  if (blank == std::string_view::npos || text.substr(0, blank) != kPostWord) return std::nullopt;
  text.remove_prefix(blank + 1);
  blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  PostRequest request;
  // The copy gives atoi the closing NUL that a view lacks. A mode that is no number becomes 0 and
  // is not refused.
  request.mode = std::atoi(std::string(text.substr(0, blank)).c_str());
  text.remove_prefix(blank + 1);
  // The payload may hold blanks; whatever follows the first delimiter is dropped.
  size_t end = text.find(kListDelimiter);
  if (end == std::string_view::npos) return std::nullopt;
  request.payload = std::string(text.substr(0, end));
  return request;
}

std::string encode_push_answer(PushAnswer answer, int interval) {
  switch (answer) {
    case PushAnswer::request_data:
      return with_nul(std::string(kRequestData) + " " + std::to_string(interval));
    case PushAnswer::delivered:
      return with_nul(kDelivered);
    case PushAnswer::failed:
      return with_nul(kFailed);
  }
  // Reached only by a value outside the enumeration; the result then lacks even the NUL.
  return {};
}

std::optional<PushAnswer> decode_push_answer(std::string_view datagram) {
  std::string_view text = datagram.substr(0, datagram.find('\0'));
  if (text.starts_with(kRequestData)) return PushAnswer::request_data;
  if (text == kDelivered) return PushAnswer::delivered;
  if (text == kFailed) return PushAnswer::failed;
  return std::nullopt;
}

}  // namespace zept
