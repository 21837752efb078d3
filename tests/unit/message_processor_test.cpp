// The message processor: received messages and interface trigger requests
// through the trigger tables to broadcast jobs, parked broadcasts, refusal
// counters, trigger statistics and the clock.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <filesystem>

#include "address_book.h"
#include "big_endian.h"
#include "broadcast_jobs.h"
#include "interface_triggers.h"
#include "wire/job_file.h"
#include "job_queue.h"
#include "wire/job_reference.h"
#include "message_processor.h"
#include "msgcore_test_root.h"
#include "received_message.h"
#include "wire/received_message.h"
#include "trigger_records.h"

using namespace zept;
using namespace zept::msgcore;
using namespace msgcore_test;
namespace fs = std::filesystem;
namespace tr = zept::msgcore::trigger_records;

namespace {

// Replaces the whole table, so records written by SetUp are gone afterwards. An empty list leaves
// a table without triggers.
void write_table(std::string_view table, const std::vector<std::vector<std::string>>& records) {
  test::write_file(host(std::string(table)), tr::frame_field_records(records));
}

// Builds a datagram as it comes from a modem. The text stands after date and time in the record,
// though it comes before them in the parameters. No modem byte follows "SMSG", which is read as
// modem 0.
std::string smsg(const std::string& sender, const std::string& text, char encoding = '0',
                 const std::string& date = "26/12/21", const std::string& time = "10:11:12") {
  return "SMSG^|^" + sender + "^|^" + date + "^|^" + time + "^|^" + text + "^|^" + encoding + "^|^";
}

// Reads one four-byte counter, high byte first. A file too short for it gives 0xFFFFFFFF, so that
// a missing counter is not taken for one that is still 0.
uint32_t counter_at(const std::string& unit_path, size_t offset) {
  std::string bytes = test::read_file(host(unit_path));
  if (bytes.size() < offset + 4) return 0xFFFFFFFF;
  return get_be32(reinterpret_cast<const unsigned char*>(bytes.data()) + offset);
}

// A job file that cannot be decoded gives an empty list, which fails a comparison with expected
// recipients instead of stopping the test.
std::vector<std::string> job_recipients(const std::string& job_path) {
  std::optional<JobFile> job = decode_job_file(test::read_file(host(job_path)));
  return job ? job->recipients : std::vector<std::string>{};
}

class MessageProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_root();
    for (const char* dir : {"/var/config", "/var/run", "/var/tmp", "/var/Jobs", "/bin"}) {
      // The directories are emptied before each test, so that tables, job files and recorded clock
      // calls of an earlier one cannot be counted again.
      fs::remove_all(host(dir));
      fs::create_directories(host(dir));
    }
    // Six counters of four bytes; the tests read the fifth at offset 16 and the sixth at offset
    // 20. The trigger statistics below hold two: broadcast triggers at offset 0 and action
    // triggers at offset 4.
    test::write_file(host("/var/config/sms_stats_file"), std::string(24, '\0'));
    test::write_file(host("/var/run/trig_stat"), std::string(8, '\0'));
    // The clock command records its arguments.
    test::write_file(host("/bin/date"), "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/../var/run/date_calls\"\n");
    fs::permissions(host("/bin/date"), fs::perms::owner_all);
    // The address book is shared by the whole process, so contacts and groups of the previous test
    // have to go before the groups are made below.
    address_book().discard_all();
    // Built from the bottom up: the queue is given the builder, and the processor is given both.
    broadcasts_ = make_broadcast_builder(address_book());
    test_queue_ = std::make_unique<TestQueue>(QueueServices{outlets_, expander_, *broadcasts_, status_});
    ASSERT_TRUE(test_queue_->ok());
    queue_ = test_queue_->get();
    processor_ = make_message_processor(ProcessorServices{*queue_, *broadcasts_, status_});

