// What pushpost reads from outside: a server's answer (collected as it
// arrives, its first line judged as HTTP or TCP) and the commands of its
// socket (settings, timer and post notices).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol.h"
#include "wire/push_notice.h"
#include "wire/push_setting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  zept::pushpost::HeaderReader reader(512);
  // Pieces of varying size, as a network hands them over.
  size_t at = 0, piece = 1;
  while (at < input.size() && !reader.done()) {
    at += reader.feed(input.substr(at, piece));
    piece = piece * 3 % 17 + 1;
  }
  reader.end();
  zept::pushpost::judge_status_line(reader.first_line());
  zept::pushpost::tcp_answer_accepted(input);
  zept::pushpost::parse_url(input);
  zept::decode_push_setting(input);
  zept::decode_push_timer(input);
  zept::decode_post_request(input);
  zept::decode_push_answer(input);
  return 0;
}
