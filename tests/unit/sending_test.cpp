// Send request expansion: the request file forms, the recipient set, the job
// file and the outbox record, refused names and bad request files; and the
// interface status records with the slave id file and "last-done".
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "address_book.h"
#include "api_status.h"
#include "big_endian.h"
#include "cli_common_api.h"
#include "datagram.h"
#include "wire/job_file.h"
#include "msgcore_test_root.h"
#include "wire/outbox_record.h"
#include "wire/request_file.h"
#include "send_request.h"
#include "wire/api_status_record.h"
#include "wire/endpoints.h"

using namespace zept;
using namespace zept::msgcore;
using namespace msgcore_test;
namespace fs = std::filesystem;

namespace {

// The lists travel as strings whose entries are separated by "^|^". Numbers and groups are plain
// lists; names holds pairs, a number and then a name, where the number 0 means that the name has
// to be looked up.
SendRequest request_to(std::string numbers, std::string names = "",
                       std::string groups = "") {
  SendRequest request;
  request.user = "alice";
  request.encoding = 0;
  request.text = "Meet at 10";
  request.numbers = std::move(numbers);
  request.names = std::move(names);
  request.groups = std::move(groups);
  return request;
}

// ---- request file forms ---------------------------------------------------

TEST(SendingRequestFile, TextAndBinaryFormsRoundTrip) {
  // The text holds the separators of both the fields and the lists, so a parser that searched for
  // ")|(" instead of counting the stated length would cut it short.
  SendRequest request = request_to("+4477^|^0044", "0^|^Bob", "team");
  request.text = "a )|( b ^|^ c 'quoted' \"x\"";
  std::optional<SendRequest> parsed =
      parse_text_request(encode_text_request(request));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->text, request.text);
  EXPECT_EQ(parsed->numbers, request.numbers);
  EXPECT_EQ(parsed->names, request.names);
  EXPECT_EQ(parsed->groups, request.groups);
  // Encoded from the parsed request and not from the original, so a loss in the text form would
  // show up here as well.
  std::string binary = encode_binary_request(*parsed);
  // user 50, encoding 4, L 4 + text, "NUMBER:" 7 + 4 + list, ...
  EXPECT_EQ(binary.size(),
            50 + 4 + 4 + request.text.size() + 7 + 4 + request.numbers.size() +
                5 + 4 + request.names.size() + 6 + 4 + request.groups.size());
  EXPECT_EQ(binary.substr(0, 5), std::string("alice"));
  // The text length is a big-endian number at offset 54, behind 50 bytes of user and 4 of
  // encoding.
  EXPECT_EQ(
      get_be32(reinterpret_cast<const unsigned char *>(binary.data()) + 54),
      request.text.size());
  std::optional<SendRequest> decoded = decode_binary_request(binary);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->user, "alice");
  EXPECT_EQ(decoded->text, request.text);
  EXPECT_EQ(decoded->groups, "team");
}

TEST(SendingRequestFile, BadTextFormsAreRefused) {
  // The base for the two cut cases. The user, encoding and length fields take 8 + 4 + 5 = 17
  // bytes, so a cut at 25 leaves eight of the ten text characters.
  const std::string good = encode_text_request(request_to("123"));
  const struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut in the text", good.substr(0, 25)},
      {"cut in the lists", good.substr(0, good.size() - 4)},
      {"negative length",
       "u)|(0)|(-3)|(abc)|(NUMBER:1:1)|(NAME:0:)|(GROUP:0:)|("},
      {"length too long",
       "u)|(0)|(9)|(abc)|(NUMBER:1:1)|(NAME:0:)|(GROUP:0:)|("},
      {"length too short",
       "u)|(0)|(2)|(abc)|(NUMBER:1:1)|(NAME:0:)|(GROUP:0:)|("},
      {"list length lies",
       "u)|(0)|(3)|(abc)|(NUMBER:5:1)|(NAME:0:)|(GROUP:0:)|("},
      {"huge length",
       "u)|(0)|(99999999999)|(abc)|(NUMBER:1:1)|(NAME:0:)|(GROUP:0:)|("},
      {"encoding not a number",
       "u)|(x)|(3)|(abc)|(NUMBER:1:1)|(NAME:0:)|(GROUP:0:)|("},
      {"tag missing", "u)|(0)|(3)|(abc)|(1:1)|(NAME:0:)|(GROUP:0:)|("},
  };
  // The field "abc" is three bytes long: a stated 9 runs on into "NUM", a stated 2 stops on "c"
  // where the separator should be, and 99999999999 does not fit in 32 bits.
  for (const auto &c : cases)
    EXPECT_FALSE(parse_text_request(c.bytes)) << c.what;
  // An empty length is an empty list; text with the separators inside is kept.
  auto parsed = parse_text_request(
      "u)|(2)|(8)|(a)|(^|^b)|(NUMBER::)|(NAME:0:)|(GROUP:1:g)|(");
  ASSERT_TRUE(parsed);
  // One byte, two separators of three and one byte make up the stated 8, so the ")|(" inside does
  // not end the field.
  EXPECT_EQ(parsed->text, "a)|(^|^b");
  EXPECT_EQ(parsed->groups, "g");
  EXPECT_EQ(parsed->encoding, 2);
}

