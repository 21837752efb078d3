// pushpost's texts: the URL, the request and the TCP frame, the judging of
// answers, the settings notices and copies of bodies for the logs.
#include <gtest/gtest.h>

#include "client.h"
#include "protocol.h"
#include "wire/push_body.h"
#include "wire/push_notice.h"
#include "wire/push_setting.h"

using namespace zept;
using namespace zept::pushpost;

TEST(PushpostProtocol, StatusLinesAreJudged) {
  struct Case {
    std::string line;
    HttpVerdict verdict;
    std::string reason;
  };
  // The protocol name matches in either case, and the text after the code may be missing. A
  // failure gives code and text as its reason, without the trailing "\r". "2OO" is written with
  // letters, so it is HTTP but not a valid code. Lines that do not start as HTTP get a verdict of
  // their own and no reason.
  for (const Case& c : std::vector<Case>{
           {"HTTP/1.1 200 OK", HttpVerdict::success, ""},
           {"http/1.0 200", HttpVerdict::success, ""},
           {"HTTP/1.1 500 Internal Server Error", HttpVerdict::failed, "500 Internal Server Error"},
           {"HTTP/1.1 404 Not Found\r", HttpVerdict::failed, "404 Not Found"},
           {"HTTP/1.1 2OO OK", HttpVerdict::failed, "Invalid Response"},
           {"HTTP/1.1", HttpVerdict::failed, "Invalid Response"},
           {"SMTP ready", HttpVerdict::not_http, ""},
           {"", HttpVerdict::not_http, ""},
       }) {
    HttpJudgement j = judge_status_line(c.line);
    EXPECT_EQ(j.verdict, c.verdict) << c.line;
    EXPECT_EQ(j.reason, c.reason) << c.line;
  }
}

// Only the start of the answer counts, so what follows "OK" does not matter, but a space before it
// makes the answer a failure.
TEST(PushpostProtocol, TcpAnswersBeginningOkOrConnectedAreSuccess) {
  EXPECT_TRUE(tcp_answer_accepted("Connected"));
  EXPECT_TRUE(tcp_answer_accepted("OK\r\n"));
  EXPECT_FALSE(tcp_answer_accepted("ERR"));
  EXPECT_FALSE(tcp_answer_accepted(" OK"));
}

TEST(PushpostProtocol, UrlsAreTakenApart) {
  // An empty page still has to give the path "/", since the request line needs one.
  Url empty = parse_url(post_url("gw.example", "8080", ""));
  EXPECT_EQ(empty.scheme, "http");
  EXPECT_EQ(empty.host, "gw.example");
  EXPECT_EQ(empty.port, "8080");
  EXPECT_EQ(empty.path, "/");
  // The page comes without its leading slash, which is added here. The query stays part of the
  // path.
  Url page = parse_url(post_url("10.0.0.1", "80", "in/sms.cgi?x=1"));
  EXPECT_EQ(page.path, "/in/sms.cgi?x=1");
  // Without a scheme the parser fills in upper-case "HTTP", while post_url writes it in lower
  // case; code that compares schemes has to allow for both.
  EXPECT_EQ(parse_url("host").scheme, "HTTP");
}

TEST(PushpostProtocol, TheRequestAnnouncesTheBodyAndItsLineBreak) {
  // The line break sent after the body is counted too: 1000 characters and "\r\n" make the
  // announced 1002. The TCP frame below counts the same way.
  std::string body(1000, 'a');
  std::string request = http_request(parse_url(post_url("h", "81", "")), body);
  EXPECT_TRUE(request.starts_with("POST / HTTP/1.1\r\nHOST: h:81\r\nUser-Agent: Telvora Zept/1.41\r\n")) << request;
  EXPECT_NE(request.find("\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 1002\r\n\r\n"),
            std::string::npos);
  EXPECT_TRUE(request.ends_with("\r\n\r\n" + body + "\r\n"));
  std::string frame = tcp_frame(true, body);
  EXPECT_EQ(frame, "From: Telvora Zept/1.41\r\nAuthentication: ON\r\nData-Length: 1002\r\n\r\n" + body + "\r\n");
  EXPECT_NE(tcp_frame(false, "").find("Authentication: OFF\r\n"), std::string::npos);
}

TEST(PushpostProtocol, OnlyTheXmlPartIsFormEncoded) {
  // What stands before "XMLDATA=" is left as it is, so the space in "a b" survives there but
  // becomes %20 inside the XML. A body without that marker is encoded as a whole.
  std::string body = "username=a b&password=c&XMLDATA=<?xml?>\r\n<M>a b%&<</M>";
  EXPECT_EQ(form_encode_body(body),
            "username=a b&password=c&XMLDATA=%3C%3Fxml%3F%3E%0D%0A%3CM%3Ea%20b%25%26%3C%3C%2FM%3E");
  EXPECT_EQ(form_encode_body("no xml here"), "no%20xml%20here");
}

TEST(PushpostProtocol, TheAnswerHeaderIsCollectedFromPiecesAndBounded) {
  HeaderReader reader;
  std::string answer = "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nbody";
  size_t used = 0;
  // Feeding single characters splits the blank line that ends the header across calls, so the
  // reader has to remember what it saw before.
  for (char c : answer) {
    if (reader.done()) break;
    used += reader.feed(std::string_view(&c, 1));
  }
  EXPECT_TRUE(reader.done());
  EXPECT_EQ(reader.first_line(), "HTTP/1.1 200 OK");
  // feed() returns how much it took. The reader stops right after the blank line, so the four
  // characters of "body" are left for whoever reads the body.
  EXPECT_EQ(used, answer.size() - 4);

  // A peer that sends no line end must not make the reader grow without limit: of 1 MiB it keeps
  // 1000 characters and then counts as done.
  HeaderReader bounded(1000);
  bounded.feed(std::string(1 << 20, 'x'));
  EXPECT_TRUE(bounded.done());
  EXPECT_EQ(bounded.first_line().size(), 1000u);

  // When the connection ends inside the header, end() turns what has arrived so far into the first
  // line, so the status can still be judged.
  HeaderReader cut;
  cut.feed("HTTP/1.1 200 OK");
  cut.end();
  EXPECT_EQ(cut.first_line(), "HTTP/1.1 200 OK");
}

