// Requests framed from the bytes clients send: whole, in pieces, chunked,
// pipelined, and the inputs that are no request.
#include <gtest/gtest.h>

#include "request_framing.h"

using namespace zept::sendapi;

namespace {

// step is the last answer of the reader, requests holds what was taken before it, and error stays
// 0 unless the reader ended in Step::error.
struct Framed {
  HttpRequestReader::Step step;
  std::vector<HttpRequest> requests;
  int error = 0;
  int continues = 0;
};

// Feeds `input` in pieces of `piece` bytes and takes every request.
Framed frame(const std::string& input, size_t piece = std::string::npos, RequestLimits limits = {}) {
  HttpRequestReader reader(limits);
  Framed out{HttpRequestReader::Step::more, {}, 0, 0};
  for (size_t at = 0; at < input.size(); at += piece) {
    // substr cuts the piece at the end of the input, so the last one may be shorter and npos takes
    // everything at once.
    reader.add(std::string_view(input).substr(at, piece));
    // One piece can complete several pipelined requests, so the reader is advanced until it wants
    // more bytes or fails. Each finished request is taken before the next advance.
    while (true) {
      out.step = reader.advance();
      if (out.step == HttpRequestReader::Step::request) {
        out.requests.push_back(reader.take());
        continue;
      }
      // An error ends the run at once and the remaining pieces are not fed. Requests taken before
      // it stay in the result.
      if (out.step == HttpRequestReader::Step::error) {
        out.error = reader.error_status();
        return out;
      }
      // This is asked again after each piece that leaves the reader wanting more. Fed byte by byte
      // that is many times, so a total of 1 shows that the reader says yes just once.
      if (reader.continue_due()) ++out.continues;
      break;
    }
    if (piece == std::string::npos) break;
  }
  return out;
}

TEST(HttpFraming, ARequestFramesAlikeWholeAndByteByByte) {
  const std::string input =
      "POST /sendmsg?cat=4 HTTP/1.1\r\nHost: unit\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: 11\r\nExpect: 100-continue\r\n\r\nuser=a&to=1";
  // One-byte pieces part each CR from its LF. With 7 bytes a piece the 11-byte body cannot arrive
  // together with the end of the headers, so a 100-continue is due in that run as well.
  for (size_t piece : {std::string::npos, size_t{1}, size_t{7}}) {
    Framed framed = frame(input, piece);
    ASSERT_EQ(framed.requests.size(), 1u) << piece;
    const HttpRequest& request = framed.requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/sendmsg?cat=4");
    EXPECT_EQ(request.body, "user=a&to=1");
    // The client wrote Content-Type, so the lookup must ignore case.
    EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(request.keep_alive);
    // Told to go on once, and only while the body had not come whole.
    EXPECT_EQ(framed.continues, piece == std::string::npos ? 0 : 1) << piece;
  }
}

TEST(HttpFraming, ChunkedBodiesPipeliningAndConnectionRules) {
  // The chunks of 5 and 3 bytes join to "user=bob"; the ;ext=1 extension and the X-T trailer leave
  // no trace in the body. Pieces of 3 bytes cut through the first size line.
  Framed chunked = frame(
      "POST /sendmsg HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nuser=\r\n3\r\nbob\r\n0\r\nX-T: 1\r\n\r\n", 3);
  ASSERT_EQ(chunked.requests.size(), 1u);
  EXPECT_EQ(chunked.requests[0].body, "user=bob");

  // Three requests in one piece, the first after an empty line and with bare LF line ends, both of
  // which are accepted. The reader goes on framing after a request that is not to be kept alive,
  // so closing the connection is left to its caller.
  Framed two = frame(
      "\r\nGET /a HTTP/1.1\nConnection: keep-alive, Close\n\nGET /b HTTP/1.0\r\n\r\nGET /c HTTP/1.1\r\n\r\n");
  ASSERT_EQ(two.requests.size(), 3u);
  EXPECT_EQ(two.requests[0].target, "/a");
  // close counts in any case and at any place in the list, even beside keep-alive.
  EXPECT_FALSE(two.requests[0].keep_alive);
  EXPECT_EQ(two.requests[1].minor_version, 0);
  // Without a Connection header the version decides: 1.0 closes, 1.1 stays open.
  EXPECT_FALSE(two.requests[1].keep_alive);
  EXPECT_TRUE(two.requests[2].keep_alive);
  EXPECT_EQ(two.requests[2].body, "");
}

TEST(HttpFraming, InputThatIsNoRequestGetsItsStatus) {
  RequestLimits small;
  small.request_line = 64;
  small.header_bytes = 64;
  // One byte over this limit is refused by the announced size alone, before any body arrives:
  // Content-Length 33, and chunk size 21, which is hex for 33.
  small.body = 32;
  struct Case {
    std::string input;
    int status;
  };
  // Two different lengths, or a length beside chunked, are refused because the end of the body,
  // and so the start of the next request, would depend on which one is believed. The 22-digit
  // length is beyond 64 bits and must still end as 413, not wrap round to a small number.
  const Case cases[] = {
      {"GET /sendmsg\r\n\r\n", 400},
      {"GET  /sendmsg HTTP/1.1\r\n\r\n", 400},
      {"GET sendmsg HTTP/1.1\r\n\r\n", 400},
      {"GET /send msg HTTP/1.1\r\n\r\n", 400},
      {"GET /a\x01 HTTP/1.1\r\n\r\n", 400},
      {"G(T /a HTTP/1.1\r\n\r\n", 400},
      {"GET /a HTTP/2.0\r\n\r\n", 505},
      {"GET /a SMTP/1.1\r\n\r\n", 400},
      {std::string("GET /a HTTP/1.1\r\nX: a") + '\0' + "b\r\n\r\n", 400},
      {"GET /a HTTP/1.1\r\nX: a\r\n folded\r\n\r\n", 400},
      {"GET /a HTTP/1.1\r\nNo colon\r\n\r\n", 400},
      {"GET /a HTTP/1.1\r\nBad name: x\r\n\r\n", 400},
      {"POST /a HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
      {"POST /a HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
      {"POST /a HTTP/1.1\r\nContent-Length: 1000000000000000000000\r\n\r\n", 413},
      {"POST /a HTTP/1.1\r\nContent-Length: 33\r\n\r\n", 413},
      {"POST /a HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"POST /a HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
      {"POST /a HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n21\r\n", 413},
      {"POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n", 400},
      {"POST /a HTTP/1.1\r\nExpect: magic\r\nContent-Length: 1\r\n\r\n", 417},
      // Too long before any line end: refused without waiting for one.
      {"GET /" + std::string(100, 'a'), 414},
      {"GET /a HTTP/1.1\r\nX: " + std::string(100, 'a'), 431},
  };
  for (const Case& c : cases) {
    Framed framed = frame(c.input, std::string::npos, small);
    EXPECT_EQ(framed.step, HttpRequestReader::Step::error) << c.input;
    EXPECT_EQ(framed.error, c.status) << c.input;
  }
}

TEST(HttpFraming, AnUnfinishedRequestWaitsAndARestingOneIsAtRest) {
  HttpRequestReader reader;
  EXPECT_TRUE(reader.at_rest());
  // An empty line before a request does not start one, so the reader still counts as resting.
  reader.add("\r\n");
  EXPECT_EQ(reader.advance(), HttpRequestReader::Step::more);
  EXPECT_TRUE(reader.at_rest());
  // Two of the four announced body bytes are missing, so the reader waits and is no longer at
  // rest.
  reader.add("POST /a HTTP/1.1\r\nContent-Length: 4\r\n\r\nab");
  EXPECT_EQ(reader.advance(), HttpRequestReader::Step::more);
  EXPECT_FALSE(reader.at_rest());
  reader.add("cd");
  EXPECT_EQ(reader.advance(), HttpRequestReader::Step::request);
  EXPECT_EQ(reader.take().body, "abcd");
  EXPECT_TRUE(reader.at_rest());
}

TEST(LineFraming, OneLineEndedOrCutByTheEnd) {
  RequestLimits limits;
  // "/sendmsg?a=1" has 12 characters and fits; the 17 further down are one too many.
  limits.request_line = 16;
  LineRequestReader reader(limits);
  reader.add("/sendmsg?a=1\r\n/next");
  EXPECT_EQ(reader.advance(false), LineRequestReader::Step::line);
  EXPECT_EQ(reader.take(), "/sendmsg?a=1");
  // The argument says whether the client has ended its input. While more may come, "/next" without
  // a line end has to wait; with true the same bytes count as a line.
  EXPECT_EQ(reader.advance(false), LineRequestReader::Step::more);
  EXPECT_EQ(reader.advance(true), LineRequestReader::Step::line);
  EXPECT_EQ(reader.take(), "/next");
  // After the end with nothing left there is no further line, not an empty one.
  EXPECT_EQ(reader.advance(true), LineRequestReader::Step::more);

  LineRequestReader long_line(limits);
  long_line.add(std::string(17, 'x'));
  // Refused without a line end in sight, so a client cannot make the reader collect bytes without
  // bound.
  EXPECT_EQ(long_line.advance(false), LineRequestReader::Step::too_long);
}

}  // namespace