TEST(SendingRequestFile, BadBinaryFormsAreRefused) {
  std::string good = encode_binary_request(request_to("123"));
  ASSERT_TRUE(decode_binary_request(good));
  // Each proper prefix has to fail, from no bytes to one short. The group list is empty here, so
  // the last four cuts fall inside its length field and not in list data.
  for (size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(decode_binary_request(good.substr(0, cut))) << cut;
  std::string negative = good;
  // Offset 54 is the text length. A decoder that took -1 for an unsigned size would go on with a
  // huge one.
  put_be32_signed(reinterpret_cast<unsigned char *>(negative.data()) + 54, -1);
  EXPECT_FALSE(decode_binary_request(negative));
  std::string lying = good;
  // This length is positive and fits in an int, so only a comparison with the bytes that are left
  // can refuse it.
  put_be32_signed(reinterpret_cast<unsigned char *>(lying.data()) + 54,
                  1 << 30);
  EXPECT_FALSE(decode_binary_request(lying));
}

// ---- expansion -------------------------------------------------------------

class SendingExpansion : public ::testing::Test {
protected:
  // Builds what an expansion needs: a bound outbox socket for the test to read from, a small
  // address book and a status file. Bob stands in the book twice with different numbers and only
  // the first is in "pair", so a lookup by name and one by group give different results.
  void SetUp() override {
    test_root();
    outbox_ = bind_unix_datagram(endpoints::kOutboxAddSocket, true);
    ASSERT_TRUE(outbox_.valid());
    book_ = std::make_unique<AddressBook>();
    std::string status;
    Contact *ann = book_->ab_insert("Ann", "+441111", "");
    Contact *bob = book_->ab_insert("Bob", "+442222", "");
    book_->ab_insert("Bob", "+442223", "");
    book_->ab_insert("Cy", "+443333", "");
    ASSERT_TRUE(book_->groups().group_create("pair", {ann, bob}, status));
    expander_ = make_send_request_expander(*book_, status_);
    // Covers ids 100 to 109, the range from which the interface jobs in these tests take their
    // ids.
    write_status_file(100, 10);
  }
  // Closing a Unix socket leaves its name in the file system, so the path is unlinked for the next
  // test to bind.
  void TearDown() override {
    expander_.reset();
    unlink(host(endpoints::kOutboxAddSocket).c_str());
  }

  // Lays out four header bytes and then one fixed-size record for each id in ascending order
  // without gaps, so that a record's place follows from its id less the first id. Each record
  // starts with code 1, which makes a later change visible.
  static void write_status_file(uint32_t first, int count) {
    std::string bytes(4, '\0');
    for (int i = 0; i < count; ++i) {
      ApiStatusRecord record;
      record.message_id = first + static_cast<uint32_t>(i);
      record.code = 1;
      bytes += encode_api_status_record(record);
    }
    test::write_file(host(kApiStatusFile), bytes);
  }
  // The value of "first" must be the one the file was written with, since the offset is counted
  // from it. An offset past the end is turned into an empty string, because substr would throw
  // there, and a record that can't be decoded comes back as a default one.
  static ApiStatusRecord status_of(uint32_t id, uint32_t first = 100) {
    std::string bytes = test::read_file(host(kApiStatusFile));
    size_t at = api_status_record_offset(first, id);
    return decode_api_status_record(
               at < bytes.size() ? bytes.substr(at, kApiStatusRecordSize) : "")
        .value_or(ApiStatusRecord{});
  }

  // Writes the text request, converts and expands it.
  ExpandResult send(const SendRequest &request, const std::string &name,
                    bool interface_job = false,
                    JobDestination destination = JobDestination::transceiver) {
    std::string path = "/var/tmp/" + name;
    test::write_file(host(path), encode_text_request(request));
    // A refused conversion gives a default result, so callers can treat an empty job_path as
    // failure for both steps.
    if (!expander_->convert_request(path))
      return {};
    // The word "api" before the path marks an interface job. For such a job the id in the file
    // name, 105 in "apireq-105-1-3", goes into the job file's name and the outbox record.
    return expander_->expand_request(
        std::string("send-sms ") + (interface_job ? "api " : "") + path,
        destination);
  }
  static JobFile job_of(const ExpandResult &result) {
    std::optional<JobFile> job =
        decode_job_file(test::read_file(host(result.job_path)));
    // An ASSERT can't be used in a function that returns a value, so a bad job file is noted as a
    // failure here and an empty job is returned for the caller's own checks.
    EXPECT_TRUE(job) << result.job_path;
    return job.value_or(JobFile{});
  }
  // The record handed to the outbox ("add <path>" on SQL_SMS), if any.
  std::optional<OutboxRecord> handed_record() {
    // Takes one datagram per call, in the order of sending, so a test that sends twice must call
    // twice to see the second record. When nothing was handed over the call waits its full second.
    if (wait_readable(outbox_.get(), 1.0) != 1)
      return std::nullopt;
    Datagram datagram;
    if (receive_datagram(outbox_.get(), 512, datagram) <= 0)
      return std::nullopt;
    std::string_view text = datagram.text();
    EXPECT_TRUE(text.starts_with("add /var/tmp/")) << text;
    OutboxRecord record;
    EXPECT_EQ(read_outbox_record_file(text.substr(4), record),
              OutboxRecordError::none);
    // The datagram carries just the path, so the file can go only after the record has been read
    // from it.
    unlink(host(std::string(text.substr(4))).c_str());
    return record;
  }

  UniqueFd outbox_;
  std::unique_ptr<AddressBook> book_;
  std::unique_ptr<StatusRecorder> status_owner_ = make_status_recorder();
  StatusRecorder &status_ = *status_owner_;
  std::unique_ptr<SendRequestExpander> expander_;
};

TEST_F(SendingExpansion, NumberTwiceGivesOneRecordAndSortedSet) {
  ExpandResult result =
      send(request_to("+449^|^+441^|^+449^|^abc^|^ABC"), "req-0-0-2");
  ASSERT_FALSE(result.job_path.empty());
  EXPECT_FALSE(result.invalid_recipient);
  JobFile job = job_of(result);
  // Five entries shrink to three: the second "+449" is a duplicate, and "ABC" counts as equal to
  // "abc", of which the earlier spelling remains. The result is in sorted order, not in the order
  // typed.
  EXPECT_EQ(job.recipients, (std::vector<std::string>{"+441", "+449", "abc"}));
  EXPECT_EQ(job.text, "Meet at 10");
  // Neither the request file nor the scratch file may be left behind once the job file exists.
  EXPECT_FALSE(fs::exists(host("/var/tmp/req-0-0-2")));
  EXPECT_FALSE(fs::exists(host(kRequestScratchFile)));
  std::optional<OutboxRecord> record = handed_record();
  ASSERT_TRUE(record);
  // The outbox record keeps the list as the user typed it, duplicates and order included, with a
  // comma before each entry. Only the job file holds the reduced set.
  EXPECT_EQ(record->recipients, ",+449,+441,+449,abc,ABC");
  EXPECT_EQ(record->user, "alice");
  EXPECT_EQ(record->handler, kOutboxHandlerLocal);
  EXPECT_EQ(record->msgid, 0u);
}

TEST_F(SendingExpansion, JobFileNamesHaveTwoOrThreeFields) {
  // The same recipient goes through both forms. The web name has 0 in its id field and the job
  // name drops that field; the interface name has 105 and keeps it.
  ExpandResult web = send(request_to("1"), "webreq-0-1-3");
  ExpandResult api = send(request_to("1"), "apireq-105-1-3", true);
  ASSERT_FALSE(web.job_path.empty());
  ASSERT_FALSE(api.job_path.empty());
  EXPECT_TRUE(web.job_path.starts_with("/var/tmp/file"));
  EXPECT_TRUE(web.job_path.ends_with("-1-3")) << web.job_path;
  // Counting the hyphens is needed because a name ending in "-0-1-3" would pass the check on its
  // ending too. Two hyphens prove that the id field is gone.
  EXPECT_EQ(std::count(web.job_path.begin(), web.job_path.end(), '-'), 2)
      << web.job_path;
  EXPECT_TRUE(api.job_path.ends_with("-105-1-3")) << api.job_path;
  EXPECT_EQ(std::count(api.job_path.begin(), api.job_path.end(), '-'), 3)
      << api.job_path;
  // Takes the web job's record off the socket, so that the next call returns the one of the
  // interface job.
  handed_record();
  std::optional<OutboxRecord> record = handed_record();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->msgid, 105u);
  // Expanding an interface job also moves its status record from the starting code 1 to "in
  // progress".
  EXPECT_EQ(status_of(105).code, kStatusInProgress);
}

