// Multipart form bodies as a browser (or anyone) posts them to the upload:
// the first line is the content type, the rest the body.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "upload_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t line_end = input.find('\n');
  std::string_view type = input.substr(0, line_end);
  std::string_view body = line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  auto boundary = zept::web::multipart_boundary(type);
  if (!boundary) boundary = "B";
  auto parts = zept::web::multipart_parts(body, *boundary);
  if (parts) {
    for (const auto& part : *parts) {
      std::string row = zept::web::preview_row(part.value);
      if (row.size() > zept::web::kMaxCsvLine + 1) __builtin_trap();
      if (!row.empty() && row.back() != '\n') __builtin_trap();
    }
  }
  return 0;
}
