// rxvault's readers of outside input: the polling request, msgcore's header
// and record, the web pages' requests and the legacy inbox files; and the
// page file and reply the pages read back. The first byte chooses the
// reader. What a reader accepts, its writer writes back to the same value,
// and the XML encoding of what a request carries is free of the characters
// it stands for.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "legacy_import.h"
#include "recv_api.h"
#include "wire/inbox_handover.h"
#include "wire/inbox_page_request.h"
#include "wire/recv_api_frame.h"

using namespace zept;
using namespace zept::rxvault;

namespace {

// Aborts if any of these six characters survives the encoding. The ampersand is one of them, so an
// encoding built from entities such as &lt; would fail here as well.
void check_encoded(const std::string& text) {
  std::string encoded = xml_encode(text);
  for (char c : encoded)
    if (c == ' ' || c == '&' || c == '<' || c == '>' || c == '"' || c == '\n') std::abort();
}

// Input the decoder refuses passes at once; only an accepted request is held to the rules below.
void check_recv_api_request(std::string_view input) {
  std::optional<RecvApiRequest> request = decode_recv_api_request(input);
  if (!request) return;
  const RecvApiFilter& filter = request->filter;
  for (const auto* field : {&filter.number, &filter.date_from, &filter.date_to, &filter.time_from,
                            &filter.time_to, &filter.text}) {
    // A filter field that is set must hold a real value. The nil word and empty text have to
    // decode to an unset field, so that no filter has a single form.
    if (*field && (field->value() == kRecvApiNil || field->value().empty())) std::abort();
    if (*field) check_encoded(field->value());
  }
  if (request->maximum && *request->maximum < 0) std::abort();
  std::optional<RecvApiRequest> again = decode_recv_api_request(encode_recv_api_request(*request));
  // These are mostly comparisons of optionals, so a field that was unset and comes back set, even
  // to an empty text, aborts too.
  if (!again || again->kind != request->kind || again->presentation != request->presentation ||
      again->maximum != request->maximum || again->filter.number != filter.number ||
      again->filter.date_from != filter.date_from || again->filter.date_to != filter.date_to ||
      again->filter.time_from != filter.time_from || again->filter.time_to != filter.time_to ||
      again->filter.text != filter.text)
    std::abort();
}

void check_page_request(std::string_view input) {
  std::optional<InboxPageRequest> request = decode_inbox_page_request(input);
  if (!request) return;
  // A zero or negative start must already have been refused by the decoder, as must a modem
  // outside 1 to 8.
  if (request->modem < 1 || request->modem > 8 || request->start < 1) std::abort();
  std::string bytes = request->kind == InboxPageRequest::Kind::display
                          ? encode_inbox_display(request->modem, request->start)
                          : encode_inbox_clear(request->modem);
  std::optional<InboxPageRequest> again = decode_inbox_page_request(bytes);
  // The clear request is written from the modem alone, so the start is compared only for a display
  // request.
  if (!again || again->kind != request->kind || again->modem != request->modem ||
      (request->kind == InboxPageRequest::Kind::display && again->start != request->start))
    std::abort();
}

// Stricter than the other round trips: the rows written back must equal the input byte for byte. A
// decoder that passed over trailing bytes or half a row would be caught here.
void check_page_file(std::string_view input) {
  std::vector<InboxPageRow> rows;
  if (!decode_inbox_page(input, rows)) return;
  // A whole page is exactly the rows it holds.
  std::string written;
  for (const InboxPageRow& row : rows) written += encode_inbox_page_row(row);
  if (written != input) std::abort();
}

// Compares values and not bytes, so a reply may be accepted in a spelling the writer would not
// use.
void check_page_reply(std::string_view input) {
  std::optional<InboxPageReply> reply = decode_page_reply(input);
  if (!reply) return;
  std::optional<InboxPageReply> again = decode_page_reply(encode_page_reply(*reply));
  if (!again || again->count != reply->count || again->page_path != reply->page_path) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Must come before data[0] is read and before size - 1, which would wrap round at zero.
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A first byte of 9 gives 9 % 7 = 2, the page request; a remainder of 6 falls to the default.
  switch (data[0] % 7) {
    case 0:
      check_recv_api_request(input);
      break;
    case 1:
      if (auto message = decode_inbox_record(input)) {
        // Zero is a valid modem here, unlike in a page request, which counts from 1.
        if (message->modem < 0 || message->modem > kHighestModemIndex) std::abort();
        check_encoded(message->text);
      }
      break;
    case 2:
      check_page_request(input);
      break;
    case 3:
      for (const InboxMessage& message : read_legacy_records(std::string(input), 0))
        if (message.text.find('\0') != std::string::npos) std::abort();
      break;
    case 4:
      // Only one direction is required: an accepted header has the exact size, but input of that
      // size may still be refused.
      if (decode_inbox_header(input) && input.size() != kInboxHeaderSize) std::abort();
      break;
    case 5:
      check_page_file(input);
      break;
    default:
      check_page_reply(input);
      break;
  }
  return 0;
}
