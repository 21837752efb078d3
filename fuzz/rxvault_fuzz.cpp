// rxvault's parsers of outside input: the polling request, the inbox record
// msgcore forwards, the web pages' requests and the legacy inbox files. The
// first byte chooses the parser; the XML encoding of what a request carries
// must be free of the characters it stands for.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "inbox_record.h"
#include "legacy_import.h"
#include "page_requests.h"
#include "recv_api.h"

using namespace zept::rxvault;

namespace {

void check_encoded(const std::string& text) {
  std::string encoded = xml_encode(text);
  for (char c : encoded)
    if (c == ' ' || c == '&' || c == '<' || c == '>' || c == '"' || c == '\n') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      if (auto request = parse_recvapi_request(input)) {
        for (const auto* field :
             {&request->filter.number, &request->filter.date_from, &request->filter.date_to,
              &request->filter.time_from, &request->filter.time_to, &request->filter.text}) {
          if (*field && (field->value() == "Nil" || field->value().empty())) std::abort();
          if (*field) check_encoded(field->value());
        }
        if (request->maximum && *request->maximum < 0) std::abort();
      }
      break;
    case 1:
      if (auto message = decode_received_record(input)) {
        if (message->modem < 0 || message->modem > kHighestModemIndex) std::abort();
        check_encoded(message->text);
      }
      break;
    case 2:
      if (auto page = parse_page_request(input)) {
        if (page->modem < 1 || page->modem > 8 || page->start < 1) std::abort();
      }
      break;
    default:
      for (const InboxMessage& message : read_legacy_records(std::string(input), 0))
        if (message.text.find('\0') != std::string::npos) std::abort();
      break;
  }
  return 0;
}
