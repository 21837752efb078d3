// The readers of modem answers over canned text.
#include <gtest/gtest.h>

#include "at_parsers.h"

using namespace zept::mlink;

namespace {

// A complete +CMT report: the header line, then the text with its own CR LF. Behind the time stamp
// come 145,4,0,0, the quoted service centre, 145 and the text length, 5 for Hello.
const std::string kCmt =
    "+CMT: \"+4917012345\",\"\",\"08/01/02,10:20:30+04\",145,4,0,0,\"+4917000000\",145,5\r\nHello\r\n";

// The length runs through the CR LF that closes the text, so the blank line and the notice behind
// it are not counted. An unfinished text gives -1 and a bare +CMT: gives 0. In the +CREG row the
// 12 extra characters are CR LF, the eight of the report and CR LF.
TEST(MlinkCmtLength, Boundaries) {
  struct Case {
    std::string text;
    long length;
  };
  const std::string body = kCmt;
  const Case cases[] = {
      {body + "\r\n+CMTI: \"SM\",3\r\n", static_cast<long>(body.size())},
      {body + "\r\n+WIND: 4\r\n", static_cast<long>(body.size())},
      {body + "\r\nOK\r\n", static_cast<long>(body.size())},  // "\r\n\r\nOK" keeps the message's CR LF
      {body + "\r\n> ", static_cast<long>(body.size())},
      // a +CREG report does not end the message
      {body + "\r\n+CREG: 1\r\n", static_cast<long>(body.size() + 12)},
      {body, static_cast<long>(body.size())},
      {body.substr(0, body.size() - 2), -1},  // not complete yet
      {"+CMT:", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(cmt_message_length(c.text), c.length) << c.text;
}

TEST(MlinkCmt, FieldsAndClass) {
  ReceivedMessage m;
  ASSERT_EQ(parse_cmt_fields(kCmt, 0, m), CmtParse::ok);
  EXPECT_EQ(m.sender, "+4917012345");
  EXPECT_EQ(m.date, "08/01/02");
  EXPECT_EQ(m.time, "10:20:30");
  EXPECT_EQ(m.text, "Hello");
  EXPECT_EQ(m.message_class, 0);
  EXPECT_EQ(smsg_record(m), "SMSG^|^+4917012345^|^08/01/02^|^10:20:30^|^Hello^|^0^|^");
  // The 2 shows up as one raw byte straight after SMSG; the call without it adds nothing there.
  EXPECT_EQ(smsg_record(m, 2), std::string("SMSG\x02^|^+4917012345^|^08/01/02^|^10:20:30^|^Hello^|^0^|^"));

  struct ClassCase {
    std::string middle;
    int klass;
  };
  // The fourth number decides the class: 8 gives 2, 0 gives 0, and 4 or 1 gives 1, the same value
  // as the second argument passed to the parser. Changing 145 to 129 or 4 to 17 makes no
  // difference.
  const ClassCase classes[] = {{",145,4,0,8,", 2}, {",145,4,0,4,", 1}, {",129,17,0,0,", 0},
                               {",145,17,0,4,", 1}, {",1,1,1,1,", 1}};
  for (const ClassCase& c : classes) {
    std::string text = "+CMT: \"+49\",,\"08/01/02,10:20:30-08\"" + c.middle +
                       "\"+4917\",145,5\r\nHello\r\n";
    ReceivedMessage r;
    ASSERT_EQ(parse_cmt_fields(text, 1, r), CmtParse::ok) << text;
    EXPECT_EQ(r.message_class, c.klass) << c.middle;
    EXPECT_EQ(r.time, "10:20:30");  // negative zone removed as well
  }
}

// A header that stops after the time stamp is malformed, while one that carries the four numbers
// but no service centre is missing_sca. For +CMGR the short header has a result of its own,
// headers_missing.
TEST(MlinkCmt, BrokenHeaders) {
  ReceivedMessage m;
  // short headers (AT+CSDH=0): no service centre
  EXPECT_EQ(parse_cmt_fields("+CMT: \"+49\",,\"08/01/02,10:20:30+04\"\r\nHi\r\n", 0, m),
            CmtParse::malformed);
  EXPECT_EQ(parse_cmt_fields("+CMT: \"+49\",\"\",\"08/01/02,10:20:30+04\",145,4,0,0,\r\nHi\r\n", 0, m),
            CmtParse::missing_sca);
  EXPECT_EQ(parse_cmt_fields("+CMT:", 0, m), CmtParse::malformed);
  EXPECT_EQ(parse_cmt_fields("+CMT: garbage\r\n", 0, m), CmtParse::malformed);
  EXPECT_EQ(parse_cmt_fields("+CMT: \"a\",\"b\",\"c\"", 0, m), CmtParse::malformed);
}

const std::string kCmgr =
    "\r\n+CMGR: \"REC UNREAD\",\"+4917012345\",,\"08/01/02,10:20:30-04\",145,4,0,0,\"+4917000000\",145,5\r\n"
    "Hello\r\n\r\nOK\r\n";

TEST(MlinkCmgr, Fields) {
  ReceivedMessage m;
  ASSERT_EQ(parse_cmgr_fields(kCmgr, 0, m), CmgrParse::ok);
  EXPECT_EQ(smsg_record(m), "SMSG^|^+4917012345^|^08/01/02^|^10:20:30^|^Hello^|^0^|^");
  std::string ucs = kCmgr;
  // The service centre's digits anchor the search, since ",0," alone would first match the number
  // before the wanted one. Three characters are replaced, which leaves the opening quote in place.
  // If the digits in kCmgr change, find returns npos and replace throws.
  ucs.replace(ucs.find(",0,\"+4917000000"), 3, ",8,");
  ASSERT_EQ(parse_cmgr_fields(ucs, 0, m), CmgrParse::ok);
  EXPECT_EQ(m.message_class, 2);
  std::string other = kCmgr;
  other.replace(other.find(",0,\"+4917000000"), 3, ",24,");
  ASSERT_EQ(parse_cmgr_fields(other, 1, m), CmgrParse::ok);
  EXPECT_EQ(m.message_class, 1);  // the modem's normal set
}

TEST(MlinkCmgr, Failures) {
  ReceivedMessage m;
  EXPECT_EQ(parse_cmgr_fields("\r\nOK\r\n", 0, m), CmgrParse::malformed);
  EXPECT_EQ(parse_cmgr_fields("+CMGR: \"REC UNREAD\",\"+49\",,\"08/01/02,10:20:30+04\"\r\nHi\r\n\r\nOK\r\n", 0, m),
            CmgrParse::headers_missing);
  EXPECT_EQ(parse_cmgr_fields("+CMGR: \"REC UNREAD\",\"+49\",,\"08/01/02,10:20:30+04\",145,4,0,0,\"\",145,2\r\nHi\r\n\r\nOK\r\n", 0, m),
            CmgrParse::missing_sca);
  // The limit is 280 characters of text: 281 are refused and 280 pass. The count is taken from the
  // text itself, as the header claims 9 in both cases.
  std::string long_text = "+CMGR: \"REC UNREAD\",\"+49\",,\"08/01/02,10:20:30+04\",145,4,0,0,\"+49\",145,9\r\n" +
                          std::string(281, 'x') + "\r\n\r\nOK\r\n";
  EXPECT_EQ(parse_cmgr_fields(long_text, 0, m), CmgrParse::text_too_long);
  long_text = "+CMGR: \"REC UNREAD\",\"+49\",,\"08/01/02,10:20:30+04\",145,4,0,0,\"+49\",145,9\r\n" +
              std::string(280, 'x') + "\r\n\r\nOK\r\n";
  EXPECT_EQ(parse_cmgr_fields(long_text, 0, m), CmgrParse::ok);
}

TEST(MlinkIndexes, CmtiAndCmgl) {
  EXPECT_EQ(cmti_indexes("\r\n+CMTI: \"SM\",3\r\n\r\n+CMTI: \"SM\",120\r\n"), (std::vector<int>{3, 120}));
  EXPECT_EQ(cmti_indexes("+CMTI: \"SM\""), std::vector<int>{});
  // read as atoi reads them: blanks first, nothing after the digits, 0 for no number
  EXPECT_EQ(cmti_indexes("+CMTI: \"SM\",\r\n 12x\r\n+CMTI: \"SM\",x"), (std::vector<int>{12, 0}));
  EXPECT_EQ(cmgl_indexes("+CMGL: 1,\"REC UNREAD\"\r\nx\r\n+CMGL: 7,\"REC UNREAD\"\r\n"),
            (std::vector<int>{1, 7}));
  // Starts as true so that the EXPECT_FALSE below proves the function stored its answer.
  bool entries = true;
  EXPECT_TRUE(cmgl_listing_complete("\r\nOK\r\n", &entries));
  EXPECT_FALSE(entries);
  EXPECT_FALSE(cmgl_listing_complete("+CMGL: 1,\"REC UNREAD\"\r\n", &entries));
  EXPECT_TRUE(cmgl_listing_complete("+CMGL: 1,\"REC UNREAD\"\r\nx\r\n\r\nOK\r\n", &entries));
  EXPECT_TRUE(entries);
}

TEST(MlinkAnswers, CmgsClassification) {
  struct Case {
    const char* answer;
    int code;
  };
  // Codes 512, 42 and 513 yield 4, while 500 shares 2 with a plain ERROR. A +CMGS line counts as 1
  // even before its OK, unlike in holds_final_result, and an answer with no known word gives 0.
  const Case cases[] = {{"\r\n+CMGS: 12\r\n\r\nOK\r\n", 1}, {"\r\n+CMS ERROR: 512\r\n", 4},
                        {"\r\n+CMS ERROR: 42\r\n", 4},      {"\r\n+CMS ERROR: 513\r\n", 4},
                        {"\r\n+CMS ERROR: 500\r\n", 2},     {"\r\nERROR\r\n", 2},
                        {"\r\n+CMGS: 3\r\n", 1},            {"garbage", 0}};
  for (const Case& c : cases) EXPECT_EQ(classify_cmgs_response(c.answer), c.code) << c.answer;
}

TEST(MlinkAnswers, WaitForResponseJudgement) {
  EXPECT_EQ(judge_answer("\r\nOK\r\n", "", 2047), AnswerState::ok);
  EXPECT_EQ(judge_answer("\r\nERROR\r\n", "", 2047), AnswerState::failed);
  EXPECT_EQ(judge_answer("\r\n+CME ERROR: 10\r\n", "", 2047), AnswerState::failed);
  // Both the expected word and OK are present, but OK comes first, so it does not finish this
  // answer; the next line has them in the right order.
  EXPECT_EQ(judge_answer("\r\nOK\r\n+CMGR: x", "+CMGR:", 2047), AnswerState::incomplete);
  EXPECT_EQ(judge_answer("+CMGR: x\r\n\r\nOK\r\n", "+CMGR:", 2047), AnswerState::ok);
  // An answer that reaches the limit less two, here 2045 of 2047, is given up as failed instead of
  // being waited on.
  EXPECT_EQ(judge_answer(std::string(2045, 'x'), "", 2047), AnswerState::failed);
  EXPECT_EQ(judge_answer("partial", "", 2047), AnswerState::incomplete);
}

// The waits of answer pacing end on these: an answer cut anywhere before its
// final CR LF is not yet whole.
TEST(MlinkAnswers, WholeAnswersForAnswerPacing) {
  struct Case {
    const char* answer;
    bool final_result;
    bool prompt_or_final;
  };
  // The two columns differ only for the "> " prompt, which ends the wait before a text is sent but
  // is no final result.
  const Case cases[] = {
      {"\r\n+CMGS: 12\r\n\r\nOK\r\n", true, true},
      {"\r\n+CMGS: 12\r\n", false, false},  // the OK is still to come
      {"\r\n+CMGS: 12\r\n\r\nOK", false, false},
      {"\r\n+CMS ERROR: 512\r\n", true, true},
      {"\r\n+CMS ERROR: 5", false, false},  // congestion or another error: not known yet
      {"\r\n+CME ERROR: 10\r\n", true, true},
      {"\r\nERROR\r\n", true, true},
      {"\r\n> ", false, true},
      {"\r\n", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holds_final_result(c.answer), c.final_result) << c.answer;
    EXPECT_EQ(holds_prompt_or_final_result(c.answer), c.prompt_or_final) << c.answer;
  }
}

TEST(MlinkAnswers, SignalAndSim) {
  EXPECT_EQ(signal_figure("\r\n+CSQ: 17,99\r\n\r\nOK\r\n", "AT+CSQ"), 17);
  EXPECT_EQ(signal_figure("\r\n+CSQ: 99,99\r\n", "AT+CSQ"), 99);
  EXPECT_EQ(signal_figure("\r\nOK\r\n", "AT+CSQ"), std::nullopt);
  EXPECT_EQ(csq_figure("+CSQ: 21,0"), 21);
  EXPECT_EQ(csq_figure("+CSQ: 99999999999,0"), 1000000000);  // held where atoi would overflow
  // A missing number gives no value here, whereas cmti_indexes reports 0 for one.
  EXPECT_EQ(csq_figure("+CSQ: ,0"), std::nullopt);
  // The explicit length keeps the NUL bytes, where a plain conversion would stop at the first one
  // and lose +WIND: 4. It counts the 18 characters written plus the literal's closing NUL. The
  // search has to look past embedded NULs in the same way.
  EXPECT_TRUE(holds_sim_ready(std::string("\r\nOK\r\n\0\0+WIND: 4\r\n", 19)));
  EXPECT_FALSE(holds_sim_ready("+WIND: 1"));
  EXPECT_EQ(time_without_zone("10:20:30+04"), "10:20:30");
  EXPECT_EQ(time_without_zone("10:20:30-12"), "10:20:30");
  EXPECT_EQ(time_without_zone("10:20:30"), "10:20:30");
}

}  // namespace