TEST(PushpostNotices, SettingsAndTimerTravelAsTheirDatagrams) {
  std::string datagram = encode_push_setting("default_page", "in/sms page");
  // The terminating NUL is part of the datagram. It is appended as a character because a literal
  // would lose it on conversion to std::string.
  EXPECT_EQ(datagram, std::string("set-sms 1 default_page in/sms page^|^") + '\0');
  std::optional<PushSetting> setting = decode_push_setting(datagram);
  ASSERT_TRUE(setting);
  EXPECT_EQ(setting->modem, 1);
  EXPECT_EQ(setting->key, "default_page");
  // The key ends at the first space and the value at the delimiter, so spaces within the value
  // survive the round trip.
  EXPECT_EQ(setting->value, "in/sms page");
  // An empty result means that the setting cannot be sent: the delimiter inside a value would end
  // it early, a space would split the key, and 600 characters are too long.
  EXPECT_EQ(encode_push_setting("password", "a^|^b"), "");
  EXPECT_EQ(encode_push_setting("two words", "x"), "");
  EXPECT_EQ(encode_push_setting("password", std::string(600, 'p')), "");
  // A datagram without its closing delimiter is refused, and a timer without digits is refused
  // instead of being read as 0. An explicit 0 is a valid timer.
  EXPECT_FALSE(decode_push_setting("set-sms 1 hostname h"));
  EXPECT_FALSE(decode_push_setting("set-sms-timer  30^|^"));

  EXPECT_EQ(decode_push_timer(encode_push_timer("45")), 45);
  EXPECT_EQ(decode_push_timer("set-sms-timer 0^|^"), 0);
  EXPECT_FALSE(decode_push_timer("set-sms 1 status enable^|^"));

  std::optional<PostRequest> post = decode_post_request(encode_post_request("/var/run/inbox_sms_post_1"));
  ASSERT_TRUE(post);
  // encode_post_request takes only the path and fills in mode 3 itself.
  EXPECT_EQ(post->mode, 3);
  EXPECT_EQ(post->payload, "/var/run/inbox_sms_post_1");
  EXPECT_FALSE(decode_post_request("post-sms-modem 3 /tmp/x"));

  EXPECT_EQ(decode_push_answer("req_sms_data 60"), PushAnswer::request_data);
  EXPECT_EQ(decode_push_answer(encode_push_answer(PushAnswer::delivered)), PushAnswer::delivered);
  EXPECT_EQ(decode_push_answer(encode_push_answer(PushAnswer::failed)), PushAnswer::failed);
  EXPECT_FALSE(decode_push_answer("np_delivery_successful"));
}

TEST(PushpostLogs, CopiesOfBodiesCarryNoPassword) {
  ClientSettings settings;
  settings.password = "s3cret";
  settings.authentication = true;
  struct Case {
    std::string body, expected;
  };
  // The value of "password=" is masked even if it differs from the configured one, with one star
  // for each character. In the line form the second line is masked. The configured password is
  // also replaced where it turns up inside a message text.
  for (const Case& c : std::vector<Case>{
           {"username=u&password=s3cret&XMLDATA=<?xml", "username=u&password=******&XMLDATA=<?xml"},
           {"username=u&password=other&XMLDATA=<?xml", "username=u&password=*****&XMLDATA=<?xml"},
           {"u\r\nother\r\n1\r\n", "u\r\n*****\r\n1\r\n"},
           {"XMLDATA=<?xml <Message>my s3cret</Message>", "XMLDATA=<?xml <Message>my ******</Message>"},
       })
    EXPECT_EQ(masked_body(c.body, settings), c.expected);
}

TEST(PushpostRecords, RecordModesBuildTheirOwnBodies) {
  ClientSettings settings;
  settings.send_enc = true;
  // In mode 1 the text is the last field, and the "\r\nOK" after it is cut off. The XML built from
  // it has no encoding flag, although send_enc is on.
  std::optional<PushRecord> one = parse_push_record("1^|^+49^|^24/01/02^|^10:00:00^|^a<b\r\nOK", 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->text, "a<b");
  std::string xml = record_body({*one}, 1, settings);
  EXPECT_NE(xml.find("<SenderNumber>+49</SenderNumber>\r\n<Message>a&lt;b</Message>\r\n<Date>"), std::string::npos)
      << xml;
  // In mode 2 another field follows the text, and the body does name the encoding. Protocol 0
  // selects the line form instead of XML.
  std::optional<PushRecord> two = parse_push_record("1^|^+49^|^24/01/02^|^10:00:00^|^hi^|^1", 2);
  ASSERT_TRUE(two);
  settings.protocol = 0;
  EXPECT_EQ(record_body({*two}, 2, settings), "\r\n1\r\n+49\r\n24/01/02\r\n10:00:00\r\nExtended ASCII\r\nhi\r\n");
  // Without a text field the record is refused.
  EXPECT_FALSE(parse_push_record("1^|^+49^|^24/01/02^|^10:00:00", 2));
}
