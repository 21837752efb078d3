/*
 * Sends single bytes through the two conversions between Latin-1 and the code page and compares
 * each with its expected counterpart, then checks that neither changes a string's length. Hex
 * decoding is tested apart from them, on digit strings.
 */
#include <gtest/gtest.h>

#include "charset.h"

using namespace zept::mlink;

namespace {

// The cast turns values above 127 into the same byte pattern even where char is signed.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

struct ByteCase {
  int in;
  int out;
};

TEST(MlinkCharset, LatinOneToCodePage) {
  const ByteCase cases[] = {
      {0xE9, 0x82},  // e acute
      {0xDF, 0xE1},  // sharp s
      {0xA2, 0x20},  // cent sign has no counterpart
      {0x85, 0x20},  // C1 controls become blanks
      {0xA5, 0x9D}, {0xD8, 0x9D}, {0xF8, 0x9B}, {0xFF, 0x98}, {0xA7, 0x15},
      {'A', 'A'},    {0x15, 0x15}, {0x00, 0x00},
  };
  for (const ByteCase& c : cases)
    EXPECT_EQ(iso_to_pcc(bytes({c.in})), bytes({c.out})) << std::hex << c.in;
}

TEST(MlinkCharset, CodePageToLatinOne) {
  const ByteCase cases[] = {
      {0x82, 0xE9}, {0xE1, 0xDF}, {0xB0, 0x20},  // not in the list
      {0x15, 0xA7},                              // section sign
      {0x9D, 0xA5}, {0x9B, 0xA2}, {0xE8, 0x20}, {0x07, 0x07}, {0x0D, 0x0D}, {'z', 'z'},
  };
  for (const ByteCase& c : cases)
    EXPECT_EQ(pcc_to_iso(bytes({c.in})), bytes({c.out})) << std::hex << c.in;
}

// Letters that share a target cannot all return: 0xA5 and 0xD8 both become 0x9D, which reads back
// as 0xA5, so 0xD8 is left out of the list.
TEST(MlinkCharset, EveryLatinOneLetterOfTheTableComesBack) {
  // Round trips that hold by the tables (the tables are not inverse in general).
  for (int latin : {0xE0, 0xE1, 0xE2, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED,
                    0xEE, 0xEF, 0xF1, 0xF2, 0xF3, 0xF4, 0xF6, 0xF9, 0xFA, 0xFB, 0xFC, 0xFF, 0xC4,
                    0xC5, 0xC6, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xDF, 0xA1, 0xA3, 0xA5, 0xA7, 0xBF})
    EXPECT_EQ(pcc_to_iso(iso_to_pcc(bytes({latin}))), bytes({latin})) << std::hex << latin;
}

TEST(MlinkCharset, LengthNeverChanges) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(iso_to_pcc(all).size(), 256u);
  EXPECT_EQ(pcc_to_iso(all).size(), 256u);
}

// A 00 pair adds no byte, and a bad or missing second digit leaves the first as the value, so 4G
// gives 0x04. Output stops at 280 bytes, though 700 digits hold 350 pairs. hex_to_int stops at the
// first bad digit: 1aZ is 16 + 10.
TEST(MlinkCharset, HexPairs) {
  EXPECT_EQ(decode_hex_pairs("41420043"), "ABC");
  EXPECT_EQ(decode_hex_pairs("48656C6C6F"), "Hello");
  EXPECT_EQ(decode_hex_pairs("48656c6c6f"), "Hello");
  EXPECT_EQ(decode_hex_pairs(""), "");
  EXPECT_EQ(decode_hex_pairs("4"), "\x04");
  EXPECT_EQ(decode_hex_pairs("4G41"), std::string("\x04" "A"));
  EXPECT_EQ(decode_hex_pairs(std::string(700, '4')).size(), 280u);
  EXPECT_EQ(hex_to_int("1aZ"), 26);
  EXPECT_EQ(hex_to_int("z"), 0);
}

}  // namespace
