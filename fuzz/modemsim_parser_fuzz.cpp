// Whatever a terminal writes on the line: the command-line parser, the PDU
// decoder, the character sets and the whole modem must take it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "at_command.h"
#include "modem.h"
#include "sms_pdu.h"
#include "text_codec.h"

using namespace modemsim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  parse_command_line(input);
  std::string error;
  decode_sms_submit(input, static_cast<int>(size) - 1, &error);
  for (TeCharset set : {TeCharset::Gsm, TeCharset::Pccp437, TeCharset::Hex, TeCharset::Ucs2, TeCharset::Ira,
                        TeCharset::Latin1})
    if (auto septets = te_to_gsm(set, input)) gsm_to_te(set, *septets);
  utf8_to_unicode(input);

  // The modem itself, fed in pieces, with its timers running between them.
  static ModemConfig config = [] {
    ModemConfig c;
    c.timing = c.timing.instant();
    return c;
  }();
  Modem modem(config, 0);
  modem.advance(0);
  double now = 0;
  size_t start = 0;
  while (start < size) {
    size_t piece = 1 + data[start] % 48;
    modem.receive(input.substr(start, piece), now);
    now += 0.5;
    modem.advance(now);
    modem.take_output();
    start += piece;
  }
  modem.advance(now + 60);
  return 0;
}