    // Broadcast MEET to "team" and "night", anyone may use it; SECRET only
    // for +4917; action triggers need no authorisation except DELGROUP.
    write_table(tr::kBroadcastTable,
                {{"enc=0", "3", "MEET", "Meeting at 5", "team]|[night]|[", "NO", ""},
                 {"enc=0", "1", "SECRET", "Quiet", "team]|[", "YES", "Boss]|[+49 17]|["},
                 {"enc=0", "2", "EMPTY", "Nobody", "nogroup]|[", "NO", ""},
                 {"enc=2", "2", "00480049", "0048006900210021", "team]|[", "NO", ""}});
    write_table(tr::kActionTable, {{"enc=0", "ADDENTRY", "ADDENTRY", "NO"},
                                   {"enc=0", "DELGROUP", "DELGROUP", "YES"}});
    // Bob is in both groups on purpose: a broadcast to "team" and "night" has to reach him once.
    make_group("team", {{"Ann", "222"}, {"Bob", "333"}});
    make_group("night", {{"Bob", "333"}, {"Cid", "444"}});
  }
  void TearDown() override {
    // The processor goes first because it was given the queue, which is destroyed next. After that
    // `queue_` points at nothing usable.
    processor_.reset();
    test_queue_.reset();
  }

  // Looks a contact up by name and number before adding it, so that a person in two groups is one
  // contact with two memberships and not two contacts. An ASSERT here leaves only this helper, not
  // the calling test.
  void make_group(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) {
    AddressBook& book = address_book();
    ContactGroup* group = book.groups().group_create(name, {}, book.status());
    ASSERT_NE(group, nullptr);
    for (const auto& [who, number] : members) {
      Contact* contact = book.find(who, number);
      if (!contact) contact = book.ab_insert(who, number, "");
      ASSERT_NE(contact, nullptr);
      book.groups().group_append_member(group, contact);
    }
  }

  // The job file of a broadcast built at once, if any.
  std::optional<std::string> received(const std::string& datagram) {
    // An empty result means only that no job was built on the spot: the text was no trigger, was
    // refused, asked for an action, or its broadcast was parked in the queue.
    std::optional<BroadcastJob> job = processor_->process_from_mlink(classify_transceiver_report(datagram), datagram);
    if (!job) return std::nullopt;
    return job->job_path;
  }
  // Skips the datagram and hands the processor a finished record, so that a test can see the
  // result code, which received() does not give back.
  ProcessorResult record(const std::string& sender, const std::string& text, char encoding = '0') {
    ProcessorRecord r;
    r.from_modem = true;
    r.encoding = encoding;
    r.sender = sender;
    r.text = text;
    return processor_->process_received(r);
  }
  // "send-sms api2|api3 <path>" for a request with this text.
  void interface_request(int kind, uint32_t id, const std::string& text, char encoding = '0') {
    // The name ends in the request's id, the modem and the priority, as in "-12-0-2". The id is
    // what the status and the name of the resulting job carry later.
    std::string path = "/var/tmp/req" + std::to_string(id) + "-" + std::to_string(id) + "-0-2";
    // Holds the user, the encoding, the text's length and the text. The three recipient lists are
    // empty because the trigger's groups supply the recipients.
    test::write_file(host(path), "web)|(" + std::string(1, encoding) + ")|(" + std::to_string(text.size()) +
                                     ")|(" + text + ")|(NUMBER:0:)|(NAME:0:)|(GROUP:0:)|(");
    api_process_trigs("send-sms api" + std::to_string(kind) + " " + path,
                      InterfaceTriggerServices{*processor_, *queue_, status_});
    EXPECT_FALSE(fs::exists(host(path))) << "the request file is removed";
  }
  // Keeps the order in which the codes were recorded; an empty list means that the request has no
  // status yet.
  std::vector<int> statuses_of(uint32_t id) const {
    std::vector<int> codes;
    for (const auto& entry : status_.statuses)
      if (entry.id == id) codes.push_back(entry.code);
    return codes;
  }

  // Members are destroyed in reverse order, so the outlets, the expander, the status records and
  // the builder outlive the queue and the processor that use them. Keep them declared first.
  RecordingOutlets outlets_;
  FakeExpander expander_;
  RecordingStatus status_;
  std::unique_ptr<BroadcastBuilder> broadcasts_;
  std::unique_ptr<TestQueue> test_queue_;
  JobQueue* queue_ = nullptr;
  std::unique_ptr<MessageProcessor> processor_;
};

