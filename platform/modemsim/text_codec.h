// Character sets of the modem: the GSM 7-bit default alphabet, code page 437,
// Latin-1, ASCII, hexadecimal and UCS-2 forms, and UTF-8 for the control side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace modemsim {

// ---- UTF-8 (what the control socket and the log speak) ----
std::u32string utf8_to_unicode(std::string_view text);  // invalid bytes become U+FFFD
std::string unicode_to_utf8(std::u32string_view text);

// ---- hexadecimal ----
std::string to_hex(std::string_view bytes);  // upper case
std::optional<std::string> from_hex(std::string_view hex);  // even length, digits only

// ---- GSM 7-bit default alphabet ----
// A "GSM string" holds one septet value per byte; characters of the extension
// table take two (0x1B and the code).
// Characters outside the alphabet become '?' and are counted in *unmapped.
std::string unicode_to_gsm(std::u32string_view text, size_t* unmapped = nullptr);
std::u32string gsm_to_unicode(std::string_view septets);
// Packs septets into octets (with `fill_bits` leading bits of padding after a
// user-data header) and back.
std::string pack_septets(std::string_view septets, int fill_bits = 0);
std::string unpack_septets(std::string_view octets, size_t count, int fill_bits = 0);

// ---- code page 437 and Latin-1 ----
char32_t cp437_to_unicode(uint8_t byte);
std::optional<uint8_t> unicode_to_cp437(char32_t c);

// ---- UCS-2 ----
// UTF-16 big-endian octets (characters beyond the basic plane as surrogates).
std::string unicode_to_ucs2(std::u32string_view text);
std::u32string ucs2_to_unicode(std::string_view octets);  // an odd last octet is dropped

// ---- the terminal character set of AT+CSCS ----
enum class TeCharset { Gsm, Pccp437, Hex, Ucs2, Ira, Latin1 };
std::optional<TeCharset> te_charset_from_name(std::string_view name);  // case-insensitive
const char* te_charset_name(TeCharset set);

// Text of a message in the default alphabet, as the terminal writes it, to
// septets; nullopt when the form is broken (bad hex digits).
std::optional<std::string> te_to_gsm(TeCharset set, std::string_view bytes);
// Septets to the terminal's form.
std::string gsm_to_te(TeCharset set, std::string_view septets);

}  // namespace modemsim