TEST_F(SendingExpansion, UnknownGroupFlagsTheJobAndStillStoresTheOutboxRecord) {
  ExpandResult result =
      send(request_to("+445", "", "pair^|^nosuch"), "g-104-0-2", true);
  ASSERT_FALSE(result.job_path.empty());
  // One unknown group does not stop the job: it is still written, and the flag alone tells the
  // caller that a recipient was wrong.
  EXPECT_TRUE(result.invalid_recipient);
  std::optional<OutboxRecord> record = handed_record();
  ASSERT_TRUE(record);
  // Groups appear by name, the unknown one included, and follow the numbers. They are not replaced
  // by their members.
  EXPECT_EQ(record->recipients, ",+445,pair,nosuch");
  // A web-form job with an unknown name is not flagged; a group is.
  ExpandResult web_name = send(request_to("", "0^|^Nobody"), "n-0-0-2");
  EXPECT_FALSE(web_name.invalid_recipient);
  // The same unknown name raises the flag once the job comes from the interface.
  ExpandResult api_name = send(request_to("", "0^|^Nobody"), "n-106-0-2", true);
  EXPECT_TRUE(api_name.invalid_recipient);
}

TEST_F(SendingExpansion, AllAddsEveryContactAndIgnoresTheOtherLists) {
  ExpandResult result =
      send(request_to("__ALL__", "99^|^Zed", "nosuch"), "all-0-0-2");
  ASSERT_FALSE(result.job_path.empty());
  // An unknown group would raise the flag even for a web-form job, so a clear flag shows that
  // "nosuch" was not looked up at all.
  EXPECT_FALSE(result.invalid_recipient);
  EXPECT_EQ(
      job_of(result).recipients,
      (std::vector<std::string>{"+441111", "+442222", "+442223", "+443333"}));
  std::optional<OutboxRecord> record = handed_record();
  ASSERT_TRUE(record);
  // The keyword itself is stored and not the four numbers it stood for.
  EXPECT_EQ(record->recipients, ",__ALL__");
}

