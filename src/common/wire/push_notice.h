// The datagrams between rxvault and pushpost, each text with its NUL:
//
//   rxvault  -> pushpost  UNIXSOCKETHTTP       "post-sms-modem 3 <body file>]|["
//   pushpost -> rxvault   TEMP_UNIXSOCKETHTTP  "req_sms_data <interval>",
//                                              "np_delivery_success", "np_delivery_failed"
//
// rxvault sends from its bound TEMP_UNIXSOCKETHTTP socket; pushpost answers
// to that path. The post command's mode 1 and 2 forms carry a record or a
// file of records instead of a prepared body.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zept {

// "post-sms-modem 3 <path>]|[" and its NUL.
std::string encode_post_request(std::string_view body_path);

struct PostRequest {
  int mode = 0;         // the number after "post-sms-modem" as atoi reads it
  std::string payload;  // the path (mode 3, 2) or record (mode 1), up to "]|["
};

// A "post-sms-modem <mode> <payload>]|[" command (text up to its first NUL);
// none for another text or one without the closing "]|[".
std::optional<PostRequest> decode_post_request(std::string_view datagram);

enum class PushAnswer { request_data, delivered, failed };

// The answer as pushpost sends it; the interval goes with request_data only.
std::string encode_push_answer(PushAnswer answer, int interval = 0);

// What rxvault hears: any text beginning "req_sms_data" asks for data (the
// rest is ignored); "np_delivery_success" and "np_delivery_failed" exactly.
std::optional<PushAnswer> decode_push_answer(std::string_view datagram);

}  // namespace zept