TEST(ReceivedMessage, DatagramPieces) {
  // A byte after "SMSG" gives the modem, as \x03 gives 3; without it the modem is 0. Sender, date
  // and time are taken from the front and the encoding class from the end, so a delimiter in
  // between stays in the text: "x^|^y" is one text. With `ok` false the other fields are not
  // compared.
  struct Case {
    std::string datagram;
    bool ok;
    int modem;
    std::string sender, date, time, text, enc_class;
  } cases[] = {
      {"SMSG^|^+4917^|^26/12/21^|^10:11:12^|^hello^|^0^|^", true, 0, "+4917", "26/12/21", "10:11:12", "hello", "0"},
      {std::string("SMSG\x03^|^5^|^d^|^t^|^x^|^2^|^"), true, 3, "5", "d", "t", "x", "2"},
      // Lone '^' and '|' never split; the delimiter itself stays in the text.
      {"SMSG^|^1^|^d^|^t^|^a^b|c^|^1^|^", true, 0, "1", "d", "t", "a^b|c", "1"},
      {"SMSG^|^1^|^d^|^t^|^x^|^y^|^0^|^", true, 0, "1", "d", "t", "x^|^y", "0"},
      // Records cut short have no class and are no message.
      {"SMSG^|^^|^^|^^|^^|^^|^", false, 0, "", "", "", "", ""},
      {"SMSG^|^1^|^d", false, 0, "", "", "", "", ""},
      {"SMSG", false, 0, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datagram);
    std::optional<ReceivedRecord> m = decode_received_record(c.datagram);
    // Must stop the test on a mismatch, since the checks below read the record through the
    // optional.
    ASSERT_EQ(m.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(m->modem, c.modem);
    EXPECT_EQ(m->sender, c.sender);
    EXPECT_EQ(m->date, c.date);
    EXPECT_EQ(m->time, c.time);
    EXPECT_EQ(m->text, c.text);
    EXPECT_EQ(m->enc_class, c.enc_class);
  }
}

TEST(ReceivedMessage, SeparatorsOfUcs2TextsAndTheSenderRule) {
  // The digits are read four at a time: 003a becomes ':' and 003B, in either case, becomes ';',
  // while the other characters stay in hexadecimal. That gives the keyword search the same
  // separators as in plain text.
  EXPECT_EQ(restore_separators("004d003a0041003B0042"), "004d:0041;0042");
  EXPECT_EQ(restore_separators("003"), "003");  // an odd digit count stays as it is
  // The complete groups are still converted, and the single digit left over stays at the end.
  EXPECT_EQ(restore_separators("0041003a0"), "0041:0");
  EXPECT_EQ(changed_sender("2"), "0");
  EXPECT_EQ(changed_sender("3"), "0");
  EXPECT_EQ(changed_sender(""), "0");
  EXPECT_EQ(changed_sender("Vodafone"), "0odafone");
  EXPECT_EQ(changed_sender("+4917"), "+4917");
  EXPECT_EQ(changed_sender("4"), "4");
}

TEST_F(MessageProcessorTest, TextsThatAreNoTriggerChangeNothing) {
  const int contacts = address_book().contact_count();
  for (const std::string text : {"hello", "ADDENTRY", "MEETING tomorrow", "", ":;:", "x:y;z"}) {
    // With no action triggers, "ADDENTRY" is an ordinary text here. "MEETING tomorrow" is longer
    // than the keyword MEET and does not match. A text that is empty or begins with a separator
    // has an empty keyword, which must match nothing although a comparison over zero characters
    // would always succeed.
    write_table(tr::kActionTable, {});
    EXPECT_EQ(record("+4917", text).code, kActionNothing) << text;
  }
  // An encoding-2 message does not match the encoding-0 trigger MEET.
  EXPECT_EQ(record("+4917", "004d004500450054", '2').code, kActionNothing);
  EXPECT_EQ(address_book().contact_count(), contacts);
  // A text that matches no trigger moves neither the broadcast counter nor the action counter.
  EXPECT_EQ(counter_at("/var/run/trig_stat", 0), 0u);
  EXPECT_EQ(counter_at("/var/run/trig_stat", 4), 0u);
  EXPECT_TRUE(outlets_.sent.empty());
}

TEST_F(MessageProcessorTest, KeywordsMatchOverTheirOwnLengthIgnoringCase) {
  // The comparison covers the received keyword's own length, so "me" finds MEET. The keyword ends
  // at the separator: "mEe;x" is compared over three characters.
  for (const std::string text : {"MEET", "meet", "me", "Meet:now", "mEe;x"}) {
    ProcessorResult result = record("+4917", text);
    EXPECT_EQ(result.code, kActionBroadcast) << text;
    EXPECT_FALSE(result.broadcast.job_path.empty()) << text;
  }
  // One for each of the five texts, read before the UCS-2 message below is processed.
  EXPECT_EQ(counter_at("/var/run/trig_stat", 0), 5u);
  // UCS-2 keywords are compared in their hexadecimal form.
  EXPECT_EQ(record("+4917", "00480049003a0078", '2').code, kActionBroadcast);
}

TEST_F(MessageProcessorTest, ABroadcastGoesToTheSenderFirstThenToEveryMemberOnce) {
  // MEET names both groups: team has 222 and 333, night has 333 and 444. With the sender in front
  // that makes four recipients, 333 only once.
  std::optional<std::string> job = received(smsg("+4917", "MEET"));
  ASSERT_TRUE(job);
  // The name ends in id, modem and priority. A message from a modem has no request id, so it has
  // 0, and the 3 is the priority of the MEET trigger.
  EXPECT_TRUE(job->ends_with("-0-0-3")) << *job;
  std::optional<JobFile> file = decode_job_file(test::read_file(host(*job)));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->text, "Meeting at 5");
  EXPECT_EQ(file->recipients, (std::vector<std::string>{"+4917", "222", "333", "444"}));
  // The count is optional in a job file. Where it is present, it must agree with the list.
  EXPECT_EQ(file->recipient_count.value_or(static_cast<int32_t>(file->recipients.size())), 4);

  // A sender who is also a member gets it once.
  job = received(smsg("333", "MEET"));
  ASSERT_TRUE(job);
  // The sender keeps the first place and is left out where the group lists him.
  EXPECT_EQ(job_recipients(*job), (std::vector<std::string>{"333", "222", "444"}));

  // The broadcast goes out on the modem that received the trigger.
  std::string on_modem_2 = encode_received_record({2, "+4917", "26/12/21", "10:11:12", "MEET", "0"});
  // Calls the processor directly because received() returns only the path, and the modem index is
  // needed too.
  std::optional<BroadcastJob> broadcast =
      processor_->process_from_mlink(classify_transceiver_report(on_modem_2), on_modem_2);
  ASSERT_TRUE(broadcast);
  EXPECT_EQ(broadcast->modem_index, 2);
  EXPECT_TRUE(broadcast->job_path.ends_with("-0-2-3")) << broadcast->job_path;
}

