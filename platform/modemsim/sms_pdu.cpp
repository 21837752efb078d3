/*
 * Converts between PDU octets and message structures: decode_sms_submit takes a submitted message
 * apart, encode_sms_deliver builds a delivered one, and both choose the user-data layout through
 * alphabet_from_dcs. The decoder walks the octets with Reader, whose checked steps turn short
 * input into an error. Gsm7 payloads stay as one septet per byte in the structures; packing and
 * fill bits belong to the octets. Decoder, encoder and user_data_length must agree on the header
 * arithmetic.
 */
#include "sms_pdu.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "text_codec.h"

namespace modemsim {

// The high nibble selects the coding group, and the bits that name the alphabet differ by group.
// In groups 0 to 7 they are bits 2 and 3: 0x08 gives 2, so Ucs2, while the value 3 falls back to
// Gsm7. In group 0xF bit 2 alone decides, so 0xF4 is Data8.
Alphabet alphabet_from_dcs(int dcs) {
  int group = (dcs >> 4) & 0x0F;
  if (group <= 7) {  // general data coding, possibly compressed or auto-deleted
    int bits = (dcs >> 2) & 3;
    if (bits == 1) return Alphabet::Data8;
    if (bits == 2) return Alphabet::Ucs2;
    return Alphabet::Gsm7;
  }
  if (group == 0x0E) return Alphabet::Ucs2;
  if (group == 0x0F) return (dcs & 0x04) ? Alphabet::Data8 : Alphabet::Gsm7;
  return Alphabet::Gsm7;  // message waiting groups and reserved values
}

const char* alphabet_name(Alphabet alphabet) {
  switch (alphabet) {
    case Alphabet::Gsm7: return "gsm7";
    case Alphabet::Data8: return "8bit";
    case Alphabet::Ucs2: return "ucs2";
  }
  return "gsm7";
}

int dcs_for(Alphabet alphabet) {
  switch (alphabet) {
    case Alphabet::Gsm7: return 0;
    case Alphabet::Data8: return 4;
    case Alphabet::Ucs2: return 8;
  }
  return 0;
}

// ---- time stamps ----

Timestamp Timestamp::now() {
  time_t seconds = time(nullptr);
  struct tm local {};
  localtime_r(&seconds, &local);
  Timestamp t;
  t.year = local.tm_year % 100;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  // tm_gmtoff is in seconds east of UTC, and 900 of them make a quarter of an hour: two hours
  // ahead is 7200 / 900 = 8.
  t.zone_quarters = static_cast<int>(local.tm_gmtoff / 900);
  return t;
}

std::optional<Timestamp> Timestamp::parse(std::string_view text) {
  std::string copy(text);
  Timestamp t;
  char sign = 0;
  int zone = 0;
  int consumed = 0;
  // %n stores how many characters were used but does not add to the count of 8; comparing it with
  // the length rejects trailing text. %2d accepts a minus sign, which is why the range check below
  // also tests for negative values.
  if (sscanf(copy.c_str(), "%2d/%2d/%2d,%2d:%2d:%2d%c%2d%n", &t.year, &t.month, &t.day, &t.hour, &t.minute,
             &t.second, &sign, &zone, &consumed) != 8 ||
      static_cast<size_t>(consumed) != copy.size() || (sign != '+' && sign != '-'))
    return std::nullopt;
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59 ||
      t.year < 0 || zone > 79 || t.hour < 0 || t.minute < 0 || t.second < 0 || zone < 0)
    return std::nullopt;
  t.zone_quarters = sign == '-' ? -zone : zone;
  return t;
}

std::string Timestamp::text() const {
  char buffer[40];
  int zone = zone_quarters < 0 ? -zone_quarters : zone_quarters;
  snprintf(buffer, sizeof buffer, "%02d/%02d/%02d,%02d:%02d:%02d%c%02d", year, month, day, hour, minute, second,
           zone_quarters < 0 ? '-' : '+', zone);
  return buffer;
}

