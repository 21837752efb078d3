/*
 * Converts text between UTF-8, GSM 7-bit, UCS-2, code page 437 and the character sets a terminal
 * may choose, with Unicode code points as the common form in between. te_to_gsm and gsm_to_te
 * chain the single steps, for example cp437_to_unicode and then unicode_to_gsm; the GSM and HEX
 * sets bypass Unicode because their bytes are septets already. Septet strings hold one septet per
 * byte, and pack_septets and unpack_septets convert them to and from the dense form used in a PDU.
 * The functions keep no state between calls.
 */
#include "text_codec.h"

#include <array>
#include <cctype>

namespace modemsim {

// ---- UTF-8 ----

std::u32string utf8_to_unicode(std::string_view text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    // The high bits of the lead byte tell how many continuation bytes follow; -1 marks a byte that
    // cannot start a sequence, such as a stray continuation byte.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra == 0) {
      out.push_back(b);
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte. For E2 82 AC extra is 2, the mask is 0x0F
    // and c starts as 2, then grows to 0x82 and 0x20AC.
    char32_t c = extra > 0 ? (b & (0x3F >> extra)) : 0;
    bool valid = extra > 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      uint8_t next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (next & 0x3F);
    }
    // Smallest code point that needs each length. Anything lower is an overlong form, as with C0
    // 80, which would decode to 0.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (!valid || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || (extra > 0 && c < kMinimum[extra])) {
      // One byte is skipped after an error, so that decoding picks up again at the next possible
      // lead byte; a cut-off E2 82 gives two replacement characters.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

std::string unicode_to_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    // Surrogates and values past U+10FFFF have no UTF-8 form. Replacing them here also covers lone
    // surrogates that ucs2_to_unicode lets through.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// ---- hexadecimal ----

std::string to_hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    uint8_t b = static_cast<uint8_t>(ch);
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = hex_digit(hex[i]);
    int low = hex_digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return out;
}

// ---- GSM 7-bit default alphabet ----

namespace {

// Indexed by the septet value, so the order of entries is fixed; unicode_to_gsm searches the same
// table for the opposite direction.
constexpr std::array<char32_t, 128> kGsmBasic = {
    0x0040, 0x00A3, 0x0024, 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC, 0x00F2, 0x00C7, 0x000A, 0x00D8,
    0x00F8, 0x000D, 0x00C5, 0x00E5, 0x0394, 0x005F, 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8,
    0x03A3, 0x0398, 0x039E, 0x00A0, 0x00C6, 0x00E6, 0x00DF, 0x00C9, 0x0020, 0x0021, 0x0022, 0x0023,
    0x00A4, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x00A1, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7,
    0x00BF, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0};

struct Extension {
  uint8_t code;
  char32_t unicode;
};
constexpr std::array<Extension, 10> kGsmExtension = {{{0x0A, 0x000C},
                                                      {0x14, 0x005E},
                                                      {0x28, 0x007B},
                                                      {0x29, 0x007D},
                                                      {0x2F, 0x005C},
                                                      {0x3C, 0x005B},
                                                      {0x3D, 0x007E},
                                                      {0x3E, 0x005D},
                                                      {0x40, 0x007C},
                                                      {0x65, 0x20AC}}};

constexpr uint8_t kEscape = 0x1B;

}  // namespace

// Tries the basic table, then the extension table, and puts '?' where neither has the character.
// The result can be longer than the text: U+20AC becomes 0x1B 0x65. unmapped may be null;
// otherwise it receives the number of characters replaced.
std::string unicode_to_gsm(std::u32string_view text, size_t* unmapped) {
  std::string out;
  size_t missing = 0;
  for (char32_t c : text) {
    bool found = false;
    for (size_t code = 0; code < kGsmBasic.size(); ++code) {
      // The slot at the escape code is passed over, or a character found there would go out as a
      // bare escape and change the meaning of the next septet.
      if (kGsmBasic[code] == c && code != kEscape) {
        out.push_back(static_cast<char>(code));
        found = true;
        break;
      }
    }
    if (found) continue;
    for (const Extension& e : kGsmExtension) {
      if (e.unicode == c) {
        out.push_back(static_cast<char>(kEscape));
        out.push_back(static_cast<char>(e.code));
        found = true;
        break;
      }
    }
    if (!found) {
      out.push_back('?');
      ++missing;
    }
  }
  if (unmapped) *unmapped = missing;
  return out;
}