TEST_F(MessageProcessorTest, BroadcastAuthorisationAndEmptyGroups) {
  // The entry "+49 17" allows the sender "+4917", so spaces in the list do not count. The entry
  // "Boss" is no number and, as the loop below shows, does not let a sender of that name through.
  EXPECT_EQ(record("+4917", "SECRET").code, kActionBroadcast);
  EXPECT_EQ(record("+49 (17) 123", "SECRET").code, kActionNothing) << "not a beginning of +4917";
  for (const std::string sender : {"+49", "4917", "", "Boss", "+4918"})
    EXPECT_EQ(record(sender, "SECRET").code, sender == "+49" ? kActionBroadcast : kActionNothing) << sender;
  // A trigger whose groups hold nobody but the sender sends to the sender only.
  ProcessorResult empty = record("+4917", "EMPTY");
  // No group called "nogroup" was made, so the trigger has no members to add.
  EXPECT_EQ(job_recipients(empty.broadcast.job_path), std::vector<std::string>{"+4917"});
}

TEST_F(MessageProcessorTest, ABroadcastArrivingWhileBusyIsParkedAndSentAfterTheNextJob) {
  // Marks the queue as busy, which is why received() returns nothing below although MEET is a
  // valid trigger and its broadcast is only waiting.
  queue_->set_job_in_progress(true);
  EXPECT_FALSE(received(smsg("+4917", "MEET")));
  EXPECT_EQ(queue_->counters().high, 1) << "queued with its trigger's priority";
  EXPECT_EQ(queue_->high_priority_flag(0), 1);
  EXPECT_TRUE(outlets_.sent.empty());
  EXPECT_FALSE(fs::exists(host("/var/run/pending_jobs-0-0-3")));

  // Only now does the parked broadcast turn into a job file, whose reference is then sent.
  queue_->next_job_requested();
  ASSERT_EQ(outlets_.sent.size(), 1u);
  std::string reference = outlets_.sent[0].bytes;
  // The reference of a parked broadcast has a fixed size. Building a string from c_str() stops at
  // the first zero byte and so leaves just the text.
  EXPECT_EQ(reference.size(), kQueuedBroadcastReferenceSize);
  std::string text(reference.c_str());
  ASSERT_TRUE(text.starts_with("ISABROADCASTTRIGGER 0 ")) << text;
  // "ISABROADCASTTRIGGER 0 " is 22 characters long: the word has 19, followed by a space, the 0
  // and a space. The rest is the path of the job file.
  EXPECT_EQ(job_recipients(text.substr(22)), (std::vector<std::string>{"+4917", "222", "333", "444"}));
  // The broadcast just sent occupies the queue again, and the counts that it held while waiting
  // are back at 0.
  EXPECT_TRUE(queue_->job_in_progress());
  EXPECT_EQ(queue_->counters().total, 0);
  EXPECT_EQ(queue_->high_priority_flag(0), 0);
}

