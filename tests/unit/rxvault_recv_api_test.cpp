// The polling receive interface: the filter, the two answer forms
// and the split into partial answers.
#include <gtest/gtest.h>

#include <algorithm>

#include "inbox_service.h"
#include "recv_api.h"
#include "rxvault_test_root.h"

using namespace zept;
using namespace zept::rxvault;
using namespace zept::rxvault::test_root;

namespace {

// Sends delimited request strings through RecvApi::handle and checks both the answers and the read
// marks left in the inbox table. The fixture adds messages through InboxService, while the api
// works on the database of that same service, so a request sees what the test has just stored. The
// send callback passed to handle receives each piece of an answer and returns whether it went out;
// request() collects the pieces as Answer values in the order sent. Opening the database in SetUp
// has to come before the first add or request.
struct Answer {
  int status;
  std::string text;
  bool with_nul;
};

class RecvApiTest : public RxvaultRootTest {
 protected:
  void SetUp() override {
    RxvaultRootTest::SetUp();
    std::string error;
    bool converted;
    ASSERT_EQ(service.store.open(error, converted), SQLITE_OK);
    // Only modem 1 has a number of its own here. The reader is asked with the stored modem number,
    // which is 1 for a message whose modem is 0.
    api.set_own_number_reader([](int modem) { return modem == 1 ? std::string("+4900") : ""; });
  }

  // The ASSERT also refuses duplicates, so messages added by one test must differ, if only in
  // their text. A failure leaves this helper but not the calling test.
  void add(const std::string& text, const std::string& date = "08/01/02",
           const std::string& time = "10:00:00", const std::string& number = "+4911") {
    ASSERT_EQ(service.add_to_table(message(number, date, time, text)), AddResult::stored);
  }

  // Returning true tells handle that the piece was sent, so it goes on. The view is copied into a
  // string because it need not outlive the callback.
  std::vector<Answer> request(const std::string& text) {
    std::vector<Answer> answers;
    api.handle(text, [&](int status, std::string_view answer, bool nul) {
      answers.push_back({status, std::string(answer), nul});
      return true;
    });
    return answers;
  }

  // Must stay declared before api: members are initialised in this order, and api's initialiser
  // calls into service.
  InboxService service;
  RecvApi api{service.store.database()};
};

// The six filter fields in order: number, date from, date to, time from, time to, text. Nil leaves
// a field open. The leading delimiter lets the string be appended straight to a command.
const std::string kAllNil = "^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil";

int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(RecvApiAnswer, EncodesTheXmlTextAndKeepsTheHeaderFixed) {
  EXPECT_EQ(xml_encode("a b&c"), "a%20b%26c");
  EXPECT_EQ(xml_encode("<x>\"%\t\n~`|^"), "%3Cx%3E%22%25%09%0A%7E%60%7C%5E");
  EXPECT_EQ(xml_encode("plain-text_1.!*()'"), "plain-text_1.!*()'");
  // The arguments after the form are the end flag, the unread flag and the count, which is padded
  // to two digits.
  EXPECT_EQ(answer_header(RecvApiPresentation::xml, true, false, 0),
            "<Response_End>1</Response_End>\r\n<Unread_Available>0</Unread_Available>\r\n"
            "<Msg_Count>00</Msg_Count>\r\n");
  EXPECT_EQ(answer_header(RecvApiPresentation::line, false, true, 7),
            "From: Telvora Zept/1.41\r\n0\r\n1\r\n07\r\n");
  // Counts 12 and 3 give headers of equal length because 3 is written as 03 and the flags are one
  // digit each.
  EXPECT_EQ(answer_header(RecvApiPresentation::xml, true, true, 12).size(),
            answer_header(RecvApiPresentation::xml, false, false, 3).size());
}

TEST_F(RecvApiTest, QuerycountWithAllNilCountsUnreadMessagesUpToToday) {
  add("old", "20/01/01");
  add("today", inbox_today());
  // Dates are yy/mm/dd text, so they compare in calendar order within a century and this one sorts
  // after today.
  add("future", "99/12/31");
  add("late", inbox_today(), "23:59:30");
  add("read", "20/01/02");
  // Of the five rows "old" and "today" remain: "future" fails on its date, "late" on its time, and
  // "read" on the status set here.
  service.store.database().exec("update inbox set status='1' where sms_txt='read'");

  std::vector<Answer> answers = request("querycount" + kAllNil);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, kRecvApiAnswerLast);
  EXPECT_EQ(answers[0].text, "Count:2");
  EXPECT_TRUE(answers[0].with_nul);

