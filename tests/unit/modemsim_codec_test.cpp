// The character sets and the PDU encodings of the modem.
#include <gtest/gtest.h>

#include "sms_pdu.h"
#include "text_codec.h"

using namespace modemsim;

namespace {

// These tests check the modem's text and message coding against known bytes, mostly written as
// hexadecimal. The codec part converts between Unicode, the 7-bit default alphabet and the
// terminal's character sets, with septets as the common middle form. The PDU part builds on it: it
// takes submitted messages apart, including their headers, and puts delivered ones together. hex()
// and octets() translate between raw bytes and the literals.
std::string hex(std::string_view bytes) { return to_hex(bytes); }
// Malformed hexadecimal in a test literal makes value() throw, so a typing error fails the test
// instead of changing its input.
std::string octets(std::string_view hex_text) { return from_hex(hex_text).value(); }

TEST(ModemsimCodec, PacksSeptetsLikeTheNetwork) {
  // The classic example: "hellohello" packs into nine octets.
  EXPECT_EQ(hex(pack_septets(unicode_to_gsm(U"hellohello"))), "E8329BFD4697D9EC37");
  // The septet count is passed in because the octets do not settle it: seven octets may hold seven
  // septets (49 bits) or eight (56 bits).
  EXPECT_EQ(gsm_to_unicode(unpack_septets(octets("E8329BFD4697D9EC37"), 10)), U"hellohello");
  // Eight septets fill seven octets exactly.
  std::string eight = unicode_to_gsm(U"12345678");
  EXPECT_EQ(pack_septets(eight).size(), 7u);
  EXPECT_EQ(unpack_septets(pack_septets(eight), 8), eight);
  // After a six-octet header one fill bit aligns the text to a septet.
  std::string packed = pack_septets(unicode_to_gsm(U"Hi"), 1);
  EXPECT_EQ(unpack_septets(packed, 2, 1), unicode_to_gsm(U"Hi"));
}

TEST(ModemsimCodec, MapsTheDefaultAlphabet) {
  size_t unmapped = 0;
  EXPECT_EQ(hex(unicode_to_gsm(U"@£$é\n", &unmapped)), "000102050A");
  EXPECT_EQ(unmapped, 0u);
  EXPECT_EQ(hex(unicode_to_gsm(U"€{", &unmapped)), "1B651B28") << "extension characters take two septets";
  // A character outside the alphabet becomes a question mark (3F) and is counted in unmapped.
  EXPECT_EQ(hex(unicode_to_gsm(U"ж", &unmapped)), "3F");
  EXPECT_EQ(unmapped, 1u);
  EXPECT_EQ(gsm_to_unicode(octets("1B651B28")), U"€{");
  EXPECT_EQ(gsm_to_unicode(octets("1B")), U"\u00A0") << "a lone escape at the end";
}

TEST(ModemsimCodec, ConvertsTerminalCharacterSets) {
  // "Café" as the terminal writes it in each set.
  struct Case {
    TeCharset set;
    std::string bytes;
  };
  // The Hex set spells out the septets, so é is 05 as in the default alphabet. Ucs2 uses four
  // digits per character, so é is 00E9.
  const Case cases[] = {
      {TeCharset::Pccp437, "Caf\x82"},
      {TeCharset::Latin1, "Caf\xE9"},
      {TeCharset::Gsm, "Caf\x05"},
      {TeCharset::Hex, "43616605"},
      {TeCharset::Ucs2, "00430061006600E9"},
  };
  for (const Case& c : cases) {
    auto septets = te_to_gsm(c.set, c.bytes);
    ASSERT_TRUE(septets) << te_charset_name(c.set);
    EXPECT_EQ(gsm_to_unicode(*septets), U"Café") << te_charset_name(c.set);
    EXPECT_EQ(gsm_to_te(c.set, *septets), c.bytes) << te_charset_name(c.set);
  }
  // This set has no é, so a question mark takes its place on the way to the terminal.
  EXPECT_EQ(gsm_to_te(TeCharset::Ira, unicode_to_gsm(U"Café")), "Caf?");
  // Refused are a letter that is no hexadecimal digit, an odd number of digits and, for Ucs2,
  // fewer than four digits.
  EXPECT_FALSE(te_to_gsm(TeCharset::Hex, "4G"));
  EXPECT_FALSE(te_to_gsm(TeCharset::Hex, "416"));
  EXPECT_FALSE(te_to_gsm(TeCharset::Ucs2, "004"));
  EXPECT_EQ(te_charset_from_name("pccp437"), TeCharset::Pccp437);
  EXPECT_FALSE(te_charset_from_name("EBCDIC"));
  // The code page's section sign sits on a control position.
  EXPECT_EQ(cp437_to_unicode(0x15), U'§');
  EXPECT_EQ(unicode_to_cp437(U'§'), 0x15);
}

TEST(ModemsimCodec, CarriesUnicodeAndUtf8) {
  std::u32string text = U"Grüße 😀";
  EXPECT_EQ(ucs2_to_unicode(unicode_to_ucs2(text)), text);
  EXPECT_EQ(hex(unicode_to_ucs2(U"😀")), "D83DDE00") << "beyond the basic plane as a surrogate pair";
  EXPECT_EQ(utf8_to_unicode(unicode_to_utf8(text)), text);
  // The literal is split because "\xFFb" would be read as one longer escape. The bad byte turns
  // into one replacement character and the text after it is kept.
  EXPECT_EQ(utf8_to_unicode("a\xFF" "b"), U"a\uFFFDb");
  EXPECT_EQ(utf8_to_unicode("\xE2\x82"), U"\uFFFD\uFFFD") << "a cut sequence";
  EXPECT_EQ(utf8_to_unicode("\xC0\xAF"), U"\uFFFD\uFFFD") << "an overlong form";
}

TEST(ModemsimPdu, DecodesASubmitAsAClientWritesIt) {
  // What a third-party client wrote for "Hello from gammu" to +4912345678.
  std::string pdu = octets("07915155000000F011000A9194214365870000FF10C8329BFD0699E5EF36E81C6EB7EB");
  std::string error;
  // 27 is the octet count after the service centre part, which takes the first 8 of the 35 octets
  // (one length octet and 7 more).
  auto message = decode_sms_submit(pdu, 27, &error);
  ASSERT_TRUE(message) << error;
  EXPECT_EQ(message->smsc, "+15550000000");
  EXPECT_EQ(message->destination.value, "+4912345678");
  EXPECT_EQ(message->destination.type, 145);
  EXPECT_EQ(message->dcs, 0);
  EXPECT_EQ(gsm_to_unicode(message->data.payload), U"Hello from gammu");
  EXPECT_FALSE(decode_sms_submit(pdu, 26, &error)) << "the length must count the TPDU";
}

TEST(ModemsimPdu, DecodesHeadersAndUcs2) {
  // A concatenated part: header 05 00 03 2A 02 01, then "Hi" with one fill bit.
  std::string header = octets("0500032A0201");
  std::string ud = header + pack_septets(unicode_to_gsm(U"Hi"), 1);
  std::string tpdu = octets("51000B919421436587F90000FF");  // UDHI set, relative validity
  tpdu.push_back(static_cast<char>(7 + 2));                  // septets: header (7) and text
  tpdu += ud;
  std::string error;
  // The leading zero octet is an empty service centre part. It belongs to the PDU but not to the
  // length passed in.
  auto message = decode_sms_submit(std::string(1, '\0') + tpdu, static_cast<int>(tpdu.size()), &error);
  ASSERT_TRUE(message) << error;
  EXPECT_EQ(message->destination.value, "+49123456789");
  // The header comes back without its own length octet, the 05 in front.
  EXPECT_EQ(hex(message->data.header), "00032A0201");
  EXPECT_EQ(gsm_to_unicode(message->data.payload), U"Hi");

  // For UCS-2 the user data length counts octets, not characters: two characters give 04.
  std::string ucs2 = octets("0011000A9194214365870008FF04") + unicode_to_ucs2(U"é€");
  message = decode_sms_submit(ucs2, static_cast<int>(ucs2.size() - 1), &error);
  ASSERT_TRUE(message) << error;
  EXPECT_EQ(alphabet_from_dcs(message->dcs), Alphabet::Ucs2);
  EXPECT_EQ(ucs2_to_unicode(message->data.payload), U"é€");
}

TEST(ModemsimPdu, RefusesBrokenSubmits) {
  const char* broken[] = {
      "",                              // nothing
      "00",                            // no TPDU
      "0004",                          // a deliver, not a submit
      "0011000A91942143658700",        // cut before the coding octet
      "0011000A9194214365870000FF05C8",  // user data shorter than its length
      "0011001591942143658700",        // a destination of 21 digits
      "0051000A9194214365870000FF0207",  // header longer than the user data
  };
  for (const char* hex_pdu : broken) {
    std::string pdu = octets(hex_pdu);
    std::string error;
    // The length is made to fit each cut PDU, leaving out the one service centre octet, so the
    // refusal is due to the damage and not to a wrong length.
    int length = pdu.empty() ? 0 : static_cast<int>(pdu.size() - 1);
    EXPECT_FALSE(decode_sms_submit(pdu, length, &error)) << hex_pdu;
    EXPECT_FALSE(error.empty()) << hex_pdu;
  }
}

TEST(ModemsimPdu, EncodesADeliver) {
  SmsDeliver message;
  message.smsc = "+15550000000";
  message.originator = Address::from_text("+4998765");
  // The zone counts quarter hours: +04 is one hour. In the PDU each pair of digits is swapped, so
  // 08 is written as 80.
  message.timestamp = Timestamp::parse("08/01/02,10:20:30+04").value();
  message.data.payload = unicode_to_gsm(U"Hello");
  EncodedPdu pdu = encode_sms_deliver(message);
  // SMSC, first octet, OA (7 digits, international), PID, DCS, SCTS, UDL, UD.
  EXPECT_EQ(hex(pdu.octets), "07915155000000F0" "04" "0791948967F5" "00" "00" "80102001020340" "05" "C8329BFD06");
  // The 8 octets taken off are the service centre part, which the TPDU length leaves out.
  EXPECT_EQ(pdu.tpdu_length, static_cast<int>(pdu.octets.size()) - 8);

  // Zone -8 is 08 with swapped digits, 80, plus the sign bit 08, which gives the 88 looked for
  // below.
  message.timestamp.zone_quarters = -8;
  message.originator = Address::from_text("ZEPT");
  // 208 is 0xD0, the type for a name instead of a number. Its four letters take 28 bits, and the
  // length in front counts them in half octets: 28 / 4 = 7.
  EXPECT_EQ(message.originator.type, 208);
  pdu = encode_sms_deliver(message);
  EXPECT_NE(hex(pdu.octets).find("07D0DA22940A"), std::string::npos) << hex(pdu.octets);
  EXPECT_NE(hex(pdu.octets).find("8010200102038805"), std::string::npos) << "negative zone: " << hex(pdu.octets);
}

TEST(ModemsimPdu, ReadsTimestampsAndCodings) {
  auto t = Timestamp::parse("26/12/20,23:00:28-08");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->zone_quarters, -8);
  EXPECT_EQ(t->text(), "26/12/20,23:00:28-08");
  for (const char* bad : {"", "26/12/20", "26/13/20,23:00:28+00", "26/12/20,23:00:28", "26/12/20,23:00:28+00x"})
    EXPECT_FALSE(Timestamp::parse(bad)) << bad;
  EXPECT_EQ(alphabet_from_dcs(0), Alphabet::Gsm7);
  EXPECT_EQ(alphabet_from_dcs(4), Alphabet::Data8);
  EXPECT_EQ(alphabet_from_dcs(8), Alphabet::Ucs2);
  // The class bits do not disturb the choice: 0x18 is 0x10 for the class plus 0x08 for UCS-2.
  EXPECT_EQ(alphabet_from_dcs(0x18), Alphabet::Ucs2) << "class 0 UCS-2";
  // In the 0xF0 group the bit 0x04 alone separates 8-bit data from 7-bit text.
  EXPECT_EQ(alphabet_from_dcs(0xF4), Alphabet::Data8);
  EXPECT_EQ(alphabet_from_dcs(0xF0), Alphabet::Gsm7);
}

}  // namespace
