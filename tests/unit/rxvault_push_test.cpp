// rxvault's side of push delivery: the post bodies, the hand-over to
// pushpost and what its answers do to the queue.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "push_delivery.h"
#include "rxvault_test_root.h"
#include "wire/push_handover.h"
#include "wire/push_notice.h"

using namespace zept;
using namespace zept::rxvault;
using namespace zept::rxvault::test_root;

namespace {

NonPollingSettings http_settings(int max_msgs = 50) {
  NonPollingSettings s;
  s.enabled = true;
  s.hostname = "127.0.0.1";
  s.max_msgs = max_msgs;
  s.send_msgindex = true;
  return s;
}

int count_of(const std::string& body, const std::string& what) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping hits would count separately.
  // The tags counted here cannot overlap.
  for (size_t at = body.find(what); at != std::string::npos; at = body.find(what, at + 1)) ++n;
  return n;
}

// Runs NonPollingDelivery against a real queue and real hand-over files below the test root. Only
// pushpost is replaced: the send callback records each datagram in sent, and answer() plays its
// reply.
class PushDeliveryTest : public RxvaultRootTest {
 protected:
  void SetUp() override {
    RxvaultRootTest::SetUp();
    ASSERT_EQ(queue.open(), SQLITE_OK);
    // The settings are read through a callback, so a test can change them between two deliveries
    // without building a new object.
    delivery.read_settings = [this] { return settings; };
    // An empty own number keeps the modem field a plain "1" in the expected bodies.
    delivery.own_number = [](int) { return std::string(); };
  }

  // Sender and text both end in the running number, so a test can tell from a body which entries
  // were posted.
  void queue_messages(int count, const std::string& text = "hello") {
    for (int i = 1; i <= count; ++i)
      ASSERT_TRUE(queue.insert(message("+4917" + std::to_string(i), "24/01/02", "10:00:00",
                                       text + " " + std::to_string(i))));
  }

  // What pushpost sees of the hand-over now.
  std::string body() { return read_handover_file(kPushBodyFile, 1 << 20).value_or(""); }

  void answer(PushAnswer a) { delivery.handle_pushpost_message(encode_push_answer(a, 60), -1); }

  UndeliveredQueue queue;
  NonPollingSettings settings = http_settings();
  std::vector<std::string> sent;
  bool send_works = true;
  // Declared last because it refers to queue and its callback uses sent and send_works; members
  // are destroyed in reverse order, so it goes before them.
  NonPollingDelivery delivery{queue, [this](std::string_view bytes) {
                                sent.emplace_back(bytes);
                                return send_works;
                              }};
};

TEST_F(PushDeliveryTest, PostsOfAtMostMaxMessagesFollowEachSuccess) {
  queue_messages(120);
  delivery.deliver_unread();
  std::vector<int> posts;
  // Each success deletes the posted entries and starts the next post within the same call: 120
  // messages go out as 50, 50 and 20. The limit of five rounds ends the loop if waiting() should
  // stay true.
  for (int round = 0; round < 5 && delivery.waiting(); ++round) {
    posts.push_back(count_of(body(), "<MessageNotification>"));
    answer(PushAnswer::delivered);
  }
  EXPECT_EQ(posts, (std::vector<int>{50, 50, 20}));
  EXPECT_EQ(queue.count(), 0);
  EXPECT_FALSE(delivery.waiting());
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], encode_post_request(kPushBodyFile));
  // Spells the datagram out, since the comparison above uses the encoder on one side and would not
  // notice a changed format. The closing NUL is part of it.
  EXPECT_EQ(sent[0], std::string("post-sms-modem 3 /var/run/inbox_sms_post_1]|[") + '\0');
}