TEST_F(SendingExpansion, GroupsNamesAndGall) {
  ExpandResult result =
      send(request_to("", "0^|^bob^|^+447^|^Zed", "pair"), "mix-0-0-2");
  // "bob" has the number 0 and is looked up without regard to case, which finds both Bobs. "+447"
  // is used as given although no contact is called Zed. "pair" adds Ann and the first Bob, whose
  // number is already there, so four numbers remain.
  EXPECT_EQ(
      job_of(result).recipients,
      (std::vector<std::string>{"+441111", "+442222", "+442223", "+447"}));
  std::optional<OutboxRecord> record = handed_record();
  ASSERT_TRUE(record);
  // A pair with a number first sends to the number and shows the name.
  EXPECT_EQ(record->recipients, ",bob,Zed,pair");
  ExpandResult gall = send(request_to("", "", "__GALL__"), "gall-0-0-2");
  // "__GALL__" takes the members of the groups and not the whole book: the second Bob and Cy are
  // in no group and stay out.
  EXPECT_EQ(job_of(gall).recipients,
            (std::vector<std::string>{"+441111", "+442222"}));
}

TEST_F(SendingExpansion, LookedUpNumbersStopAt20000NamedOnesAlwaysCount) {
  AddressBook big;
  std::vector<Contact *> members;
  // Gives the numbers +49100000 to +49119999. They are all different, so no merging of duplicates
  // can lower the count below the limit by itself.
  for (int i = 0; i < 20000; ++i)
    members.push_back(big.ab_insert("c" + std::to_string(i),
                                    "+49" + std::to_string(100000 + i), ""));
  std::string status;
  ASSERT_TRUE(big.groups().group_create("everyone", members, status));
  std::unique_ptr<SendRequestExpander> expander =
      make_send_request_expander(big, status_);
  // The helper send() works through expander_, so the expander for the big book takes its place
  // for a while.
  std::swap(expander, expander_);
  ExpandResult result =
      send(request_to("+1^|^+2", "+3^|^Three", "everyone"), "cap-0-0-2");
  JobFile job = job_of(result);
  // Three named numbers and 20000 looked-up ones would make 20003. The set stops at 20000, which
  // leaves room for 19997 of the group's numbers.
  ASSERT_EQ(job.recipients.size(), 20000u);
  // A named number must survive even when the group alone would fill the set. "+3" counts as
  // named, since its pair carries the number. The binary search relies on the order that is
  // checked right after the loop.
  for (const char *named : {"+1", "+2", "+3"})
    EXPECT_TRUE(
        std::binary_search(job.recipients.begin(), job.recipients.end(), named))
        << named;
  EXPECT_TRUE(std::is_sorted(job.recipients.begin(), job.recipients.end()));
  handed_record();
  // "__ALL__" over a full book gives every contact.
  ExpandResult over = send(request_to("__ALL__"), "all-0-0-2");
  EXPECT_EQ(job_of(over).recipients.size(), 20000u);
  handed_record();
  // Puts the small book's expander back for TearDown. The other one returns to the local variable,
  // which is declared after "big" and so is destroyed before it.
  std::swap(expander, expander_);
}

