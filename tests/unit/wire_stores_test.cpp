// The datagrams and page files of the two stores: what each writer sends,
// its reader takes back, and what else arrives on those sockets is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "big_endian.h"
#include "wire/inbox_handover.h"
#include "wire/inbox_page_request.h"
#include "wire/outbox_request.h"
#include "wire/recv_api_frame.h"

using namespace zept;

// A record travels as two datagrams: a header with a type and a value, then the record itself. For
// a store message the value is the record's length including the closing NUL, one more than
// record.size(). The push switch is a header alone, with its value as the on or off flag.
TEST(WireInboxHandover, RxvaultReadsTheHeadersAndRecordsMsgcoreSends) {
  const std::string record = "SMSG^|^+4911^|^08/01/02^|^10:20:30^|^it's^|^0^|^";
  InboxRecordDatagrams sent = encode_inbox_record(record);
  EXPECT_EQ(sent.record, record + '\0');
  std::optional<InboxHeader> header = decode_inbox_header(sent.header);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->type, kInboxStoreMessage);
  EXPECT_EQ(header->value, static_cast<int32_t>(record.size() + 1));
  std::optional<ReceivedRecord> stored = decode_inbox_record(sent.record);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->sender, "+4911");
  EXPECT_EQ(stored->text, "it's");

  for (bool on : {true, false}) {
    std::optional<InboxHeader> push = decode_inbox_header(encode_inbox_push_switch(on));
    ASSERT_TRUE(push);
    EXPECT_EQ(push->type, kInboxSwitchPushDelivery);
    EXPECT_EQ(inbox_push_requested(*push), on);
  }
  // Any value but 0 switches delivery on.
  EXPECT_TRUE(inbox_push_requested(*decode_inbox_header(encode_int_pair(4, -7))));
}

TEST(WireInboxHandover, RefusesWhatIsNoHeaderOrNoWholeRecord) {
  EXPECT_FALSE(decode_inbox_header(""));
  EXPECT_FALSE(decode_inbox_header(std::string(7, '\0')));
  // An int pair already fills a header, so one byte more is refused just as seven bytes are: the
  // length has to match exactly.
  EXPECT_FALSE(decode_inbox_header(encode_int_pair(1, 20) + "x"));
  // What follows the NUL was never part of the record.
  const std::string record = "SMSG^|^+1^|^08/01/02^|^10:20:30^|^Hello^|^0^|^";
  std::optional<ReceivedRecord> read = decode_inbox_record(record + '\0' + "^|^junk");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text, "Hello");
  // A record longer than rxvault reads may have been cut and is refused,
  // even when the cut leaves six fields.
  std::string longest = "SMSG^|^+1^|^08/01/02^|^10:20:30^|^";
  // The 7 is the length of the closing ^|^0^|^. The filler brings the text to one byte under the
  // limit, which leaves room for the NUL, so the encoded record is exactly kInboxRecordMaxBytes
  // long and still accepted.
  longest += std::string(kInboxRecordMaxBytes - 1 - longest.size() - 7, 'a') + "^|^0^|^";
  ASSERT_EQ(longest.size(), kInboxRecordMaxBytes - 1);
  EXPECT_TRUE(decode_inbox_record(encode_inbox_record(longest).record));
  EXPECT_FALSE(decode_inbox_record(longest + "a^|^0^|^"));
  EXPECT_FALSE(decode_inbox_record("SMSG^|^+1^|^08/01/02^|^"));
}

