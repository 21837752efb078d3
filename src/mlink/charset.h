// Texts cross the serial line in the modem's code page 437 while the unit
// keeps them in Latin-1; in "HEX" mode the modem hands texts over as
// hexadecimal digit pairs. None of the conversions changes a text's length
// (the hexadecimal one only shortens it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zept::mlink {

// The character set of the modem: the one its init strings choose (0 code
// page 437, 1 GSM, 2 hexadecimal UCS-2), the one in use now, and why it was
// switched away from the first: 0 not, 1 for a job, 2 for a pending message.
struct ModemCharset {
  int setting = 0;
  int switched_for = 0;
  int current = 0;
};

// Latin-1 to code page 437, `length` bytes from `source` into `destination`
// (which may be `source`).
void Iso2Pcc(const unsigned char* source, size_t length, unsigned char* destination);
// Code page 437 to Latin-1.
void Pcc2Iso(const unsigned char* source, size_t length, unsigned char* destination);

std::string iso_to_pcc(std::string_view text);
std::string pcc_to_iso(std::string_view text);

// Value of the leading hexadecimal digits of a text (0 when there are none).
int hex_to_int(std::string_view text);

// The text read two characters at a time, each pair giving one byte; pairs
// giving 0 add nothing; at most 280 bytes.
std::string decode_hex_pairs(std::string_view text);

}  // namespace zept::mlink
