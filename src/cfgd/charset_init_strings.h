// The character-set mode of the modems and the two init strings that put
// the first modem into it. The transceiver tells the mode from the
// AT+CSCS string when it reads its init strings.
#pragma once

#include <string>

namespace zept::cfgd {

enum class CharsetMode { plain, extended_ascii, unicode };

struct CharsetInitStrings {
  const char* initstringx;  // the text-mode parameters (data coding scheme)
  const char* initstringy;  // the character set
};

CharsetInitStrings charset_init_strings(CharsetMode mode);

// The settings file of 1-based modem `modem`: /var/config/mdm<modem - 1>_initstrings.
std::string modem_settings_file(int modem);

// Writes the mode's initstringx and initstringy into modem 1's file, keeping
// its other keys. False when the file cannot be written.
bool write_charset_init_strings(CharsetMode mode);

}  // namespace zept::cfgd