std::u32string gsm_to_unicode(std::string_view septets) {
  std::u32string out;
  for (size_t i = 0; i < septets.size(); ++i) {
    uint8_t code = static_cast<uint8_t>(septets[i]) & 0x7F;
    if (code == kEscape) {
      if (i + 1 >= septets.size()) {
        out.push_back(0x00A0);  // a lone escape shows as a blank
        break;
      }
      uint8_t next = static_cast<uint8_t>(septets[++i]) & 0x7F;
      // Zero stands for not found, which works because no extension maps to U+0000.
      char32_t c = 0;
      for (const Extension& e : kGsmExtension)
        if (e.code == next) c = e.unicode;
      // An unknown extension shows the basic character, as receivers do.
      out.push_back(c ? c : kGsmBasic[next]);
      continue;
    }
    out.push_back(kGsmBasic[code]);
  }
  return out;
}

// Packs septets from the low bit up, after fill_bits zero bits, which the PDU code computes as 0
// to 6. With no fill, 0x68 0x69 gives acc 0x34E8 and 14 bits, so E8 goes out in the loop and the
// last 6 bits follow as 34.
std::string pack_septets(std::string_view septets, int fill_bits) {
  std::string out;
  uint32_t acc = 0;
  int bits = fill_bits;
  for (char ch : septets) {
    acc |= static_cast<uint32_t>(static_cast<uint8_t>(ch) & 0x7F) << bits;
    bits += 7;
    while (bits >= 8) {
      out.push_back(static_cast<char>(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) out.push_back(static_cast<char>(acc & 0xFF));
  return out;
}

// Reads each septet from the one or two octets it lies in. The caller must give count, because 7
// octets can hold 7 septets and spare bits or 8 full septets. The result is shorter than count
// when the octets run out.
std::string unpack_septets(std::string_view octets, size_t count, int fill_bits) {
  std::string out;
  size_t bit = static_cast<size_t>(fill_bits);
  for (size_t n = 0; n < count; ++n, bit += 7) {
    size_t byte = bit / 8;
    if (byte >= octets.size()) break;
    uint32_t value = static_cast<uint8_t>(octets[byte]);
    // A septet can straddle two octets, so both are joined before the shift: with E8 34 the second
    // one starts at bit 7, and 0x34E8 >> 7 is 0x69.
    if (byte + 1 < octets.size()) value |= static_cast<uint32_t>(static_cast<uint8_t>(octets[byte + 1])) << 8;
    out.push_back(static_cast<char>((value >> (bit % 8)) & 0x7F));
  }
  return out;
}

// ---- code page 437 ----

namespace {
constexpr std::array<char32_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
// The two control positions whose glyphs the code page gives to text.
constexpr char32_t kPilcrow = 0x00B6;   // 0x14
constexpr char32_t kSection = 0x00A7;   // 0x15
}  // namespace

char32_t cp437_to_unicode(uint8_t byte) {
  if (byte == 0x14) return kPilcrow;
  if (byte == 0x15) return kSection;
  if (byte < 0x80) return byte;
  return kCp437High[byte - 0x80];
}

// Inverse of cp437_to_unicode, with nullopt for characters outside the code page. The control code
// U+0014 and the pilcrow share byte 0x14, so the control comes back as the glyph; 0x15 behaves the
// same way.
std::optional<uint8_t> unicode_to_cp437(char32_t c) {
  if (c == kPilcrow) return 0x14;
  if (c == kSection) return 0x15;
  if (c < 0x80) return static_cast<uint8_t>(c);
  for (size_t i = 0; i < kCp437High.size(); ++i)
    if (kCp437High[i] == c) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}

// ---- UCS-2 ----

std::string unicode_to_ucs2(std::u32string_view text) {
  std::string out;
  auto unit = [&out](uint32_t u) {
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
  };
  for (char32_t c : text) {
    // Characters above U+FFFF are split into a surrogate pair, high unit first: U+1F600 gives v =
    // 0xF600, then D83D and DE00.
    if (c >= 0x10000 && c <= 0x10FFFF) {
      uint32_t v = c - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(c > 0xFFFF ? 0xFFFD : c);
    }
  }
  return out;
}

std::u32string ucs2_to_unicode(std::string_view octets) {
  std::u32string out;
  // The bound ignores an odd octet at the end.
  for (size_t i = 0; i + 1 < octets.size(); i += 2) {
    uint32_t u = (static_cast<uint8_t>(octets[i]) << 8) | static_cast<uint8_t>(octets[i + 1]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < octets.size()) {
      uint32_t low = (static_cast<uint8_t>(octets[i + 2]) << 8) | static_cast<uint8_t>(octets[i + 3]);
      // A high unit joins only with a low unit right after it: D83D DE00 becomes 0x10000 + 0xF400
      // + 0x200 = 0x1F600, and the extra step passes the low half. Otherwise the unit is kept as
      // it stands.
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    out.push_back(u);
  }
  return out;
}

// ---- terminal character sets ----

namespace {
struct CharsetName {
  TeCharset set;
  const char* name;
};
// Letters in the names must be capitals, since te_charset_from_name raises the case of the
// caller's text alone before comparing.
constexpr std::array<CharsetName, 6> kCharsetNames = {{{TeCharset::Gsm, "GSM"},
                                                       {TeCharset::Pccp437, "PCCP437"},
                                                       {TeCharset::Hex, "HEX"},
                                                       {TeCharset::Ucs2, "UCS2"},
                                                       {TeCharset::Ira, "IRA"},
                                                       {TeCharset::Latin1, "8859-1"}}};
}  // namespace

std::optional<TeCharset> te_charset_from_name(std::string_view name) {
  for (const CharsetName& entry : kCharsetNames) {
    std::string_view known = entry.name;
    if (known.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(name[i])) != known[i]) same = false;
    if (same) return entry.set;
  }
  return std::nullopt;
}

const char* te_charset_name(TeCharset set) {
  for (const CharsetName& entry : kCharsetNames)
    if (entry.set == set) return entry.name;
  return "GSM";
}

// Turns terminal bytes into septets. nullopt means malformed hexadecimal in the HEX or UCS2 set;
// characters without a GSM code become '?' and are not reported to the caller.
std::optional<std::string> te_to_gsm(TeCharset set, std::string_view bytes) {
  std::u32string text;
  switch (set) {
    case TeCharset::Gsm: {
      std::string septets;
      for (char ch : bytes) septets.push_back(static_cast<char>(static_cast<uint8_t>(ch) & 0x7F));
      return septets;
    }
    case TeCharset::Hex: {
      auto raw = from_hex(bytes);
      if (!raw) return std::nullopt;
      for (char& ch : *raw) ch = static_cast<char>(static_cast<uint8_t>(ch) & 0x7F);
      return raw;
    }
    case TeCharset::Ucs2: {
      // One UCS-2 unit is four hex digits, so "0041" is one character. Without this check
      // ucs2_to_unicode would silently drop half a unit at the end.
      if (bytes.size() % 4 != 0) return std::nullopt;
      auto raw = from_hex(bytes);
      if (!raw) return std::nullopt;
      text = ucs2_to_unicode(*raw);
      break;
    }
    case TeCharset::Pccp437:
      for (char ch : bytes) text.push_back(cp437_to_unicode(static_cast<uint8_t>(ch)));
      break;
    case TeCharset::Ira:
      for (char ch : bytes) {
        uint8_t b = static_cast<uint8_t>(ch);
        text.push_back(b < 0x80 ? b : U'?');
      }
      break;
    case TeCharset::Latin1:
      // Latin-1 codes equal the first 256 Unicode code points; the cast keeps bytes from 0x80 up
      // from turning negative.
      for (char ch : bytes) text.push_back(static_cast<uint8_t>(ch));
      break;
  }
  return unicode_to_gsm(text);
}

// Reverse of te_to_gsm. GSM and HEX pass the septets on unmapped, escapes included; the others go
// through Unicode, with '?' for what a single-byte set lacks. UCS2 is written as hexadecimal, so
// 'A' becomes "0041".
std::string gsm_to_te(TeCharset set, std::string_view septets) {
  if (set == TeCharset::Gsm) return std::string(septets);
  if (set == TeCharset::Hex) return to_hex(septets);
  std::u32string text = gsm_to_unicode(septets);
  if (set == TeCharset::Ucs2) return to_hex(unicode_to_ucs2(text));
  std::string out;
  for (char32_t c : text) {
    if (set == TeCharset::Pccp437) {
      auto b = unicode_to_cp437(c);
      out.push_back(b ? static_cast<char>(*b) : '?');
    } else if (set == TeCharset::Latin1) {
      out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    } else {
      out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
  }
  return out;
}

}  // namespace modemsim