TEST_F(SendingExpansion, KeptBackRecordWaitsForTheLoadBalancer) {
  ExpandResult result = send(request_to("+448"), "lb-107-0-2", true, JobDestination::load_balancer);
  ASSERT_FALSE(result.job_path.empty());
  // With the load balancer as destination the job file is made at once, but nothing goes to the
  // outbox until the distribution is completed.
  EXPECT_FALSE(handed_record());
  // The handler is not known before the job has been distributed, so it is passed here and written
  // into the record that was kept back.
  expander_->complete_distribution(kOutboxHandlerSeveralSlaves);
  std::optional<OutboxRecord> record = handed_record();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->handler, kOutboxHandlerSeveralSlaves);
  EXPECT_EQ(record->msgid, 107u);
  // A discarded one is removed and never handed over.
  send(request_to("+448"), "lb2-108-0-2", true, JobDestination::load_balancer);
  // Counts the entries of /var/tmp, so that the test can see a file disappear without knowing its
  // name.
  size_t before = std::distance(fs::directory_iterator(host("/var/tmp")),
                                fs::directory_iterator());
  expander_->discard_distribution();
  size_t after = std::distance(fs::directory_iterator(host("/var/tmp")),
                               fs::directory_iterator());
  // Exactly one file goes, the record that was kept back; the job file stays.
  EXPECT_EQ(after + 1, before);
  // After the discard nothing is waiting, so completing has no record to hand over, whatever
  // handler it is given.
  expander_->complete_distribution(2);
  EXPECT_FALSE(handed_record());
}

// Quotes, semicolons, comment dashes and the request form's own separators are plain data. They
// must arrive byte for byte in the job file and in the outbox record, and even the odd number is
// passed on and not refused.
TEST_F(SendingExpansion, QuotesAndSeparatorsTravelUnchanged) {
  SendRequest request = request_to("+44'1;--");
  request.user = "o'brien\"";
  request.text = "it's )|( fine ^|^ '; drop table outbox; --";
  ExpandResult result = send(request, "q-0-0-2");
  ASSERT_FALSE(result.job_path.empty());
  EXPECT_EQ(job_of(result).text, request.text);
  std::optional<OutboxRecord> record = handed_record();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->text, request.text);
  EXPECT_EQ(record->user, request.user);
  EXPECT_EQ(record->recipients, ",+44'1;--");
}

