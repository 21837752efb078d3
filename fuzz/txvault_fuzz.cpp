// txvault's readers of outside bytes: the outbox record file, the request
// datagrams, the legacy outbox files, and the page file and reply the pages
// read. The first byte picks the reader; the rest is its input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "legacy_outbox.h"
#include "wire/outbox_page.h"
#include "wire/outbox_record.h"
#include "wire/outbox_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 7) {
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
      // The loop reads at most 300 bytes; what is read, its writer writes
      // back to the same request.
      std::optional<zept::OutboxRequest> request =
          zept::decode_outbox_request(bytes.substr(0, zept::kOutboxRequestMaxBytes));
      if (!request) break;
      if (request->offset < 0 || request->argument.empty()) __builtin_trap();
      std::string again_bytes;
      switch (request->kind) {
        case zept::OutboxRequestKind::add:
          again_bytes = zept::encode_outbox_add(request->argument);
          break;
        case zept::OutboxRequestKind::display:
          again_bytes = zept::encode_outbox_display(request->argument, request->offset);
          break;
        case zept::OutboxRequestKind::clear:
          again_bytes = zept::encode_outbox_clear(request->argument);
          break;
      }
      std::optional<zept::OutboxRequest> again = zept::decode_outbox_request(again_bytes);
      if (!again || again->kind != request->kind || again->argument != request->argument ||
          again->offset != request->offset)
        __builtin_trap();
      break;
    }
    case 2:
    case 3:
    case 4: {
      static constexpr zept::txvault::LegacyLayout kLayouts[] = {
          zept::txvault::LegacyLayout::header_msgid_handler, zept::txvault::LegacyLayout::msgid,
          zept::txvault::LegacyLayout::text_only};
      bool complete = false;
      auto entries =
          zept::txvault::parse_legacy_outbox(bytes, kLayouts[data[0] % 7 - 2], "admin", complete);
      if (entries.size() > bytes.size()) __builtin_trap();
      break;
    }
    case 5: {
      std::vector<zept::OutboxPageRow> rows;
      zept::decode_outbox_page(bytes, rows);
      break;
    }
    case 6: {
      std::optional<zept::OutboxPageReply> reply = zept::decode_page_reply(bytes);
      if (!reply) break;
      std::optional<zept::OutboxPageReply> again =
          zept::decode_page_reply(zept::encode_page_reply(*reply));
      if (!again || again->count != reply->count || again->page_path != reply->page_path)
        __builtin_trap();
      break;
    }
  }
  return 0;
}