// ---- addresses ----

Address Address::from_text(std::string_view value, std::optional<int> type) {
  Address a;
  a.value = std::string(value);
  bool digits_only = !value.empty();
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    bool dial = std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#' || (i == 0 && c == '+');
    if (!dial) digits_only = false;
  }
  // A given type wins over what the text looks like; 145 also gets a missing '+', since the value
  // carries that sign for international numbers. Without a type, a character that cannot be
  // dialled makes the address alphanumeric.
  if (type) {
    a.type = *type;
    if (a.type == 145 && !value.empty() && value[0] != '+') a.value = "+" + a.value;
  } else if (!digits_only) {
    a.type = 208;
  } else {
    a.type = !value.empty() && value[0] == '+' ? 145 : 129;
  }
  return a;
}

namespace {

// Semi-octet (swapped BCD) digits of a number; 'F' fills an odd count.
std::string encode_bcd(std::string_view digits) {
  std::string out;
  auto nibble = [](char c) -> int {
    if (c == '*') return 0xA;
    if (c == '#') return 0xB;
    if (c >= '0' && c <= '9') return c - '0';
    return 0xF;
  };
  // The first digit of each pair goes into the low nibble: "123" becomes 0x21 0xF3.
  for (size_t i = 0; i < digits.size(); i += 2) {
    int low = nibble(digits[i]);
    int high = i + 1 < digits.size() ? nibble(digits[i + 1]) : 0xF;
    out.push_back(static_cast<char>((high << 4) | low));
  }
  return out;
}

std::string decode_bcd(std::string_view octets, size_t digit_count) {
  static const char kDigits[] = "0123456789*#abc";
  std::string out;
  for (char ch : octets) {
    uint8_t b = static_cast<uint8_t>(ch);
    for (int nibble : {b & 0x0F, b >> 4}) {
      // 0xF has no entry in kDigits, so it must be caught before the lookup. The break leaves the
      // nibble loop, not the octet loop.
      if (out.size() >= digit_count || nibble == 0xF) break;
      out.push_back(kDigits[nibble]);
    }
  }
  return out;
}

// TP address: digit count (useful semi-octets), type, digits.
std::string encode_tp_address(const Address& address) {
  std::string out;
  if (address.type == 208) {
    std::string septets = unicode_to_gsm(utf8_to_unicode(address.value));
    std::string packed = pack_septets(septets);
    // The count is in half octets of packed text, rounded up: 11 septets are 77 bits, giving 20.
    // The decoder inverts it with 20 * 4 / 7 = 11.
    size_t semi_octets = (septets.size() * 7 + 3) / 4;
    out.push_back(static_cast<char>(semi_octets));
    out.push_back(static_cast<char>(0xD0));
    out += packed;
    return out;
  }
  std::string digits = address.value;
  if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
  out.push_back(static_cast<char>(digits.size()));
  out.push_back(static_cast<char>(address.type == 145 ? 0x91 : (address.type & 0xFF) | 0x80));
  out += encode_bcd(digits);
  return out;
}

// Service-centre address: octet count (type included), type, digits.
std::string encode_sc_address(std::string_view number) {
  if (number.empty()) return std::string(1, '\0');
  bool international = number[0] == '+';
  std::string digits(international ? number.substr(1) : number);
  std::string bcd = encode_bcd(digits);
  std::string out;
  // Unlike the count in a TP address, this one is in octets and includes the type: eleven digits
  // fill six octets, so it is 7.
  out.push_back(static_cast<char>(bcd.size() + 1));
  out.push_back(static_cast<char>(international ? 0x91 : 0x81));
  out += bcd;
  return out;
}

// Forward-only cursor over the PDU. A failed take or byte leaves the position and the output
// untouched. The views it hands out point into the caller's octets and must not outlive them.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  bool take(size_t n, std::string_view* out) {
    if (pos_ + n > data_.size()) return false;
    *out = data_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool byte(int* out) {
    std::string_view one;
    if (!take(1, &one)) return false;
    *out = static_cast<uint8_t>(one[0]);
    return true;
  }
  size_t left() const { return data_.size() - pos_; }
  size_t position() const { return pos_; }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

std::string timestamp_octets(const Timestamp& t) {
  auto swapped = [](int value) { return static_cast<char>(((value % 10) << 4) | ((value / 10) % 10)); };
  std::string out;
  out.push_back(swapped(t.year));
  out.push_back(swapped(t.month));
  out.push_back(swapped(t.day));
  out.push_back(swapped(t.hour));
  out.push_back(swapped(t.minute));
  out.push_back(swapped(t.second));
  int zone = t.zone_quarters < 0 ? -t.zone_quarters : t.zone_quarters;
  char z = swapped(zone);
  // The sign sits in bit 3, above the tens digit of the zone, which fits in three bits for zones
  // up to 79. For -8 the octet is 0x80 before this step and 0x88 after it.
  if (t.zone_quarters < 0) z = static_cast<char>(z | 0x08);
  out.push_back(z);
  return out;
}

}  // namespace