TEST_F(MessageProcessorTest, BroadcastRecordsSurviveTheirOwnDelimiters) {
  BroadcastAction action;
  // Larger than 2147483647, so the id survives only if it is written and read as an unsigned
  // number.
  action.message_id = 4000000000u;
  action.modem = 2;
  action.encoding = 1;
  action.priority = 3;
  // The text holds the record's own delimiter and a line break, and the groups hold the delimiter
  // too. All must come back unchanged.
  action.text = "a)|(b\r\nc";
  action.sender = "+4917";
  action.groups = "team]|[x)|(y]|[";
  std::optional<BroadcastAction> back = parse_broadcast_record(encode_broadcast_record(action));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->message_id, action.message_id);
  EXPECT_EQ(back->modem, 2);
  EXPECT_EQ(back->encoding, 1);
  EXPECT_EQ(back->text, action.text);
  EXPECT_EQ(back->sender, action.sender);
  EXPECT_EQ(back->groups, action.groups);
  // The first two records are cut short and the third has a letter for its id. The others have all
  // their fields but a number outside its range: 9 or -1 in the fourth field, 999 in the second.
  for (const std::string bad : {"", "1)|(0)|(0", "x)|(0)|(0)|(1)|(s)|(t)|(", "1)|(0)|(0)|(9)|(s)|(t)|(g",
                                "1)|(0)|(0)|(-1)|(s)|(t)|(g", "1)|(999)|(0)|(1)|(s)|(t)|(g"})
    EXPECT_FALSE(parse_broadcast_record(bad)) << bad;
}

TEST_F(MessageProcessorTest, InterfaceBroadcastRequests) {
  interface_request(2, 12, "MEET");
  EXPECT_EQ(statuses_of(12), std::vector<int>{kStatusInProgress});
  ASSERT_EQ(outlets_.sent.size(), 1u);
  std::string reference = outlets_.sent[0].bytes;
  ASSERT_TRUE(reference.starts_with("api /var/tmp/")) << reference;
  // Drops the four characters of "api " in front and one closing byte at the end, hence size() -
  // 5, which leaves the path of the job.
  std::string job = reference.substr(4, reference.size() - 5);
  // The job keeps the request's id 12 but takes the priority 3 from the trigger, not the 2 in the
  // request's file name.
  EXPECT_TRUE(job.ends_with("-12-0-3")) << job;
  // No sender record for an interface request.
  EXPECT_EQ(job_recipients(job), (std::vector<std::string>{"222", "333", "444"}));
  EXPECT_TRUE(queue_->job_in_progress());
  EXPECT_EQ(queue_->counters().to_mlink, 1);

  // Busy: parked, no status yet; sent after the next job as an interface broadcast.
  interface_request(2, 13, "meet");
  // A parked request has no status until its job is sent, unlike the first one, which was reported
  // as in progress at once.
  EXPECT_TRUE(statuses_of(13).empty());
  queue_->next_job_requested();
  ASSERT_EQ(outlets_.sent.size(), 2u);
  // This reference has the fixed size of a parked broadcast, so the text is taken through c_str()
  // before its end is compared.
  EXPECT_EQ(outlets_.sent[1].bytes.size(), kQueuedBroadcastReferenceSize);
  EXPECT_TRUE(outlets_.sent[1].bytes.starts_with("api /var/tmp/"));
  EXPECT_TRUE(std::string(outlets_.sent[1].bytes.c_str()).ends_with("-13-0-3"));
}

