// Short messages as the network carries them: the TPDUs of SMS-SUBMIT (what a
// terminal hands the modem in PDU mode) and SMS-DELIVER (what the modem hands
// on), with their addresses, time stamps and data coding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace modemsim {

enum class Alphabet { Gsm7, Data8, Ucs2 };
Alphabet alphabet_from_dcs(int dcs);
const char* alphabet_name(Alphabet alphabet);  // "gsm7", "8bit", "ucs2"
// The plain coding value of an alphabet (0, 4 or 8).
int dcs_for(Alphabet alphabet);

// The service-centre time stamp; the zone is in quarters of an hour.
struct Timestamp {
  int year = 0;  // two digits
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int zone_quarters = 0;

  static Timestamp now();
  // "yy/MM/dd,hh:mm:ss+zz" as text mode writes it.
  static std::optional<Timestamp> parse(std::string_view text);
  std::string text() const;
};

// An address: international numbers keep a leading '+' (type 145), others
// type 129; an alphanumeric sender has type 208.
struct Address {
  std::string value;
  int type = 129;
  static Address from_text(std::string_view value, std::optional<int> type = std::nullopt);
  // The quoted text-mode form's number and its type.
  std::string text() const { return value; }
};

// The user data of a message: an optional header and the payload (one septet
// per byte for the default alphabet, octets otherwise).
struct UserData {
  std::string header;  // without its length octet
  std::string payload;
};

struct SmsSubmit {
  int first_octet = 0x11;
  int reference = 0;
  Address destination;
  int pid = 0;
  int dcs = 0;
  UserData data;
  std::string smsc;  // empty: the default centre
};

// Decodes the octets of an AT+CMGS PDU (service-centre part first). The
// length given with the command counts the TPDU only; nullopt when they do
// not match or the PDU is malformed.
std::optional<SmsSubmit> decode_sms_submit(std::string_view octets, int tpdu_length, std::string* error);

struct SmsDeliver {
  std::string smsc;
  Address originator;
  int pid = 0;
  int dcs = 0;
  Timestamp timestamp;
  UserData data;
  bool more_messages = false;
};

// The octets of the PDU (service-centre part first) and the TPDU length.
struct EncodedPdu {
  std::string octets;
  int tpdu_length = 0;
};
EncodedPdu encode_sms_deliver(const SmsDeliver& message);

// Length of the user data as text mode counts it: septets or octets.
int user_data_length(Alphabet alphabet, const UserData& data);

}  // namespace modemsim
