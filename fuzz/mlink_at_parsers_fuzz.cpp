// Every reader of modem answers over arbitrary bytes: none may crash, read
// out of bounds or give a length outside the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "at_parsers.h"
#include "charset.h"

using namespace zept::mlink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  long length = cmt_message_length(text);
  // The size is cast to signed so that a negative length passes; compared as unsigned, -1 would
  // become a huge number and trap.
  if (length > static_cast<long>(text.size())) __builtin_trap();
  // Results from here down to the message parsers are dropped: these calls are made only to show
  // that they return on any bytes.
  classify_cmgs_response(text);
  judge_answer(text, "+CMGR:", 2048);
  judge_answer(text, "", 2048);
  cmgl_listing_complete(text);
  cmti_indexes(text);
  cmgl_indexes(text);
  holds_sim_ready(text);
  signal_figure(text, "AT+CSQ");
  csq_figure(text);
  time_without_zone(text);
  ReceivedMessage message;
  if (parse_cmt_fields(text, 0, message) == CmtParse::ok) {
    if (message.text.size() > 280) __builtin_trap();
    smsg_record(message);
  }
  if (parse_cmgr_fields(text, 1, message) == CmgrParse::ok) {
    if (message.text.size() > 280) __builtin_trap();
    smsg_record(message);
  }
  // Both conversions must map one byte to one byte, so a dropped or expanded character shows up as
  // a changed size.
  if (pcc_to_iso(text).size() != text.size() || iso_to_pcc(text).size() != text.size()) __builtin_trap();
  if (decode_hex_pairs(text).size() > 280) __builtin_trap();
  return 0;
}