TEST_F(SendingExpansion, BadRequestFilesSendNothingAndLeaveNothing) {
  const std::string good = encode_text_request(request_to("+441"));
  const struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"negative", "u)|(0)|(-1)|(x)|(NUMBER:1:1)|(NAME:0:)|(GROUP:0:)|("},
      {"lying", "u)|(0)|(50)|(x)|(NUMBER:1:1)|(NAME:0:)|(GROUP:0:)|("},
      {"over 5300", "u)|(0)|(5400)|(" + std::string(5400, 'x') +
                        ")|(NUMBER:1:1)|(NAME:0:)|(GROUP:0:)|("},
      {"binary junk", std::string("\xff\xff\xff\xff\0\0\x01", 7)},
  };
  // The 5400 byte text states its true length, so only the size limit can refuse it. The junk case
  // holds zero bytes and is therefore built with an explicit length of 7.
  for (const auto &c : cases) {
    test::write_file(host("/var/tmp/bad-0-0-2"), c.bytes);
    EXPECT_FALSE(expander_->convert_request("/var/tmp/bad-0-0-2")) << c.what;
    // A refused request is also deleted, and no half-written scratch file may remain.
    EXPECT_FALSE(fs::exists(host("/var/tmp/bad-0-0-2"))) << c.what;
    EXPECT_FALSE(fs::exists(host(kRequestScratchFile))) << c.what;
  }
  // A text file that was never converted is not expanded.
  test::write_file(host("/var/tmp/raw-0-0-2"), good);
  // Expansion expects the binary form that convert_request leaves in place of the text. Given the
  // text itself it makes no job, but it still removes the file.
  EXPECT_TRUE(expander_->expand_request("send-sms /var/tmp/raw-0-0-2", JobDestination::transceiver)
                  .job_path.empty());
  EXPECT_FALSE(fs::exists(host("/var/tmp/raw-0-0-2")));
  // One look at the socket is enough for all the cases above, since a record from any of them
  // would still be queued there.
  EXPECT_FALSE(handed_record());
}

TEST_F(SendingExpansion, RequestPathsOutsideTheRuleTouchNothing) {
  fs::create_directories(host("/var/secret"));
  test::write_file(host("/var/secret/keep"), "secret");
  test::write_file(host("/var/tmp/victim"), "victim");
  // An absolute path elsewhere, a climb out with "..", a path without its leading slash, a climb
  // through a subdirectory, and an empty path.
  const char *refused[] = {"/var/secret/keep", "/var/tmp/../secret/keep",
                           "var/tmp/x", "/var/tmp/sub/../../secret/keep", ""};
  // Conversion and expansion each receive a path of their own, so both have to apply the rule.
  for (const char *path : refused) {
    EXPECT_FALSE(expander_->convert_request(path)) << path;
    EXPECT_TRUE(expander_->expand_request(std::string("send-sms ") + path, JobDestination::transceiver)
                    .job_path.empty());
  }
  EXPECT_EQ(test::read_file(host("/var/secret/keep")), "secret");
  // A link in /var/tmp is not followed, moved or removed.
  fs::create_symlink(host("/var/secret/keep"), host("/var/tmp/link-0-0-2"));
  EXPECT_FALSE(expander_->convert_request("/var/tmp/link-0-0-2"));
  // A bad regular file in /var/tmp is deleted when refused, but a link has to stay where it is, as
  // does its target.
  EXPECT_TRUE(fs::is_symlink(host("/var/tmp/link-0-0-2")));
  EXPECT_TRUE(expander_->expand_request("send-sms /var/tmp/link-0-0-2", JobDestination::transceiver)
                  .job_path.empty());
  EXPECT_TRUE(fs::is_symlink(host("/var/tmp/link-0-0-2")));
  EXPECT_EQ(test::read_file(host("/var/secret/keep")), "secret");
  fs::remove(host("/var/tmp/link-0-0-2"));
  // Shell characters in a name inside /var/tmp run nothing.
  const std::string odd =
      "/var/tmp/x'$(touch pwned)';touch pwned2 `touch pwned3`-0-0-2";
  // Unlike the paths above this one is acceptable, odd as it looks, so the request must go through
  // normally. A shell that saw the name unquoted or in single quotes would run one of the touch
  // commands.
  test::write_file(host(odd), encode_text_request(request_to("+441")));
  EXPECT_TRUE(expander_->convert_request(odd));
  EXPECT_FALSE(
      expander_->expand_request("send-sms " + odd, JobDestination::transceiver).job_path.empty());
  // A command run by accident could have started in the test's own directory or in /var/tmp, so
  // both are searched.
  for (const char *made : {"pwned", "pwned2", "pwned3"}) {
    EXPECT_FALSE(fs::exists(made));
    EXPECT_FALSE(fs::exists(host(std::string("/var/tmp/") + made)));
  }
  EXPECT_EQ(test::read_file(host("/var/tmp/victim")), "victim");
  handed_record();
}

// ---- status records
// ----------------------------------------------------------

