/*
 * Converts texts byte by byte between Latin-1 and the modem's code page 437, and turns hexadecimal
 * digit pairs into bytes. The two string functions first make a copy of the right size and let the
 * pointer functions overwrite it, so NUL bytes inside a text pass through. A character without a
 * counterpart becomes a space, so a round trip can lose it. The hexadecimal path stands apart:
 * decode_hex_pairs cuts the text up and hex_to_int values each pair.
 */
#include "charset.h"

#include <syslog.h>

#include "system_log.h"

namespace zept::mlink {

namespace {

// Latin-1 0xA0..0xFF to code page 437.
constexpr unsigned char kIsoToPcc[96] = {
    0x20, 0xAD, 0x20, 0x9C, 0x20, 0x9D, 0x20, 0x15, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xA8,
    0x20, 0x20, 0x20, 0x20, 0x8E, 0x8F, 0x92, 0x80, 0x20, 0x90, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0xA5, 0x20, 0x20, 0x20, 0x20, 0x99, 0x20, 0x9D, 0x20, 0x20, 0x20, 0x9A, 0x20, 0x20, 0xE1,
    0x85, 0xA0, 0x83, 0x20, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0x20, 0xA4, 0x95, 0xA2, 0x93, 0x20, 0x94, 0x20, 0x9B, 0x97, 0xA3, 0x96, 0x81, 0x20, 0x20, 0x98,
};

struct PccPair {
  unsigned char pcc;
  // 0x20 here marks a code listed as having no counterpart, which Pcc2Iso blanks without writing a
  // log line.
  unsigned char iso;
};

// Searched in this order; the first match wins.
constexpr PccPair kPccToIso[] = {
    {0x9C, 0xA3}, {0x9D, 0xA5}, {0x8A, 0xE8}, {0x82, 0xE9}, {0x97, 0xF9}, {0x8D, 0xEC},
    {0x95, 0xF2}, {0x80, 0xC7}, {0x8F, 0xC5}, {0x86, 0xE5}, {0xE8, 0x20}, {0xE2, 0x20},
    {0xEA, 0x20}, {0xE4, 0x20}, {0xE9, 0x20}, {0x92, 0xC6}, {0x91, 0xE6}, {0xE1, 0xDF},
    {0x90, 0xC9}, {0xAD, 0xA1}, {0x8E, 0xC4}, {0x99, 0xD6}, {0xA5, 0xD1}, {0x9A, 0xDC},
    {0x15, 0xA7}, {0xA8, 0xBF}, {0x84, 0xE4}, {0x94, 0xF6}, {0xA4, 0xF1}, {0x81, 0xFC},
    {0x85, 0xE0}, {0x83, 0xE2}, {0x87, 0xE7}, {0x88, 0xEA}, {0x89, 0xEB}, {0x8B, 0xEF},
    {0x8C, 0xEE}, {0x93, 0xF4}, {0x96, 0xFB}, {0x98, 0xFF}, {0xA0, 0xE1}, {0xA1, 0xED},
    {0xA2, 0xF3}, {0xA3, 0xFA}, {0x9B, 0xA2},
};
static_assert(std::size(kPccToIso) == 45);

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void Iso2Pcc(const unsigned char* source, size_t length, unsigned char* destination) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char in = source[i];
    if (in < 0x80) {
      destination[i] = in;
      continue;
    }
    // 0x80 to 0x9F lies below the table's first entry, so it must be caught before the
    // subtraction, which would otherwise index outside the 96 entries.
    unsigned char out = in < 0xA0 ? 0x20 : kIsoToPcc[in - 0xA0];
    destination[i] = out;
    log_printf(LOG_DEBUG, "debug: %s: %d: %s: converting iso[%zu]:[%x] to pcc[%zu]:[%x]\n",
               "utilities", __LINE__, __func__, i, in, i, out);
  }
}

void Pcc2Iso(const unsigned char* source, size_t length, unsigned char* destination) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char in = source[i];
    // 0x15 is the one code below 0x80 that has an entry in the table, so it must not pass
    // unchanged.
    if (in < 0x80 && in != 0x15) {
      destination[i] = in;
      continue;
    }
    unsigned char out = 0x20;
    bool found = false;
    for (const PccPair& pair : kPccToIso) {
      if (pair.pcc == in) {
        out = pair.iso;
        found = true;
        break;
      }
    }
    destination[i] = out;
    if (!found)
      log_printf(LOG_DEBUG, "debug: %s: %d: %s: converting ip[%zu]:[%x] to op[%zu]:[%x]\n",
                 "utilities", __LINE__, __func__, i, in, i, out);
  }
}

std::string iso_to_pcc(std::string_view text) {
  std::string out(text);
  Iso2Pcc(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
          reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

std::string pcc_to_iso(std::string_view text) {
  std::string out(text);
  Pcc2Iso(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
          reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

int hex_to_int(std::string_view text) {
  int value = 0;
  for (char c : text) {
    int digit = hex_digit(c);
    if (digit < 0) break;
    value = value * 16 + digit;
    // Stopping here keeps the next step within int: at most 0xFFFFFF * 16 + 15.
    if (value > 0xFFFFFF) break;  // only pairs are ever converted
  }
  return value;
}

std::string decode_hex_pairs(std::string_view text) {
  std::string out;
  // The limit counts bytes put out, not digits read. "00480069" gives 0x00, 0x48, 0x00 and 0x69;
  // the zeros are dropped and "Hi" remains.
  for (size_t i = 0; i < text.size() && out.size() < 280; i += 2) {
    int byte = hex_to_int(text.substr(i, 2));
    if (byte != 0) out.push_back(static_cast<char>(byte));
  }
  return out;
}

}  // namespace zept::mlink
