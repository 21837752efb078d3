// The records that bring messages into the inbox.
#include <gtest/gtest.h>

#include "big_endian.h"
#include "inbox_record.h"
#include "legacy_import.h"

using namespace zept;
using namespace zept::rxvault;

// Feeds hand-built byte strings to two decoders and checks the InboxMessage values they return.
// One takes a single received record, whose fields are split by "^|^", and gives either a message
// or nothing. The other walks a buffer of length-prefixed legacy records and returns a vector. The
// first test runs from a table of good and malformed records, the second from one buffer built up
// in order; neither touches a database.
TEST(InboxRecord, ParsesTheRecordsMsgcoreForwards) {
  struct Case {
    std::string record;
    bool ok;
    int modem;
    std::string sender, text, enc;
  };
  // The modem travels as a raw byte right after the tag: byte 2 gives modem 2, and no byte gives
  // modem 0.
  const std::string modem2 = std::string("SMSG") + '\x02';
  const std::vector<Case> cases = {
      {"SMSG^|^+4911^|^08/01/02^|^10:20:30^|^Hello^|^0^|^", true, 0, "+4911", "Hello", "0"},
      {modem2 + "^|^+4911^|^08/01/02^|^10:20:30^|^Hi^|^2^|^", true, 2, "+4911", "Hi", "2"},
      // the closing delimiter is optional
      {"SMSG^|^+1^|^08/01/02^|^10:20:30^|^Hello^|^1", true, 0, "+1", "Hello", "1"},
      // a text holding the delimiter stays whole
      {"SMSG^|^+1^|^08/01/02^|^10:20:30^|^a^|^b^|^0^|^", true, 0, "+1", "a^|^b", "0"},
      {"SMSG^|^+1^|^08/01/02^|^10:20:30^|^it's \"quoted\"^|^0^|^", true, 0, "+1", "it's \"quoted\"",
       "0"},
      // fewer than six fields
      {"SMSG^|^+1^|^08/01/02^|^10:20:30^|^0^|^", false, 0, "", "", ""},
      {"SMSG^|^+1^|^08/01/02^|^", false, 0, "", "", ""},
      {"", false, 0, "", "", ""},
      // not a message record, or a modem byte no unit has
      {"SMSX^|^+1^|^08/01/02^|^10:20:30^|^Hello^|^0^|^", false, 0, "", "", ""},
      {"SMSGab^|^+1^|^08/01/02^|^10:20:30^|^Hello^|^0^|^", false, 0, "", "", ""},
      // a record cut inside its text has no class
      {"SMSG^|^+1^|^08/01/02^|^10:20:30^|^a^|^cut te", false, 0, "", "", ""},
      {"SMSG^|^+1^|^08/01/02^|^10:20:30^|^Hello^|^^|^", false, 0, "", "", ""},
      {std::string("SMSG") + '\x08' + "^|^+1^|^08/01/02^|^10:20:30^|^Hello^|^0^|^", false, 0, "",
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    std::optional<InboxMessage> parsed = decode_received_record(c.record);
    ASSERT_EQ(parsed.has_value(), c.ok);
    // A refused record has no value, so the field checks below would dereference an empty
    // optional.
    if (!c.ok) continue;
    EXPECT_EQ(parsed->modem, c.modem);
    EXPECT_EQ(parsed->sender, c.sender);
    EXPECT_EQ(parsed->date, "08/01/02");
    EXPECT_EQ(parsed->time, "10:20:30");
    EXPECT_EQ(parsed->text, c.text);
    EXPECT_EQ(parsed->enc_class, c.enc);
  }
}

TEST(InboxRecord, ReadsLegacyFilesUpToABrokenRecord) {
  std::string content;
  auto add = [&](const std::string& record, int32_t length) {
    append_be32(content, length);
    content += record;
  };
  std::string good = "+49^|^07/05/06^|^11:12:13^|^old text^|^";
  add(good, static_cast<int32_t>(good.size()));
  // The length counts the trailing NUL, yet the text is expected back as plain "second", so the
  // reader has to drop it.
  std::string with_nul = std::string("+50^|^07/05/07^|^11:12:14^|^second") + '\0';
  add(with_nul, static_cast<int32_t>(with_nul.size()));
  std::string short_record = "+51^|^07/05/08";
  add(short_record, static_cast<int32_t>(short_record.size()));
  add("+52^|^07/05/09^|^00:00:00^|^lost", 9999);  // runs past the end

  std::vector<InboxMessage> messages = read_legacy_records(content, 0);
  // Two of the four records come back; the third has two fields where the good ones have four.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].sender, "+49");
  EXPECT_EQ(messages[0].text, "old text");
  // The legacy record has no class field, so the reader fills in "0".
  EXPECT_EQ(messages[0].enc_class, "0");
  EXPECT_EQ(messages[1].text, "second");
}
