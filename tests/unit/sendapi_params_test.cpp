// The send request's parameters as both ways in read them, and the encoder a
// master uses towards a slave.
#include <gtest/gtest.h>

#include "wire/send_request_params.h"

using namespace zept;

namespace {

TEST(SendRequestParams, FormAndLineReadingsDifferOnlyWhereAMasterSendsRawText) {
  struct Case {
    std::string query;
    ParamReading reading;
    std::optional<std::string> text;  // none: the query is refused
    std::optional<std::string> to = std::nullopt;
  };
  // In a form '+' is a space and %2B a plus, so a+b%2Bc reads "a b+c"; the line keeps '+' but
  // still decodes %2B, giving "a+b+c". In the Tom & Jerry form row the text ends at the '&', "
  // Jerry" is skipped as an unknown name, and to=2 loses to the earlier to=1. The NUL row gives
  // its length of 10 because a plain literal would end at the NUL.
  const Case cases[] = {
      {"text=a+b%2Bc", ParamReading::form, "a b+c"},
      {"text=a+b%2Bc", ParamReading::line, "a+b+c"},
      {"to=%22%2B49%22&text=x", ParamReading::form, "x", "\"+49\""},
      {"to=\"+49\"&text=x", ParamReading::line, "x", "\"+49\""},
      // A broken escape is a parse error on HTTP, itself on the bare line.
      {"text=50%", ParamReading::form, std::nullopt},
      {"text=50%zz", ParamReading::form, std::nullopt},
      {"text=50%4", ParamReading::form, std::nullopt},
      {"text=50%", ParamReading::line, "50%"},
      {"text=50% off", ParamReading::line, "50% off"},
      // The bare line's text runs to the end, '&' and '=' included.
      {"to=1&text=Tom & Jerry&to=2", ParamReading::line, "Tom & Jerry&to=2", "1"},
      {"to=1&text=Tom & Jerry&to=2", ParamReading::form, "Tom ", "1"},
      // The first of a repeated parameter counts; empty and unknown pairs are skipped.
      {"&&text=one&&text=two&colour=red", ParamReading::form, "one"},
      {"text", ParamReading::form, ""},
      {"%74ext=escaped+name", ParamReading::form, "escaped name"},
      {"text=nul%00inside", ParamReading::form, std::string("nul\0inside", 10)},
  };
  for (const Case& c : cases) {
    std::optional<SendRequestParams> params = decode_send_request_params(c.query, c.reading);
    // A row without a text expects the whole query to be refused, so there are no fields left to
    // compare.
    if (!c.text) {
      EXPECT_FALSE(params) << c.query;
      continue;
    }
    ASSERT_TRUE(params) << c.query;
    // Both sides are optionals, so an unset field differs from an empty one: a bare "text" must
    // give "".
    EXPECT_EQ(params->text, c.text) << c.query;
    EXPECT_EQ(params->to, c.to) << c.query;
  }
}

TEST(SendRequestParams, EveryFieldNamedIsKeptAndTheRestStaysUnset) {
  std::optional<SendRequestParams> params = decode_send_request_params(
      "user=bob&passwd=p%26w&cat=4&enc=2&priority=3&modem=1&id=17&to=1&text=0041", ParamReading::form);
  ASSERT_TRUE(params);
  EXPECT_EQ(params->user, "bob");
  // The query is split at '&' before the escapes are decoded; the other way round %26 would cut
  // the password after "p".
  EXPECT_EQ(params->passwd, "p&w");
  EXPECT_EQ(params->cat, "4");
  EXPECT_EQ(params->enc, "2");
  EXPECT_EQ(params->priority, "3");
  EXPECT_EQ(params->modem, "1");
  EXPECT_EQ(params->id, "17");
  std::optional<SendRequestParams> bare = decode_send_request_params("user=bob", ParamReading::form);
  ASSERT_TRUE(bare);
  // An optional holding an empty string would still count as true, so this shows that the fields
  // are unset and not merely empty.
  EXPECT_FALSE(bare->passwd || bare->cat || bare->to || bare->text);
}

TEST(SendRequestParams, EncodedRequestsComeBackWhole) {
  SendRequestParams sent;
  sent.user = "me & you";
  // The characters that mean something in a query ('%', '+', '=') or to a shell have to survive
  // both readings.
  sent.passwd = "p%+= \"'`$(x)";
  sent.cat = "4";
  sent.enc = "0";
  sent.priority = "2";
  sent.to = join_recipients({"+4917000001", "222"});
  // The NUL is appended as a char, because a literal with it inside would end there.
  sent.text = std::string("50% off; a+b=c & more\r\nline") + '\0' + "two \xc3\xa9";
  const std::string line = encode_send_request(kSendPath, sent);
  // From text= to the end there is no raw '&', which would cut a form, and no space or line end,
  // which would break the request line.
  EXPECT_EQ(line.find_first_of(" \r\n&", line.find("text=")), std::string::npos);
  EXPECT_TRUE(line.starts_with("/sendmsg?user=me%20%26%20you&passwd="));
  // One encoded line has to serve both readings. They disagree about '+', so the encoder writes a
  // space as %20 and a plus as an escape, which both decode alike.
  for (ParamReading reading : {ParamReading::form, ParamReading::line}) {
    RequestTarget target = split_request_target(line);
    EXPECT_EQ(target.path, kSendPath);
    std::optional<SendRequestParams> got = decode_send_request_params(target.query, reading);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->user, sent.user);
    EXPECT_EQ(got->passwd, sent.passwd);
    EXPECT_EQ(got->to, sent.to);
    EXPECT_EQ(got->text, sent.text);
    // modem was not set in the sent request, so it must not turn up as an empty parameter.
    EXPECT_FALSE(got->modem);
  }
}

TEST(SendRequestParams, RecipientsAndHexGroups) {
  struct Case {
    std::string to;
    std::vector<std::string> numbers;
  };
  // Spaces are trimmed outside and inside the quotes, and entries left empty are dropped. A quote
  // that is not closed stays part of its entry.
  const Case cases[] = {
      {"\"+4917000001\",\"222\"", {"+4917000001", "222"}},
      {" 111 , \" 222 \" ,,333,", {"111", "222", "333"}},
      {"\"\"", {}},
      {"", {}},
      {"\"unclosed", {"\"unclosed"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_recipients(c.to), c.numbers) << c.to;
  EXPECT_EQ(split_recipients(join_recipients({"1", "+2"})), (std::vector<std::string>{"1", "+2"}));

  EXPECT_EQ(group_hex_text("00480069"), "0048;0069");
  // Three digits make no full group of four, so the text is returned as it came.
  EXPECT_EQ(group_hex_text("004"), "004");
  EXPECT_EQ(ungroup_hex_text("0048;0069;"), "00480069");
}

}  // namespace
