/*
 * Turns a character-set mode into two modem init strings and stores them as keys in the first
 * modem's settings file.
 */
#include "charset_init_strings.h"

#include "cli_common_api.h"

namespace zept::cfgd {

CharsetInitStrings charset_init_strings(CharsetMode mode) {
  switch (mode) {
    case CharsetMode::unicode:
      return {"AT+CSMP=1,167,0,8", "AT+CSCS=\"HEX\""};
    case CharsetMode::extended_ascii:
      return {"AT+CSMP=1,167,0,4", "AT+CSCS=\"GSM\""};
    case CharsetMode::plain:
      // Leaves the switch for the last return, which also serves values outside the enum.
      break;
  }
  return {"AT+CSMP=1,167,0,0", "AT+CSCS=\"PCCP437\""};
}

std::string modem_settings_file(int modem) {
  return "/var/config/mdm" + std::to_string(modem - 1) + "_initstrings";
}

bool write_charset_init_strings(CharsetMode mode) {
  CharsetInitStrings strings = charset_init_strings(mode);
  const std::string file = modem_settings_file(1);
  // initstringy is tried only after initstringx was stored, so false can follow a half-made
  // change.
  return cli_set_key_value(file, "initstringx", strings.initstringx) == 1 &&
         cli_set_key_value(file, "initstringy", strings.initstringy) == 1;
}

}  // namespace zept::cfgd