std::optional<SmsSubmit> decode_sms_submit(std::string_view octets, int tpdu_length, std::string* error) {
  auto fail = [error](const char* why) -> std::optional<SmsSubmit> {
    if (error) *error = why;
    return std::nullopt;
  };
  SmsSubmit message;
  Reader in(octets);
  int sc_length = 0;
  if (!in.byte(&sc_length)) return fail("empty PDU");
  std::string_view sc;
  if (!in.take(static_cast<size_t>(sc_length), &sc)) return fail("short service-centre address");
  // A length of 1 covers the type alone, so smsc stays empty. The digit count passed below is an
  // upper bound; the filler nibble ends an odd number.
  if (sc_length > 1) {
    bool international = (static_cast<uint8_t>(sc[0]) & 0x70) == 0x10;
    message.smsc = (international ? "+" : "") + decode_bcd(sc.substr(1), (sc.size() - 1) * 2);
  }
  if (tpdu_length < 0 || in.left() != static_cast<size_t>(tpdu_length)) return fail("length does not match the PDU");
  int fo = 0;
  if (!in.byte(&fo)) return fail("no first octet");
  if ((fo & 0x03) != 0x01) return fail("not an SMS-SUBMIT");
  message.first_octet = fo;
  if (!in.byte(&message.reference)) return fail("no message reference");
  int digits = 0;
  int type = 0;
  if (!in.byte(&digits) || !in.byte(&type)) return fail("no destination");
  if (digits > 20) return fail("destination too long");
  std::string_view address;
  if (!in.take(static_cast<size_t>((digits + 1) / 2), &address)) return fail("short destination");
  if ((type & 0x70) == 0x50) {
    std::string septets = unpack_septets(address, static_cast<size_t>(digits) * 4 / 7);
    message.destination = Address{unicode_to_utf8(gsm_to_unicode(septets)), 208};
  } else {
    std::string number = decode_bcd(address, static_cast<size_t>(digits));
    if ((type & 0x70) == 0x10) number = "+" + number;
    message.destination = Address{number, (type & 0x70) == 0x10 ? 145 : (type & 0xFF)};
  }
  if (!in.byte(&message.pid) || !in.byte(&message.dcs)) return fail("no protocol or coding octet");
  int vp_format = (fo >> 3) & 3;
  // Format 0 carries no validity period, 2 takes one octet, 1 and 3 take seven. The period itself
  // is not kept, yet its length must be right for the user data to be found.
  size_t vp_length = vp_format == 0 ? 0 : vp_format == 2 ? 1 : 7;
  std::string_view vp;
  if (!in.take(vp_length, &vp)) return fail("short validity period");
  int udl = 0;
  if (!in.byte(&udl)) return fail("no user-data length");
  Alphabet alphabet = alphabet_from_dcs(message.dcs);
  // udl counts septets for Gsm7 and octets otherwise: 160 septets pack into (1120 + 7) / 8 = 140
  // octets, the limit of the other alphabets.
  size_t ud_octets = alphabet == Alphabet::Gsm7 ? (static_cast<size_t>(udl) * 7 + 7) / 8 : static_cast<size_t>(udl);
  if (alphabet == Alphabet::Gsm7 ? udl > 160 : udl > 140) return fail("user data too long");
  std::string_view ud;
  if (!in.take(ud_octets, &ud) || in.left() != 0) return fail("user-data length does not match");
  size_t header_octets = 0;
  if (fo & 0x40) {
    if (ud.empty()) return fail("empty user-data header");
    size_t udhl = static_cast<uint8_t>(ud[0]);
    if (udhl + 1 > ud.size()) return fail("user-data header too long");
    message.data.header = std::string(ud.substr(1, udhl));
    header_octets = udhl + 1;
  }
  if (alphabet == Alphabet::Gsm7) {
    // The text starts on a septet boundary after the header. With udhl 5 the header takes 6
    // octets, 48 bits, which round up to 7 septets and leave 49 - 48 = 1 fill bit. udl includes
    // those 7 septets, so they are subtracted from the text count.
    size_t header_septets = (header_octets * 8 + 6) / 7;
    if (header_septets > static_cast<size_t>(udl)) return fail("user-data header too long");
    int fill = static_cast<int>(header_septets * 7 - header_octets * 8);
    message.data.payload = unpack_septets(ud.substr(header_octets), static_cast<size_t>(udl) - header_septets, fill);
  } else {
    message.data.payload = std::string(ud.substr(header_octets));
  }
  return message;
}

