// The parameter checks of a send request and the request file it becomes.
#include <gtest/gtest.h>

#include "send_checks.h"

using namespace zept;
using namespace zept::sendapi;

namespace {

// Passing {} leaves a field unset, which the checks keep apart from an empty string: a request
// without an encoding goes through, while an encoding of "" gets kInvalidEncoding. user, passwd
// and id stay unset here, as check_send_request looks at no login in these tests.
SendRequestParams params(std::optional<std::string> cat, std::optional<std::string> enc,
                         std::optional<std::string> priority, std::optional<std::string> to,
                         std::optional<std::string> text, std::optional<std::string> modem = std::nullopt) {
  SendRequestParams p;
  p.cat = cat;
  p.enc = enc;
  p.priority = priority;
  p.to = to;
  p.text = text;
  p.modem = modem;
  return p;
}

TEST(SendChecks, EachFaultGetsItsCodeInTheOrderUsersMeetThem) {
  // The first value is the number of modems, the second the most parts a message may take. That is
  // why modem "2" is refused in the table, while modem "4" passes further down with four modems.
  UnitSettings one_modem{1, 3};
  struct Case {
    const char* what;
    SendRequestParams p;
    int refusal;
  };
  // Some rows break several rules to pin the order: category 9 with encoding 9, no recipient and
  // no text still answers kInvalidCategory. 463 characters are refused because a split message in
  // encoding 0 carries 154 a part, so 462 fill three parts and one more needs a fourth. The row
  // with ^|^ matters because that sequence joins the numbers in the request file, where "1^|^2"
  // would read as two recipients.
  const Case cases[] = {
      {"defaults", params({}, {}, {}, "222", "hi"), 0},
      {"everything given", params("4", "1", "3", "\"+4917\",\"(030) 123-45\"", "hi", "1"), 0},
      {"unknown category", params("5", "0", "2", "222", "hi"), kInvalidCategory},
      {"category no number", params("four", {}, {}, "222", "hi"), kInvalidCategory},
      {"category before encoding", params("9", "9", {}, {}, {}), kInvalidCategory},
      {"encoding 5", params({}, "5", {}, "222", "hi"), kInvalidEncoding},
      {"encoding -1", params({}, "-1", {}, "222", "hi"), kInvalidEncoding},
      {"encoding empty", params({}, "", {}, "222", "hi"), kInvalidEncoding},
      {"priority 0", params({}, {}, "0", "222", "hi"), kParseError},
      {"priority 4", params({}, {}, "4", "222", "hi"), kParseError},
      {"modem 2 of 1", params({}, {}, {}, "222", "hi", "2"), kInvalidModem},
      {"modem 0", params({}, {}, {}, "222", "hi", "0"), kInvalidModem},
      {"no text", params({}, {}, {}, "222", {}), kParseError},
      {"empty text", params({}, {}, {}, "222", ""), kParseError},
      {"NUL in text", params({}, {}, {}, "222", std::string("a\0b", 3)), kParseError},
      {"hex not hex", params({}, "2", {}, "222", "00zz"), kParseError},
      {"hex cut", params({}, "2", {}, "222", "004"), kParseError},
      {"hex grouped", params({}, "2", {}, "222", "0048;0069"), 0},
      {"four parts", params({}, "0", {}, "222", std::string(463, 'a')), kTextTooLong},
      {"three parts", params({}, "0", {}, "222", std::string(462, 'a')), 0},
      {"no to", params({}, {}, {}, {}, "hi"), kNoRecipient},
      {"empty to", params({}, {}, {}, "\"\", ,", "hi"), kNoRecipient},
      {"shell in number", params({}, {}, {}, "222,$(reboot)", "hi"), kInvalidRecipient},
      {"SQL in number", params({}, {}, {}, "1' OR '1'='1", "hi"), kInvalidRecipient},
      {"list separator in number", params({}, {}, {}, "1^|^2", "hi"), kInvalidRecipient},
      {"plus inside", params({}, {}, {}, "12+3", "hi"), kInvalidRecipient},
      {"no digit", params({}, {}, {}, "+", "hi"), kInvalidRecipient},
      {"too long a number", params({}, {}, {}, std::string(50, '1'), "hi"), kInvalidRecipient},
      {"trigger without recipients", params("2", {}, {}, {}, "MEET"), 0},
      {"action trigger", params("3", {}, {}, {}, "ADDENTRY:Eve;666"), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(check_send_request(c.p, one_modem).refusal, c.refusal) << c.what;

  // Modem numbers in a request start at 1 and include the unit's count, so "4" is good with four
  // modems.
  EXPECT_EQ(check_send_request(params({}, {}, {}, "222", "hi", "4"), UnitSettings{4, 3}).refusal, 0);
  // Without a parts setting only the request file bounds the text.
  EXPECT_EQ(check_send_request(params({}, {}, {}, "222", std::string(1000, 'a')), UnitSettings{1, std::nullopt}).refusal, 0);
  // No spanning: one message at most.
  EXPECT_EQ(check_send_request(params({}, {}, {}, "222", std::string(161, 'a')), UnitSettings{1, 0}).refusal,
            kTextTooLong);
}

TEST(SendChecks, ACheckedRequestCarriesWhatMsgcoreNeeds) {
  CheckResult result =
      check_send_request(params("4", "2", "3", "\"+4917000001\", 222", "0048;0069", "1"), UnitSettings{1, 3});
  // An ASSERT, because the lines below read result.send, which means something only for a request
  // that was not refused.
  ASSERT_EQ(result.refusal, 0);
  EXPECT_EQ(result.send.category, Category::send);
  EXPECT_EQ(result.send.encoding, 2);
  EXPECT_EQ(result.send.priority, 3);
  // The request counts modems from 1 and the checked send from 0, so "1" becomes index 0.
  EXPECT_EQ(result.send.modem_index, 0);
  // The ';' between the hex groups is gone: two characters of four digits each stay as eight
  // digits.
  EXPECT_EQ(result.send.text, "00480069");
  EXPECT_EQ(result.send.numbers, (std::vector<std::string>{"+4917000001", "222"}));
  EXPECT_STREQ(request_kind_word(result.send.category), "api");
  EXPECT_STREQ(request_kind_word(Category::broadcast_trigger), "api2");
  EXPECT_STREQ(request_kind_word(Category::action_trigger), "api3");

  // A typed CR LF comes out as a single LF, so a line break takes one character of the message,
  // not two.
  CheckResult typed = check_send_request(params({}, "0", {}, "1", "line one\r\nline two"), UnitSettings{});
  EXPECT_EQ(typed.send.text, "line one\nline two");

  SendRequest request;
  ASSERT_EQ(build_request(result.send, "bob", request), 0);
  // The lengths must match what follows them: 8 for the hex digits of the text, 17 for the joined
  // numbers (11 for +4917000001, 3 for ^|^, 3 for 222). Empty NAME and GROUP lists are still
  // written, with length 0.
  EXPECT_EQ(encode_text_request(request),
            "bob)|(2)|(8)|(00480069)|(NUMBER:17:+4917000001^|^222)|(NAME:0:)|(GROUP:0:)|(");
}

TEST(SendChecks, TheRequestFileBoundsRecipientsAndText) {
  CheckedSend send;
  send.text = "hi";
  // Counting from 1000000 keeps the counter at seven digits, so each number has 13 characters and
  // the sizes below can be worked out.
  for (int i = 0; i < 20001; ++i) send.numbers.push_back("+49170" + std::to_string(1000000 + i));
  SendRequest request;
  EXPECT_EQ(build_request(send, "admin", request), kRecipientOverflow);

  send.numbers.resize(330);  // 330 numbers of 13 characters: over 5120 bytes
  EXPECT_EQ(build_request(send, "admin", request), kRecipientOverflow);
  // 300 numbers take 3900 bytes and their 299 separators 897, together 4797, which leaves room for
  // the other fields. With 330 it would be 4290 + 987 = 5277.
  send.numbers.resize(300);
  EXPECT_EQ(build_request(send, "admin", request), 0);
  EXPECT_LE(encode_text_request(request).size(), kRequestFileLimit);

  send.numbers = {"1"};
  // With a single one-digit recipient the text is to blame, so the refusal changes to
  // kTextTooLong. The 5100 letters alone would fit in 5120 bytes, but the fields around them need
  // more than the 20 left.
  send.text = std::string(5100, 'a');
  EXPECT_EQ(build_request(send, "admin", request), kTextTooLong);
}

TEST(SendChecks, MessagePartsFollowTheTransceiversSplit) {
  struct Case {
    size_t characters;
    int encoding;
    int parts;
  };
  // The pairs sit on both sides of a limit. A message sent whole holds more than one part of a
  // split message: 160 characters fit alone in encoding 0, but two parts hold 308, or 154 each. In
  // encoding 4 two parts hold 128, or 64 each.
  const Case cases[] = {{160, 0, 1}, {161, 0, 2}, {308, 0, 2}, {309, 0, 3}, {140, 1, 1},
                        {141, 1, 2}, {70, 2, 1},  {71, 2, 2},  {128, 4, 2}, {129, 4, 3}};
  for (const Case& c : cases) {
    // From encoding 2 up the text is hex with four digits a character, so 70 characters need a
    // string of 280. A '0' serves as a letter and as a hex digit.
    std::string text(c.encoding >= 2 ? c.characters * 4 : c.characters, '0');
    EXPECT_EQ(message_parts(text, c.encoding), c.parts) << c.characters << " characters, encoding " << c.encoding;
  }
}

}  // namespace
