// txvault's readers of outside bytes: the outbox record file, the request
// datagrams, the legacy outbox files and the page file. The first byte picks
// the reader; the rest is its input.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "legacy_outbox.h"
#include "wire/outbox_page.h"
#include "wire/outbox_record.h"
#include "requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 6) {
    case 0: {
      zept::OutboxRecord record;
      if (zept::decode_outbox_record(bytes, record) == zept::OutboxRecordError::none) {
        // What decodes encodes back to the same fields.
        zept::OutboxRecord again;
        if (zept::decode_outbox_record(zept::encode_outbox_record(record), again) !=
                zept::OutboxRecordError::none ||
            again.text != record.text || again.recipients != record.recipients ||
            again.user != record.user || again.msgid != record.msgid)
          __builtin_trap();
      }
      zept::outbox_record_handler_offset(bytes);
      break;
    }
    case 1: {
      // The loop reads at most 300 bytes and takes the text up to a NUL.
      std::string_view text = bytes.substr(0, txvault::kRequestBufferSize);
      text = text.substr(0, text.find('\0'));
      txvault::Request request = txvault::parse_request(text);
      if (request.kind == txvault::RequestKind::display && request.offset < 0) __builtin_trap();
      break;
    }
    case 2:
    case 3:
    case 4: {
      static constexpr txvault::LegacyLayout kLayouts[] = {
          txvault::LegacyLayout::header_msgid_handler, txvault::LegacyLayout::msgid,
          txvault::LegacyLayout::text_only};
      bool complete = false;
      auto entries =
          txvault::parse_legacy_outbox(bytes, kLayouts[data[0] % 6 - 2], "admin", complete);
      if (entries.size() > bytes.size()) __builtin_trap();
      break;
    }
    case 5: {
      std::vector<zept::OutboxPageRow> rows;
      zept::decode_outbox_page(bytes, rows);
      break;
    }
  }
  return 0;
}