  // A time-to of Nil stands for 23:59:00; an explicit one counts later messages.
  EXPECT_EQ(request("querycount^|^Nil^|^Nil^|^Nil^|^Nil^|^23:59:59^|^Nil")[0].text, "Count:3");
  // "old" lies exactly on the lower bound and still counts, so the range is inclusive. "read"
  // falls inside it too but is no longer unread.
  EXPECT_EQ(request("querycount^|^Nil^|^20/01/01^|^20/12/31^|^Nil^|^Nil^|^Nil")[0].text, "Count:1");
  EXPECT_EQ(request("querycount^|^+4911^|^Nil^|^Nil^|^Nil^|^Nil^|^today")[0].text, "Count:1");
}

TEST_F(RecvApiTest, RecvmsgReturnsAtMostTheMaximumAndMarksExactlyThose) {
  for (int i = 1; i <= 5; ++i)
    add("text " + std::to_string(i), "08/01/02", "10:00:0" + std::to_string(i));
  std::vector<Answer> answers = request("http^|^recvmsg^|^2" + kAllNil);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, kRecvApiAnswerLast);
  EXPECT_FALSE(answers[0].with_nul);
  const std::string& text = answers[0].text;
  EXPECT_TRUE(text.starts_with(answer_header(RecvApiPresentation::xml, true, true, 2))) << text;
  EXPECT_NE(text.find("<Message>text%201</Message>"), std::string::npos);
  EXPECT_NE(text.find("<Message>text%202</Message>"), std::string::npos);
  EXPECT_NE(text.find("<ModemNumber>1:+4900</ModemNumber>"), std::string::npos);
  // One status digit per row: the two returned rows are marked and the three over the maximum stay
  // at 0.
  EXPECT_EQ(statuses(service.store.database()), "11000");

  // The form is kept; the next request returns the next two.
  answers = request("recvmsg^|^2" + kAllNil);
  // Numbering belongs to the answer, not the inbox: the third message is entry 1 here.
  EXPECT_NE(answers[0].text.find("<Message_Index>1</Message_Index>"), std::string::npos);
  EXPECT_NE(answers[0].text.find("text%203"), std::string::npos);
  EXPECT_EQ(statuses(service.store.database()), "11110");
}

TEST_F(RecvApiTest, NoUnreadMessagesGiveTheHeaderAlone) {
  for (std::string prefix : {"http^|^", "tcp^|^"}) {
    std::vector<Answer> answers = request(prefix + "recvmsg^|^Nil" + kAllNil);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, kRecvApiAnswerLast);
    RecvApiPresentation form =
        prefix == "http^|^" ? RecvApiPresentation::xml : RecvApiPresentation::line;
    EXPECT_EQ(answers[0].text, answer_header(form, true, false, 0));
  }
}

TEST_F(RecvApiTest, TheLineFormCarriesTheTextAsStored) {
  add("a b & c");
  // Class "1" comes out as "Extended ASCII" below, and the default class of the first message as
  // "ASCII".
  ASSERT_EQ(service.add_to_table(message("+7", "08/01/02", "10:00:01", "x y", 0, "1")),
            AddResult::stored);
  std::vector<Answer> answers = request("tcp^|^recvmsg^|^Nil" + kAllNil);
  ASSERT_EQ(answers.size(), 1u);
  // The three header values are end flag 1, unread flag 1 and count 02. The unread flag is 1
  // although both rows are in this answer, so it doesn't mean that more are waiting.
  EXPECT_EQ(answers[0].text,
            "From: Telvora Zept/1.41\r\n1\r\n1\r\n02\r\n"
            "Msg_index_1\r\n+4911\r\n08/01/02\r\n10:00:00\r\nASCII\r\na b & c\r\n"
            "Msg_index_2\r\n+7\r\n08/01/02\r\n10:00:01\r\nExtended ASCII\r\nx y\r\n");
}