TEST_F(PushDeliveryTest, BodyFormsFollowTheSettings) {
  // The last argument selects the encoding label: "1" comes out as Extended ASCII, "2" as Unicode.
  ASSERT_TRUE(queue.insert(message("+491", "24/01/02", "10:00:00", "a<b & 5% \"q\"", 0, "1")));
  ASSERT_TRUE(queue.insert(message("+492", "24/01/02", "10:00:01", "0041", 0, "2")));
  struct Case {
    const char* name;
    int protocol;
    bool msgindex, enc, auth;
    std::vector<std::string> present, absent;
  };
  // The XML form escapes '<', '&' and '%' in messages and writes the space in the label as %20,
  // but it leaves quotes alone. The line form carries all of these unchanged. The credentials keep
  // their space in both forms, and Msg_Count appears only together with the index.
  std::vector<Case> cases = {
      {"xml with index", 1, true, true, false,
       {"XMLDATA=<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Response>\r\n<Msg_Count>2</Msg_Count>\r\n",
        "<Message_Index>1</Message_Index>\r\n<ModemNumber>1</ModemNumber>\r\n<SenderNumber>+491</SenderNumber>",
        "<EncodingFlag>Extended%20ASCII</EncodingFlag>", "<EncodingFlag>Unicode</EncodingFlag>",
        "<Message>a&lt;b &amp; 5&#37; \"q\"</Message>\r\n</MessageNotification>\r\n", "</Response>"},
       {"username="}},
      {"xml without index", 1, false, false, false, {"<Message>0041</Message>"},
       {"Message_Index", "Msg_Count", "EncodingFlag"}},
      {"xml with credentials", 1, false, false, true, {"username=u1&password=p w&XMLDATA=<?xml"}, {}},
      {"line form", 0, true, true, false,
       {"\r\nMsg_Count: 2\r\nMsg_Index_1\r\n1\r\n+491\r\n24/01/02\r\n10:00:00\r\nExtended ASCII\r\na<b & 5% \"q\"\r\n",
        "Unicode\r\n0041\r\n"},
       {"XMLDATA", "%20"}},
      {"line form without index", 0, false, false, true, {"u1\r\np w\r\n1\r\n+491\r\n"}, {"Msg_"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.protocol = c.protocol;
    settings.send_msgindex = c.msgindex;
    settings.send_enc = c.enc;
    settings.authentication = c.auth;
    settings.username = "u1";
    settings.password = "p w";
    // No answer arrives between the rows, so the delivery would still be waiting and post nothing.
    // reset() ends that wait, and the two entries are still in the queue for the next form.
    delivery.reset();
    delivery.deliver_unread();
    std::string b = body();
    for (const std::string& text : c.present) EXPECT_NE(b.find(text), std::string::npos) << text << "\n" << b;
    for (const std::string& text : c.absent) EXPECT_EQ(b.find(text), std::string::npos) << text;
    // Without credentials the line form starts with an empty line.
    if (c.protocol == 0 && !c.auth) {
      EXPECT_TRUE(b.starts_with("\r\n"));
    }
  }
}

TEST_F(PushDeliveryTest, AFullBodyPostsTheEntriesBeforeTheOverflowAndDeletesOnlyTheirKeys) {
  // With 0 the number of messages is not capped, so only the size of the body ends a post.
  settings.max_msgs = 0;
  // Each entry takes about 1410 characters of the 56000: the 40th does not fit.
  queue_messages(45, std::string(1190, 'x'));
  delivery.deliver_unread();
  std::string first = body();
  // 39 entries take about 54990 characters; the 40th would bring them to about 56400. The count
  // written at the top of the body must be that of the entries that fitted, not of those in the
  // queue.
  EXPECT_EQ(count_of(first, "<MessageNotification>"), 39);
  EXPECT_NE(first.find("<Msg_Count>39</Msg_Count>"), std::string::npos);
  EXPECT_NE(first.find(" 39</Message>"), std::string::npos);
  EXPECT_EQ(first.find(" 40</Message>"), std::string::npos);
  EXPECT_LE(first.size(), kBodyBufferSize);
  // The range ends at the last posted key. If it went up to 45, six messages would be deleted
  // without having been sent.
  EXPECT_EQ(read_handover_file(kPushDeleteFile, 256).value_or(""),
            "delete from undelivered where msg_key between 1 and 39");
  EXPECT_TRUE(delivery.more_deliveries());

  // The success removes keys 1 to 39 and posts the remaining six at once.
  answer(PushAnswer::delivered);
  EXPECT_EQ(queue.count(), 6);
  std::string second = body();
  // The index starts again at 1 for each post, while the sender ending in 40 shows that the entry
  // which did not fit now comes first.
  EXPECT_EQ(count_of(second, "<MessageNotification>"), 6);
  EXPECT_NE(second.find("<Message_Index>1</Message_Index>\r\n<ModemNumber>1</ModemNumber>\r\n<SenderNumber>+491740<"),
            std::string::npos);
}

TEST_F(PushDeliveryTest, AFailureKeepsTheQueueAndTheNextRequestSendsTheSameEntries) {
  queue_messages(3);
  delivery.deliver_unread();
  std::string first = body();
  // A failure ends the wait but deletes nothing. The queue is unchanged, so the request for data
  // that follows builds the same body again, byte for byte.
  answer(PushAnswer::failed);
  EXPECT_FALSE(delivery.waiting());
  EXPECT_EQ(queue.count(), 3);
  answer(PushAnswer::request_data);
  EXPECT_TRUE(delivery.waiting());
  EXPECT_EQ(body(), first);
  answer(PushAnswer::delivered);
  EXPECT_EQ(queue.count(), 0);
}

TEST_F(PushDeliveryTest, TriggersWhileWaitingStartTheNextPostAfterTheSuccess) {
  settings.max_msgs = 0;
  queue_messages(1);
  delivery.deliver_unread();
  queue_messages(2, "later");
  // The trigger is only remembered: a second post now would overwrite the hand-over files that
  // pushpost is still working on.
  delivery.deliver_unread();  // a new message while pushpost posts
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(delivery.more_deliveries());
  // Removes the first message and posts the two that came in meanwhile, without a further trigger.
  answer(PushAnswer::delivered);
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(count_of(body(), "<MessageNotification>"), 2);
  // A success that no hand-over waits for deletes nothing.
  answer(PushAnswer::delivered);
  answer(PushAnswer::delivered);
  EXPECT_EQ(queue.count(), 0);
  queue_messages(1, "next");
  // After a reset no hand-over is pending, so a late success must not delete the new entry.
  delivery.reset();
  answer(PushAnswer::delivered);
  EXPECT_EQ(queue.count(), 1);
}

TEST_F(PushDeliveryTest, HandOverFilesAreTheOwnersOnlyAndAFailedSendKeepsNothingWaiting) {
  queue_messages(1);
  // The files are written before the datagram is sent, so they exist although the send fails.
  // Since nobody will answer, the delivery must not go on waiting, and the message stays queued.
  send_works = false;
  delivery.deliver_unread();
  EXPECT_FALSE(delivery.waiting());
  for (const char* path : {kPushBodyFile, kPushDeleteFile}) {
    struct stat info {};
    ASSERT_EQ(stat(host(path).c_str(), &info), 0) << path;
    // Bodies can contain the user name and password, so group and others get no access.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
  }
  std::string raw = zept::test::read_file(host(kPushBodyFile));
  ASSERT_FALSE(raw.empty());
  // The file itself ends in a NUL, which is why it is read raw here.
  EXPECT_EQ(raw.back(), '\0');
  EXPECT_EQ(queue.count(), 1);
}

TEST_F(PushDeliveryTest, AStaleHandOverIsGivenUpAtTheNextTrigger) {
  queue_messages(1);
  delivery.deliver_unread();
  delivery.deliver_unread();
  EXPECT_EQ(sent.size(), 1u);  // still being posted
  // Ageing the files by 400 seconds makes the hand-over count as abandoned, so the next trigger
  // posts again instead of waiting for an answer that may not come. Both files are aged, so the
  // test does not depend on which one is looked at.
  utimbuf old{time(nullptr) - 400, time(nullptr) - 400};
  for (const char* path : {kPushBodyFile, kPushDeleteFile}) utime(host(path).c_str(), &old);
  delivery.deliver_unread();
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_TRUE(delivery.waiting());
}

TEST_F(PushDeliveryTest, ARestartWaitsForAHandOverStillBeingPostedAndTakesItsAnswer) {
  queue_messages(2);
  delivery.deliver_unread();
  // Stands for the process after a restart: it shares the queue and the files with the first
  // object but knows nothing of the wait.
  NonPollingDelivery restarted(queue, [this](std::string_view bytes) {
    sent.emplace_back(bytes);
    return true;
  });
  restarted.read_settings = [this] { return settings; };
  // resume() finds the recent hand-over files and takes up the wait. The answer to the old post
  // then deletes its two entries; otherwise they would be sent twice.
  restarted.resume();
  EXPECT_TRUE(restarted.waiting());
  restarted.handle_pushpost_message(encode_push_answer(PushAnswer::delivered), -1);
  EXPECT_EQ(queue.count(), 0);
}

TEST_F(PushDeliveryTest, OnlyTheKeyRangeOfTheDeleteFileIsEverRun) {
  queue_messages(3);
  delivery.deliver_unread();
  // Replaces the key range with other SQL. The success still ends the wait, but text that is not a
  // delivered range deletes nothing.
  ASSERT_TRUE(write_handover_file(kPushDeleteFile, "delete from undelivered; drop table undelivered"));
  answer(PushAnswer::delivered);
  EXPECT_EQ(queue.count(), 3);
  EXPECT_FALSE(delivery.waiting());
}

TEST(DeliveredRange, DecodesOnlyItsOwnForm) {
  EXPECT_EQ(decode_delivered_range(encode_delivered_range({7, 12})), (KeyRange{7, 12}));
  // Refused are text after the range, a range that runs backwards, a missing number, a number too
  // large for 64 bits, and other statements. One wrong character has to be enough, since the
  // result decides which messages are deleted.
  for (const char* text : {"delete from undelivered where msg_key between 1 and 2 or 1=1",
                           "delete from undelivered where msg_key between 5 and 2",
                           "delete from undelivered where msg_key between  and 2",
                           "delete from undelivered where msg_key between 1 and 99999999999999999999",
                           "DELETE FROM undelivered", ""})
    EXPECT_FALSE(decode_delivered_range(text)) << text;
}

TEST(ModemField, CarriesTheOwnNumberWhenItIsLongerThanThreeCharacters) {
  // "123" has exactly three characters and is therefore left out, which marks the limit; the
  // longer number is appended after a colon.
  auto numbers = [](int modem) { return modem == 1 ? std::string("+4915550001") : std::string("123"); };
  EXPECT_EQ(modem_field("1", numbers), "1:+4915550001");
  EXPECT_EQ(modem_field("2", numbers), "2");
  EXPECT_EQ(modem_field("9", numbers), "9");
}

}  // namespace
