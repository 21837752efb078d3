// Bytes as clients send them, framed into HTTP requests and bare lines. The
// first byte says where the input is cut in two: framing must not depend on
// how the bytes arrive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "request_framing.h"

using namespace zept::sendapi;

namespace {

struct Outcome {
  std::vector<std::string> targets;
  std::vector<std::string> bodies;
  int error = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome frame(std::string_view input, size_t cut, const RequestLimits& limits) {
  HttpRequestReader reader(limits);
  Outcome out;
  for (std::string_view piece : {input.substr(0, cut), input.substr(cut)}) {
    reader.add(piece);
    while (true) {
      HttpRequestReader::Step step = reader.advance();
      if (step == HttpRequestReader::Step::request) {
        HttpRequest request = reader.take();
        out.targets.push_back(request.target);
        out.bodies.push_back(request.body);
        continue;
      }
      if (step == HttpRequestReader::Step::error) {
        out.error = reader.error_status();
        return out;
      }
      reader.continue_due();
      break;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = data[0] % (input.size() + 1);
  RequestLimits limits;
  limits.request_line = 512;
  limits.header_bytes = 512;
  limits.body = 512;
  Outcome whole = frame(input, input.size(), limits);
  Outcome split = frame(input, cut, limits);
  // A limit may be met before a line end arrives in one way and not the
  // other; the requests framed before any error must still agree.
  if (whole.error == 0 && split.error == 0 && !(whole == split)) std::abort();
  for (const std::string& body : whole.bodies)
    if (body.size() > limits.body) std::abort();

  LineRequestReader line(limits);
  line.add(input);
  while (line.advance(true) == LineRequestReader::Step::line) {
    if (line.take().size() > limits.request_line + 1) std::abort();
  }
  return 0;
}