TEST_F(MessageProcessorTest, InterfaceRequestsRefusedAndCounted) {
  // `fifth` and `sixth` are the counters at offsets 16 and 20 after the request. They are running
  // totals, so the order of the cases matters: the first two raise the sixth, the third raises
  // both, and the last three leave them alone.
  struct Case {
    int kind;
    uint32_t id;
    std::string text;
    int status;
    uint32_t fifth, sixth;
  } cases[] = {
      {2, 20, "ADDENTRY", kStatusBroadcastError, 0, 1},   // action keyword through api2
      {2, 21, "hello", kStatusBroadcastError, 0, 2},      // no trigger at all
      {3, 22, "MEET", kStatusInvalidActionTrigger, 1, 3}, // broadcast keyword through api3
      {3, 23, "hello", kStatusInvalidActionTrigger, 1, 3},
      {2, 24, "EMPTY", kStatusBroadcastError, 1, 3},      // no recipients
      {3, 25, "DELGROUP:team", kStatusInvalidActionTrigger, 1, 3},  // sender "0" not authorised
  };
  for (const Case& c : cases) {
    interface_request(c.kind, c.id, c.text);
    // Compares the whole list: each refused request gets one status and no "in progress" before
    // it.
    EXPECT_EQ(statuses_of(c.id), std::vector<int>{c.status}) << c.text;
    EXPECT_EQ(counter_at("/var/config/sms_stats_file", 16), c.fifth) << c.text;
    EXPECT_EQ(counter_at("/var/config/sms_stats_file", 20), c.sixth) << c.text;
  }
  EXPECT_TRUE(outlets_.sent.empty());
  // The refused DELGROUP must not have touched the group.
  EXPECT_NE(address_book().groups().find("team"), nullptr);
}

TEST_F(MessageProcessorTest, TheLoopBackMessageSetsTheClockOnce) {
  EXPECT_FALSE(received(smsg("+4917", "TIMESETTINGS_LOOP_BACK_MSG", '0', "26/12/21", "09:08:07")));
  // The stamp is year/month/day, while the clock command takes month, day, hour, minute, year and
  // then the seconds. So 26/12/21 and 09:08:07 become 1221, 0908, 2026 and .07.
  EXPECT_EQ(test::read_file(host("/var/run/date_calls")), "122109082026.07\n");
  EXPECT_FALSE(received(smsg("+4917", "TIMESETTINGS_LOOP_BACK_MSG", '0', "26/12/22", "09:08:07")));
  // The second message has a later date, yet the file still holds one line: the same processor
  // sets the clock only once.
  EXPECT_EQ(test::read_file(host("/var/run/date_calls")), "122109082026.07\n");
  // The loop-back message is handled apart from the triggers, so it counts as neither kind.
  EXPECT_EQ(counter_at("/var/run/trig_stat", 0), 0u);
  EXPECT_EQ(counter_at("/var/run/trig_stat", 4), 0u);
}

// Every part must be two digits and none may be missing: "226" and an empty time are refused as
// well. A refused stamp does not use up the one setting of the clock, as the good message at the
// end shows.
TEST_F(MessageProcessorTest, TimeStampsThatAreNotDigitsSetNothing) {
  for (const auto& [date, time] : std::vector<std::pair<std::string, std::string>>{
           {"26/12/2x", "09:08:07"}, {"26/12", "09:08:07"}, {"$(reboot)", "09:08:07"},
           {"26/12/21", "09:08:07;rm"}, {"26/12/21", ""}, {"a/b/c", "d:e:f"}, {"226/12/21", "09:08:07"}}) {
    received(smsg("+4917", "TIMESETTINGS_LOOP_BACK_MSG", '0', date, time));
    EXPECT_FALSE(fs::exists(host("/var/run/date_calls"))) << date << " " << time;
  }
  // The stamp of a later good message still sets the clock.
  received(smsg("+4917", "TIMESETTINGS_LOOP_BACK_MSG", '0', "27/01/02", "03:04:05"));
  // 27/01/02 and 03:04:05 give month 01, day 02, 0304, the year 2027 and .05.
  EXPECT_EQ(test::read_file(host("/var/run/date_calls")), "010203042027.05\n");
}