class SendingStatus : public ::testing::Test {
protected:
  // Leftovers of an earlier test would change the totals and "last-done", so those files are
  // removed first. The status file then holds ids 100 to 109 behind a four byte header.
  void SetUp() override {
    test_root();
    fs::remove(host(kApiSlaveIdFile));
    fs::remove(host(kSlaveIdInfoFile));
    fs::remove(host(kApiConfFile));
    std::string bytes = "HDR!";
    for (uint32_t id = 100; id <= 109; ++id) {
      ApiStatusRecord record;
      record.message_id = id;
      record.code = 1;
      bytes += encode_api_status_record(record);
    }
    test::write_file(host(kApiStatusFile), bytes);
  }
  static std::string file() { return test::read_file(host(kApiStatusFile)); }
  // The index is the message id less 100, so id 105 is at(5). It must lie within the file, or
  // substr throws.
  static ApiStatusRecord at(size_t index) {
    return decode_api_status_record(
               file().substr(4 + index * kApiStatusRecordSize, kApiStatusRecordSize))
        .value_or(ApiStatusRecord{});
  }
};

TEST_F(SendingStatus, RecordsRewrittenInPlaceIgnoredBelowExtendedBeyond) {
  const std::string before = file();
  EXPECT_EQ(set_status(105, kStatusInvalidRecipient), 1);
  std::string after = file();
  ASSERT_EQ(after.size(), before.size());
  // Id 105 is index 5 and fills bytes 364 to 435. Everything before and after must be unchanged,
  // which rules out a rewrite that disturbs its neighbours.
  EXPECT_EQ(after.substr(0, 4 + 5 * 72), before.substr(0, 4 + 5 * 72));
  EXPECT_EQ(after.substr(4 + 6 * 72), before.substr(4 + 6 * 72));
  ApiStatusRecord record = at(5);
  EXPECT_EQ(record.message_id, 105u);
  EXPECT_EQ(record.code, 606);
  // The code sits in the upper ten bits of a big-endian 16 bit field: 606 shifted left by 6 is
  // 0x9780, stored as 0x97 and 0x80.
  EXPECT_EQ(static_cast<unsigned char>(after[4 + 5 * 72 + 4]), (606 << 6) >> 8);
  EXPECT_EQ(static_cast<unsigned char>(after[4 + 5 * 72 + 5]),
            (606 << 6) & 0xff);
  EXPECT_GE(record.years_since_1900, 100); // years since 1900

  // An id below the first one has no place in the file, so the call returns 0 and writes nothing.
  EXPECT_EQ(set_status(99, 0), 0);
  EXPECT_EQ(file(), after);

  EXPECT_EQ(set_status(112, kStatusDone), 1);
  // Id 112 is index 12, so the file grows to 13 records; those for 110 and 111 come into being as
  // the gap.
  EXPECT_EQ(file().size(), 4 + 13 * 72u);
  EXPECT_EQ(at(12).message_id, 112u);
  EXPECT_EQ(at(11).message_id, 0u); // the gap is zeros

  // A missing file is not created, and a header without records gives no first id to count from,
  // so both return 0.
  fs::remove(host(kApiStatusFile));
  EXPECT_EQ(set_status(105, 0), 0);
  EXPECT_FALSE(fs::exists(host(kApiStatusFile)));
  test::write_file(host(kApiStatusFile), "HDR!");
  EXPECT_EQ(set_status(105, 0), 0);
  EXPECT_EQ(file(), "HDR!");
}

