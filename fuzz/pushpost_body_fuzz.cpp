// The post body from queued rows of any content: the first bytes choose the
// settings, the rest is cut into rows' fields; the body is form-encoded and
// masked as pushpost does. The entries never pass their limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "client.h"
#include "fields.h"
#include "post_body.h"
#include "wire/push_body.h"
#include "wire/push_handover.h"

using namespace zept;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  rxvault::NonPollingSettings settings;
  settings.enabled = true;
  settings.protocol = data[0] & 1;
  settings.send_msgindex = data[0] & 2;
  settings.send_enc = data[0] & 4;
  settings.authentication = data[0] & 8;
  settings.max_msgs = data[1] % 60;
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<std::string_view> fields = split_separated_fields(rest);
  std::vector<rxvault::QueuedEntry> rows;
  for (size_t i = 0; i + 5 <= fields.size(); i += 6) {
    rxvault::QueuedEntry row;
    row.key = static_cast<int64_t>(rows.size() + 1);
    row.modem_index = std::string(fields[i]);
    row.number = std::string(fields[i + 1]);
    row.date = std::string(fields[i + 2]);
    row.time = std::string(fields[i + 3]);
    row.text = std::string(fields[i + 4]);
    row.enc_type = i + 5 < fields.size() ? std::string(fields[i + 5]) : "0";
    rows.push_back(std::move(row));
  }
  // Enough copies that the limit is met.
  size_t distinct = rows.size();
  while (distinct > 0 && rows.size() < 40) {
    rxvault::QueuedEntry copy = rows[rows.size() % distinct];
    copy.key = static_cast<int64_t>(rows.size() + 1);
    rows.push_back(std::move(copy));
  }
  rxvault::PostBody body = rxvault::build_post_body(rows, settings, [](int) { return std::string("+4915550001"); });
  if (body.text.size() > rxvault::kBodyBufferSize) std::abort();
  if (body.holds_entries() && (body.first_key < 1 || body.last_key < body.first_key)) std::abort();
  std::string encoded = form_encode_body(body.text);
  pushpost::ClientSettings client;
  client.authentication = settings.authentication;
  client.password = std::string(rest.substr(0, 4));
  pushpost::masked_body(body.text, client);
  decode_delivered_range(encode_delivered_range({body.first_key, body.last_key}));
  return 0;
}