// Builds the TPDU first, because tpdu_length must leave out the service-centre part put in front
// at the end. Length fields are one octet wide, so callers must pass user data that already fits a
// single message.
EncodedPdu encode_sms_deliver(const SmsDeliver& message) {
  Alphabet alphabet = alphabet_from_dcs(message.dcs);
  bool has_header = !message.data.header.empty();
  std::string tpdu;
  int fo = 0x00;                          // SMS-DELIVER
  if (!message.more_messages) fo |= 0x04;  // no more messages waiting
  if (has_header) fo |= 0x40;
  tpdu.push_back(static_cast<char>(fo));
  tpdu += encode_tp_address(message.originator);
  tpdu.push_back(static_cast<char>(message.pid));
  tpdu.push_back(static_cast<char>(message.dcs));
  tpdu += timestamp_octets(message.timestamp);
  std::string header;
  if (has_header) {
    header.push_back(static_cast<char>(message.data.header.size()));
    header += message.data.header;
  }
  if (alphabet == Alphabet::Gsm7) {
    size_t header_septets = (header.size() * 8 + 6) / 7;
    int fill = static_cast<int>(header_septets * 7 - header.size() * 8);
    std::string packed = pack_septets(message.data.payload, fill);
    tpdu.push_back(static_cast<char>(header_septets + message.data.payload.size()));
    if (!header.empty()) {
      // The fill bits share the first packed octet with nothing before them.
      tpdu += header;
    }
    tpdu += packed;
  } else {
    tpdu.push_back(static_cast<char>(header.size() + message.data.payload.size()));
    tpdu += header;
    tpdu += message.data.payload;
  }
  EncodedPdu out;
  out.octets = encode_sc_address(message.smsc) + tpdu;
  out.tpdu_length = static_cast<int>(tpdu.size());
  return out;
}

// Counts header and fill as whole septets, as the encoder does: 5 header bytes and 10 septets give
// 7 + 10 = 17 for Gsm7, while 10 octets in another alphabet give 6 + 10 = 16.
int user_data_length(Alphabet alphabet, const UserData& data) {
  size_t header = data.header.empty() ? 0 : data.header.size() + 1;
  if (alphabet == Alphabet::Gsm7) return static_cast<int>((header * 8 + 6) / 7 + data.payload.size());
  return static_cast<int>(header + data.payload.size());
}

}  // namespace modemsim