TEST(WireInboxPageRequest, RxvaultReadsTheRequestsThePagesAndCfgdSend) {
  struct Case {
    std::string bytes;
    InboxPageRequest::Kind kind;
    int modem;
    int64_t start;
  };
  using K = InboxPageRequest::Kind;
  // A clear request carries no start, and the decoder reports 1 for it.
  const Case cases[] = {
      {encode_inbox_display(1, 11), K::display, 1, 11},
      {encode_inbox_display(8, 1), K::display, 8, 1},
      {encode_inbox_clear(3), K::clear, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ASSERT_EQ(c.bytes.back(), '\0');
    std::optional<InboxPageRequest> request = decode_inbox_page_request(c.bytes);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, c.kind);
    EXPECT_EQ(request->modem, c.modem);
    EXPECT_EQ(request->start, c.start);
  }
  // The explicit length keeps the NUL in the expected string: the text is 12 characters and the
  // NUL makes 13. Built from the literal alone, the string would stop before the NUL.
  EXPECT_EQ(encode_inbox_display(1, 11), std::string("display 1 11\0", 13));
}

TEST(WireInboxPageRequest, AcceptsOnlyDigitModemNumbersAndStarts) {
  struct Case {
    std::string text;
    bool ok;
    InboxPageRequest::Kind kind;
    int modem;
    int64_t start;
  };
  using K = InboxPageRequest::Kind;
  // Modem 8 is accepted and 9 refused. A start of 0 is raised to 1, and 4294967295 is the largest
  // start accepted: 4294967296 would fit the int64_t field but is refused. Signs, a trailing space
  // or other text after the digits void the whole request instead of being cut off. These texts
  // carry no NUL, which the decoder accepts as well.
  const std::vector<Case> cases = {
      {"display 1 11", true, K::display, 1, 11},
      {"display 8 1", true, K::display, 8, 1},
      {"display 1 0", true, K::display, 1, 1},
      {"display 1 4294967295", true, K::display, 1, 4294967295},
      {"clear 3", true, K::clear, 3, 1},
      {"clear 1; rm -rf /", false, K::clear, 0, 0},
      {"clear 1 or 1=1", false, K::clear, 0, 0},
      {"clear -1", false, K::clear, 0, 0},
      {"clear +1", false, K::clear, 0, 0},
      {"clear 9", false, K::clear, 0, 0},
      {"clear ", false, K::clear, 0, 0},
      {"display x 1", false, K::display, 0, 0},
      {"display 1 1'", false, K::display, 0, 0},
      {"display 1 -5", false, K::display, 0, 0},
      {"display 1", false, K::display, 0, 0},
      {"display 1 11 ", false, K::display, 0, 0},
      {"list 1", false, K::display, 0, 0},
      // numbers past every range are refused, not a failure of the reader
      {"display 99999999999999999999 1", false, K::display, 0, 0},
      {"display 1 99999999999999999999", false, K::display, 0, 0},
      {"display 1 4294967296", false, K::display, 0, 0},
      {"clear 99999999999999999999", false, K::clear, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<InboxPageRequest> parsed = decode_inbox_page_request(c.text);
    ASSERT_EQ(parsed.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parsed->kind, c.kind);
    EXPECT_EQ(parsed->modem, c.modem);
    EXPECT_EQ(parsed->start, c.start);
  }
}

// Each row is a four-byte big-endian length followed by seven columns joined by ^|^. Text is the
// fifth column, with four before it and two after. The text a^|^b^|^c makes nine pieces of the
// second row, and it can still be recovered because the first four and the last two pieces have
// fixed places.
TEST(WireInboxPageRequest, ThePageFileKeepsATextThatHoldsTheDelimiter) {
  const std::vector<InboxPageRow> rows = {
      {"1", "+49", "20/12/20", "10:00:15", "page 15", "0", "0"},
      {"2", "", "", "", "a^|^b^|^c", "1", "2"},
      {"1", "+1", "08/01/02", "10:00:00", "", "0", "0"},
  };
  std::string page;
  for (const InboxPageRow& row : rows) page += encode_inbox_page_row(row);
  EXPECT_EQ(encode_inbox_page_row(rows[0]).substr(4),
            "1^|^+49^|^20/12/20^|^10:00:15^|^page 15^|^0^|^0");
  std::vector<InboxPageRow> back;
  ASSERT_TRUE(decode_inbox_page(page, back));
  ASSERT_EQ(back.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(back[i].modem_index, rows[i].modem_index);
    EXPECT_EQ(back[i].number, rows[i].number);
    EXPECT_EQ(back[i].time, rows[i].time);
    EXPECT_EQ(back[i].text, rows[i].text);
    EXPECT_EQ(back[i].status, rows[i].status);
    EXPECT_EQ(back[i].enc_type, rows[i].enc_type);
  }

  // A page cut inside a row, or a row short of columns, keeps the rows before it.
  std::vector<InboxPageRow> cut;
  // Without its last byte the third row is shorter than its prefix says. The call fails, yet the
  // first two rows are already in the vector, so a caller must check the result and not just the
  // number of rows.
  EXPECT_FALSE(decode_inbox_page(page.substr(0, page.size() - 1), cut));
  EXPECT_EQ(cut.size(), 2u);
  std::string short_row;
  // The prefix is right, since the row below is 7 bytes long, so the refusal comes from the
  // missing columns and not from the length.
  append_be32(short_row, 7);
  short_row += "1^|^2^|";
  std::vector<InboxPageRow> none;
  EXPECT_FALSE(decode_inbox_page(short_row, none));
  EXPECT_TRUE(none.empty());
}

TEST(WireOutboxRequest, TxvaultReadsBackEveryRequestItsClientsWrite) {
  struct Case {
    std::string bytes;
    OutboxRequestKind kind;
    std::string argument;
    int64_t offset;
  };
  const Case cases[] = {
      {encode_outbox_add("/var/tmp/out-5-0-2"), OutboxRequestKind::add, "/var/tmp/out-5-0-2", 0},
      {encode_outbox_display("bob", 10), OutboxRequestKind::display, "bob", 10},
      {encode_outbox_display("admin", 0), OutboxRequestKind::display, "admin", 0},
      {encode_outbox_clear("o'brien"), OutboxRequestKind::clear, "o'brien", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ASSERT_EQ(c.bytes.back(), '\0');
    std::optional<OutboxRequest> request = decode_outbox_request(c.bytes);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, c.kind);
    EXPECT_EQ(request->argument, c.argument);
    EXPECT_EQ(request->offset, c.offset);
  }
  EXPECT_EQ(encode_outbox_add("/tmp/a"), std::string("add /tmp/a\0", 11));
  EXPECT_EQ(encode_outbox_display("bob", 20), std::string("display bob 20\0", 15));
}

TEST(WireOutboxRequest, RequestsAreReadStrictly) {
  struct Case {
    const char* text;
    bool ok;
    OutboxRequestKind kind;
    const char* argument;
    int64_t offset;
  };
  using K = OutboxRequestKind;
  // A missing or negative display offset becomes 0, but one that is not a number, has text behind
  // it or is too large refuses the request. The verb is case-sensitive and the argument must not
  // be empty: the two spaces in the row with 5 leave an empty name. A quote in a name passes
  // through unchanged, as the decoder does no escaping.
  const Case cases[] = {
      {"add /var/tmp/fileX", true, K::add, "/var/tmp/fileX", 0},
      {"add ", false, K::add, "", 0},
      {"display bob 10", true, K::display, "bob", 10},
      {"display admin 0", true, K::display, "admin", 0},
      {"display bob", true, K::display, "bob", 0},
      {"display bob -5", true, K::display, "bob", 0},
      {"display bob ten", false, K::add, "", 0},
      {"display bob 1'; drop table outbox", false, K::add, "", 0},
      {"display bob 99999999999999999999", false, K::add, "", 0},
      {"display  5", false, K::add, "", 0},
      {"clear bob", true, K::clear, "bob", 0},
      {"clear o'brien", true, K::clear, "o'brien", 0},
      {"clear ", false, K::add, "", 0},
      {"CLEAR bob", false, K::add, "", 0},
      {"delete bob", false, K::add, "", 0},
      {"", false, K::add, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<OutboxRequest> request = decode_outbox_request(c.text);
    ASSERT_EQ(request.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(request->kind, c.kind);
    EXPECT_EQ(request->argument, c.argument);
    EXPECT_EQ(request->offset, c.offset);
  }
  // The text ends at its NUL.
  std::optional<OutboxRequest> cut = decode_outbox_request(std::string("clear bob\0 alice", 16));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->argument, "bob");
}

// Inbox and outbox replies go through the same encoder and decoder: the count in decimal, a space,
// the path and a NUL. A count of 0 still comes with a path and is a valid reply.
TEST(WirePageReply, BothStoresAnswerACountAndAPath) {
  OutboxPageReply outbox{25, "/var/tmp/fileAbc123"};
  std::string outbox_bytes = encode_page_reply(outbox);
  EXPECT_EQ(outbox_bytes, std::string("25 /var/tmp/fileAbc123\0", 23));
  std::optional<OutboxPageReply> outbox_back = decode_page_reply(outbox_bytes);
  ASSERT_TRUE(outbox_back);
  EXPECT_EQ(outbox_back->count, 25);
  EXPECT_EQ(outbox_back->page_path, outbox.page_path);

  InboxPageReply inbox{0, "/var/tmp/inbox_pageXyZ"};
  std::optional<InboxPageReply> inbox_back =
      decode_page_reply(encode_page_reply(inbox));
  ASSERT_TRUE(inbox_back);
  EXPECT_EQ(inbox_back->count, 0);
  EXPECT_EQ(inbox_back->page_path, inbox.page_path);

  for (const char* bad : {"", "25", "25 ", "x /var/tmp/f", " /var/tmp/f", "-x /var/tmp/f"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(decode_page_reply(bad));
    EXPECT_FALSE(decode_page_reply(bad));
  }
}

// Six empty conditions, one for each filter field from number to text. They have to be present on
// the wire, since a field's meaning comes from its position; Nil marks the ones that set no
// condition.
const std::string kAllNil = "^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil";

TEST(WireRecvApi, RxvaultReadsBothRequestsAndRefusesTheRest) {
  struct Case {
    std::string text;
    bool ok;
    std::optional<RecvApiPresentation> form;
    std::optional<int64_t> maximum;
    std::optional<std::string> number;
  };
  // An optional first field picks the presentation, http for xml and tcp for line; without it the
  // presentation is absent. A recvmsg takes a maximum before the six filter fields, a querycount
  // none. So recvmsg directly followed by kAllNil fails: the first Nil stands in the maximum's
  // place and five filters are left. The querycount with empty fields fails too, because its
  // separators run together into one and five Nils remain.
  const std::vector<Case> cases = {
      {"querycount" + kAllNil, true, std::nullopt, std::nullopt, std::nullopt},
      {"http^|^querycount^|^+49^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil", true, RecvApiPresentation::xml,
       std::nullopt, "+49"},
      {"tcp^|^recvmsg^|^5" + kAllNil, true, RecvApiPresentation::line, 5, std::nullopt},
      {"recvmsg^|^Nil" + kAllNil, true, std::nullopt, std::nullopt, std::nullopt},
      // a run of separator characters is one separator
      {"recvmsg^|^2^^||^+49^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil", true, std::nullopt, 2, "+49"},
      // too few fields: empty ones do not count
      {"querycount^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil", false, {}, {}, {}},
      {"recvmsg" + kAllNil, false, {}, {}, {}},
      {"querycount^|^^|^^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil", false, {}, {}, {}},
      // unknown prefixes and requests
      {"udp^|^querycount" + kAllNil, false, {}, {}, {}},
      {"QUERYCOUNT" + kAllNil, false, {}, {}, {}},
      {"querycountx" + kAllNil, false, {}, {}, {}},
      {"querycount", false, {}, {}, {}},
      {"", false, {}, {}, {}},
      // the maximum is a count or Nil, never SQL
      {"recvmsg^|^1 or 1=1" + kAllNil, false, {}, {}, {}},
      {"recvmsg^|^-1" + kAllNil, false, {}, {}, {}},
      {"recvmsg^|^99999999999" + kAllNil, false, {}, {}, {}},
      {"recvmsg^|^99999999999999999999" + kAllNil, false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<RecvApiRequest> parsed = decode_recv_api_request(c.text);
    ASSERT_EQ(parsed.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parsed->presentation, c.form);
    // The field is an int64_t, but the accepted range is smaller: 99999999999 would fit the type
    // and is refused just like the number of twenty digits.
    EXPECT_EQ(parsed->maximum, c.maximum);
    EXPECT_EQ(parsed->filter.number, c.number);
    EXPECT_FALSE(parsed->filter.text);
  }
}

TEST(WireRecvApi, WhatAClientWritesRxvaultReadsBack) {
  RecvApiRequest fetch;
  fetch.kind = RecvApiRequest::Kind::recvmsg;
  fetch.presentation = RecvApiPresentation::xml;
  fetch.maximum = 10;
  fetch.filter.number = "+4911";
  fetch.filter.date_from = "08/01/02";
  // An empty field on the wire would disappear into the separators around it, since the reader
  // takes a run of them as one, and the fields after it would shift. Writing Nil keeps each in its
  // place.
  fetch.filter.time_to = "";  // no condition, as Nil
  fetch.filter.text = "hello there";
  std::string text = encode_recv_api_request(fetch);
  EXPECT_EQ(text, "http^|^recvmsg^|^10^|^+4911^|^08/01/02^|^Nil^|^Nil^|^Nil^|^hello there");
  std::optional<RecvApiRequest> back = decode_recv_api_request(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, fetch.kind);
  EXPECT_EQ(back->presentation, fetch.presentation);
  EXPECT_EQ(back->maximum, fetch.maximum);
  EXPECT_EQ(back->filter.number, fetch.filter.number);
  EXPECT_EQ(back->filter.date_from, fetch.filter.date_from);
  EXPECT_FALSE(back->filter.date_to);
  EXPECT_FALSE(back->filter.time_to);
  EXPECT_EQ(back->filter.text, fetch.filter.text);

  RecvApiRequest count;
  // A request left at its defaults is a querycount with no prefix and no conditions.
  EXPECT_EQ(encode_recv_api_request(count), "querycount" + kAllNil);
  EXPECT_TRUE(decode_recv_api_request(encode_recv_api_request(count) + '\0'));
}

TEST(WireRecvApi, AnAnswerIsAHeaderAndItsText) {
  // The last argument decides whether a NUL is added to the text. The header's length leaves that
  // NUL out: Count:7 is sent as 8 bytes and announced as 7. The inbox header does count its NUL,
  // so the two lengths cannot be handled alike.
  RecvApiAnswerDatagrams count = encode_recv_api_answer(kRecvApiAnswerLast, "Count:7", true);
  EXPECT_EQ(count.text, std::string("Count:7\0", 8));
  std::optional<RecvApiAnswerHeader> header = decode_recv_api_answer_header(count.header);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->status, kRecvApiAnswerLast);
  EXPECT_EQ(header->length, 7);  // the NUL is not counted

  RecvApiAnswerDatagrams part = encode_recv_api_answer(kRecvApiAnswerPartial, "abc", false);
  EXPECT_EQ(part.text, "abc");
  // The pair is the status, then the length: 2 for a partial answer and 3 for the bytes of abc.
  EXPECT_EQ(part.header, encode_int_pair(2, 3));
  EXPECT_FALSE(decode_recv_api_answer_header("abc"));
  EXPECT_FALSE(decode_recv_api_answer_header(part.header + part.text));
}