TEST_F(SendingStatus, SlaveIdsAppendedWithTheHeaderTotal) {
  // A line holds the slave's address, and after the first semicolon its ids, with or without a
  // closing semicolon. Two lines with two ids each make four entries.
  test::write_file(host(kSlaveIdInfoFile),
                   "10.0.0.2:x;71;72\n10.0.0.3:y;81;82;\n");
  SlaveOutcome outcome;
  outcome.slave_ids_in_file = true;
  EXPECT_EQ(set_status(103, kStatusToSlaves, &outcome), 1);
  ApiStatusRecord record = at(3);
  EXPECT_EQ(record.code, 8);
  EXPECT_EQ(record.first_slave_entry, 0u);
  EXPECT_EQ(record.slave_entry_count, 4);
  std::string ids = test::read_file(host(kApiSlaveIdFile));
  // The id file starts with two 4 byte numbers, the second being the total. Each entry after them
  // takes 12 bytes: message id, slave address and the slave's own id. The status record only notes
  // the first entry and the count.
  ASSERT_EQ(ids.size(), 8 + 4 * 12u);
  const auto *bytes = reinterpret_cast<const unsigned char *>(ids.data());
  EXPECT_EQ(get_be32(bytes), 0u);
  EXPECT_EQ(get_be32(bytes + 4), 4u);
  EXPECT_EQ(get_be32(bytes + 8), 103u);
  EXPECT_EQ(std::string(ids.substr(12, 4)), std::string("\x0a\x00\x00\x02", 4));
  EXPECT_EQ(get_be32(bytes + 16), 71u);
  EXPECT_EQ(get_be32(bytes + 8 + 3 * 12 + 8), 82u);

  // A second one starts after the total; a single slave with one id goes
  // into the record, clearing the slave fields of the earlier status.
  test::write_file(host(kSlaveIdInfoFile),
                   "10.0.0.4:z;91\nno semicolon\n10.0.0.5:w;92\n");
  outcome.slave_number = 3;
  EXPECT_EQ(set_status(104, kStatusToSlave, &outcome), 1);
  // The four entries from before occupy 0 to 3, so this one begins at 4. Reading stops at the line
  // without a semicolon: 91 is taken, 92 behind it is not, and the total becomes 5.
  EXPECT_EQ(at(4).first_slave_entry, 4u);
  EXPECT_EQ(at(4).slave_entry_count, 1);
  EXPECT_EQ(at(4).slave_number, 3);
  EXPECT_EQ(get_be32(reinterpret_cast<const unsigned char *>(
                         test::read_file(host(kApiSlaveIdFile)).data()) +
                     4),
            5u);
  SlaveOutcome single;
  single.slave_address = "192.168.1.9";
  single.slave_number = 2;
  single.slave_message_id = 4242;
  // Record 103 pointed at four entries until now. Both fields must return to zero, or the new
  // status would still refer to the old ids.
  EXPECT_EQ(set_status(103, kStatusToSlave, &single), 1);
  record = at(3);
  EXPECT_EQ(record.slave_entry_count, 0);
  EXPECT_EQ(record.first_slave_entry, 0u);
  EXPECT_EQ(record.slave_message_id, 4242u);
  EXPECT_EQ(record.slave_number, 2);
  EXPECT_EQ(std::string(file().substr(4 + 3 * 72 + 52, 4)),
            std::string("\xc0\xa8\x01\x09", 4));
  // The slave number takes the top three bits of this byte, so 2 is stored as 0x40.
  EXPECT_EQ(static_cast<unsigned char>(file()[4 + 3 * 72 + 56]), 2 << 5);
  // An empty information file: no ids.
  test::write_file(host(kSlaveIdInfoFile), "");
  // The status is still written when there are no ids to list; only the count is 0.
  EXPECT_EQ(set_status(106, kStatusToSlaves, &outcome), 1);
  EXPECT_EQ(at(6).slave_entry_count, 0);
}

TEST_F(SendingStatus, InterfaceOutcomeAndLastDone) {
  std::unique_ptr<StatusRecorder> recorder = make_status_recorder();
  // The text carries the message id and then the outcome code. A code other than 0 is stored as
  // the status but leaves "last-done" alone, so the configuration file does not even appear.
  EXPECT_EQ(process_interface_outcome(*recorder, "SMSGapi 107 3"), 1);
  EXPECT_EQ(at(7).code, 3);
  EXPECT_FALSE(fs::exists(host(kApiConfFile)));
  EXPECT_EQ(process_interface_outcome(*recorder, "SMSGapi 108 0"), 1);
  std::string value;
  EXPECT_EQ(cli_get_key_value(kApiConfFile, "last-done", value), 1);
  EXPECT_EQ(value, "108");
  const std::string before = file();
  // Id 109 has a record, so those lines can fail only on their code or a missing field. "SMSGapi 1
  // 0" is well formed, but its id lies below the first record; it must not move "last-done"
  // either.
  for (const char *text :
       {"SMSGapi 109 -1", "SMSGapi", "SMSGapi x 0", "SMSGapi 109",
        "SMSGapi 1 0", "SMSGapi 109 0junk", "SMSGapi -5 0"})
    EXPECT_EQ(process_interface_outcome(*recorder, text), 0) << text;
  EXPECT_EQ(file(), before);
  EXPECT_EQ(cli_get_key_value(kApiConfFile, "last-done", value), 1);
  EXPECT_EQ(value, "108");
}

} // namespace