TEST_F(MessageProcessorTest, HostileInputRunsNothingAndChangesNothing) {
  // Kept to compare after the loop, since an action could rewrite the trigger table.
  const std::string tables = test::read_file(host(std::string(tr::kBroadcastTable)));
  // Besides shell text there are very long keywords and digit strings that do not make whole UCS-2
  // characters, each tried with the encodings 0 and 2 and with two others that are no known
  // encoding.
  const std::string hostile[] = {std::string(400, 'M'), "MEET" + std::string(600, ';'),
                                 "$(touch /tmp/owned);`touch /tmp/owned`", "'\";|&><", "00", "0", "004"};
  for (const std::string& text : hostile) {
    for (char encoding : {'0', '2', '9', 'x'}) {
      // Puts shell text into the sender, and in the next call into the date and time, with a
      // sender of 200 digits.
      received(smsg("';touch /tmp/owned;'", text, encoding));
      received(smsg(std::string(200, '9'), text, encoding, "$(touch /tmp/owned)", "`touch`"));
    }
  }
  // Looks in the real directory and under the test root, because a shell would take the path as it
  // stands.
  EXPECT_FALSE(fs::exists("/tmp/owned"));
  EXPECT_FALSE(fs::exists(host("/tmp/owned")));
  EXPECT_FALSE(fs::exists(host("/var/run/date_calls")));
  EXPECT_EQ(test::read_file(host(std::string(tr::kBroadcastTable))), tables);
  // Datagrams that are neither messages nor outcomes are dropped.
  EXPECT_FALSE(received("XXXXhello"));
  EXPECT_TRUE(status_.statuses.empty());
}

TEST_F(MessageProcessorTest, TheKeywordEndsAtTheFirstColonOrSemicolon) {
  // The first separator ends the keyword and the other one parts name and number, so ';' and ':'
  // may stand in either order. "ADD" is enough for ADDENTRY. A missing number is replaced by the
  // sender's, and a missing name as well.
  struct Case {
    std::string text;
    int code;
    std::string name, number;
  } cases[] = {
      {"ADDENTRY:Dan;555", kActionAddEntry, "Dan", "555"},
      {"addentry;Eve:666", kActionAddEntry, "Eve", "666"},
      {"ADD:Fay", kActionAddEntry, "Fay", "+4917"},  // the sender's number
      {"ADDENTRY", kActionAddEntry, "+4917", "+4917"},
      {"ADDENTRY Gil", kActionNothing, "", ""},      // no separator: one keyword
      {"ADDENTRYX:Hal;777", kActionNothing, "", ""},
  };
  for (const Case& c : cases) {
    // Emptied for each case so that the count below is exactly what this one text added, 0 or 1.
    address_book().discard_all();
    EXPECT_EQ(record("+4917", c.text).code, c.code) << c.text;
    EXPECT_EQ(address_book().contact_count(), c.code == kActionNothing ? 0 : 1) << c.text;
    if (c.code != kActionNothing) {
      EXPECT_NE(address_book().find(c.name, c.number), nullptr) << c.text;
    }
  }
  // Four of the six texts ran an action; the two that matched no keyword are not counted.
  EXPECT_EQ(counter_at("/var/run/trig_stat", 4), 4u);
}

TEST_F(MessageProcessorTest, ActionTriggersWithAuthorisationTakeOnlyListedSenders) {
  // Action triggers share this one list of allowed senders, whereas each broadcast trigger carries
  // its own.
  write_table(tr::kAuthorisedList, {{"Boss", "+49 171 000"}});
  for (const std::string sender : {"+4918", "", "Boss", "0", "2", "3", "+49171001"}) {
    EXPECT_EQ(record(sender, "DELGROUP:team").code, kActionNothing) << sender;
    EXPECT_NE(address_book().groups().find("team"), nullptr) << sender;
  }
  // The entry is written with spaces and still matches. "+49171001" above differs only in the last
  // digit and was refused.
  EXPECT_EQ(record("+49171000", "DELGROUP:team").code, kActionDeleteGroup);
  // The group is there until this point, since the loop above checked it after each refused
  // sender.
  EXPECT_EQ(address_book().groups().find("team"), nullptr);
  // The trigger's group lists lose the group too.
  EXPECT_EQ(test::read_file(host(std::string(tr::kBroadcastTable))).find("team]|["), std::string::npos);
}

TEST_F(MessageProcessorTest, InterfaceOutcomesReachTheStatusRecords) {
  // The id comes first and then the outcome. Only the outcome 0 leaves a status here; the request
  // with -1 and the record that ends after its id leave none.
  received("SMSGapi 31 0");
  received("SMSGapi 32 -1");
  received("SMSGapi 33");
  ASSERT_EQ(status_.statuses.size(), 1u);
  EXPECT_EQ(status_.statuses[0].id, 31u);
  EXPECT_EQ(status_.statuses[0].code, kStatusDone);
}

}  // namespace