TEST_F(RecvApiTest, SplitsLongAnswersIntoPartialAnswers) {
  for (int i = 0; i < 30; ++i)
    add(std::string(250, static_cast<char>('a' + i % 26)) + std::to_string(i), "08/01/02",
        "10:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  std::vector<Answer> answers = request("http^|^recvmsg^|^Nil" + kAllNil);
  // At least three answers are needed for the loop to see a first, a middle and a last one.
  ASSERT_GT(answers.size(), 2u);
  int entries = 0;
  for (size_t i = 0; i < answers.size(); ++i) {
    const Answer& a = answers[i];
    bool last = i + 1 == answers.size();
    SCOPED_TRACE(i);
    EXPECT_EQ(a.status, last ? kRecvApiAnswerLast : kRecvApiAnswerPartial);
    // An answer may run past the split limit, here by up to 64 characters.
    EXPECT_LE(a.text.size(), kAnswerSplitLimit + 64);
    int in_answer = count_of(a.text, "<MessageNotification>");
    // Each header counts the entries of its own answer, and its end flag is set in the last one
    // alone.
    EXPECT_TRUE(a.text.starts_with(answer_header(RecvApiPresentation::xml, last, true, in_answer)));
    // Entry numbers start again in every answer.
    EXPECT_NE(a.text.find("<Message_Index>1</Message_Index>"), std::string::npos);
    entries += in_answer;
  }
  EXPECT_EQ(entries, 30);
  EXPECT_EQ(statuses(service.store.database()), std::string(30, '1'));
}

TEST_F(RecvApiTest, RowsOfAnAnswerThatCouldNotBeSentStayUnread) {
  for (int i = 0; i < 30; ++i) add(std::string(250, 'q') + std::to_string(i));
  int sends = 0;
  // The first answer is accepted and the second refused, so the rows of the first are the ones to
  // be marked.
  api.handle("tcp^|^recvmsg^|^Nil" + kAllNil, [&](int, std::string_view, bool) {
    return ++sends == 1;  // the client went away after the first answer
  });
  std::string status = statuses(service.store.database());
  size_t read = std::count(status.begin(), status.end(), '1');
  EXPECT_GT(read, 0u);
  EXPECT_LT(read, 30u);
  // The marked rows must form an unbroken run from the oldest: with 12 read, the string is 12 ones
  // and then 18 zeros.
  EXPECT_EQ(status, std::string(read, '1') + std::string(30 - read, '0'));
}

TEST_F(RecvApiTest, SqlTextInAFilterFieldIsOnlyAValue) {
  add("plain");
  // This row holds the SQL fragment itself as number and text, so a plain comparison has one
  // genuine match to find.
  add("' or '1'='1", "08/01/02", "10:00:01", "' or '1'='1");
  const std::vector<std::string> attacks = {
      "' or '1'='1", "Nil' or 1=1 --",  "x'); drop table inbox; --",
      "1 or 1=1",    "%' or status='1", "\" or \"\"=\""};
  for (const std::string& attack : attacks) {
    for (int field = 0; field < 6; ++field) {
      // One field at a time carries the fragment and the other five stay Nil, so a wrong count
      // points to a single field.
      std::vector<std::string> fields(6, "Nil");
      fields[field] = attack;
      std::string filter;
      for (const std::string& f : fields) filter += "^|^" + f;
      SCOPED_TRACE(attack + " in field " + std::to_string(field));
      std::string count = request("querycount" + filter)[0].text;
      // Each value is compared as text, as a value: nothing else happens.
      int expected = 0;
      for (const auto& [number, time] : {std::pair<std::string, std::string>{"+4911", "10:00:00"},
                                         {"' or '1'='1", "10:00:01"}}) {
        const std::string date = "08/01/02";
        const std::string text = number == "+4911" ? "plain" : "' or '1'='1";
        // Strings compare byte by byte here, as SQLite does by default. A fragment starting with a
        // quote sorts below the digits: as date-from it admits both rows (Count:2), as date-to
        // neither (Count:0).
        bool match[] = {number == attack, date >= attack, date <= attack,
                        time >= attack,   time <= attack, text == attack};
        expected += match[field] ? 1 : 0;
      }
      EXPECT_EQ(count, "Count:" + std::to_string(expected));
    }
  }
  // Both rows must survive the "drop table" fragment, and counting must not have marked either as
  // read.
  EXPECT_EQ(service.store.count_all(), 2);
  EXPECT_EQ(statuses(service.store.database()), "00");
  std::vector<Answer> answers =
      request("http^|^recvmsg^|^Nil^|^x' or '1'='1^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil");
  EXPECT_EQ(answers[0].text, answer_header(RecvApiPresentation::xml, true, false, 0));
  EXPECT_EQ(statuses(service.store.database()), "00");
}
