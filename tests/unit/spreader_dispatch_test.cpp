// Jobs handed to fake slaves over TCP: one request or several, answers good
// and bad, silence, refused logins, broken job files, and the rounds that
// ask msgcore for work and report back.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "balancer.h"
#include "dispatch.h"
#include "master_load.h"
#include "settings.h"
#include "process_unit_root.h"
#include "spreader_fake_slave.h"
#include "test_support.h"
#include "wire/job_file.h"

namespace zept::spreader {
namespace {

using test::FakeSlave;
using zept::test::host;
using zept::test::unit_exists;
using zept::test::write_unit;

// 10 s connects, 30 s answer waits and 1 s trace pauses become 0.1, 0.3 and 0.01 s.
const bool kScaled = (setenv("ZEPT_TIME_SCALE", "0.01", 1), true);

// The numbers of a request's "to" list.
std::vector<std::string> numbers_of(const std::string& request) {
  // Cuts the list out between "&to=" and "&text=". A request without both gives no numbers.
  std::vector<std::string> out;
  size_t to = request.find("&to=");
  size_t text = request.find("&text=");
  if (to == std::string::npos || text == std::string::npos) return out;
  std::string list = request.substr(to + 4, text - to - 4);
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    // In "111","222" the first entry runs from 0 to the comma at 5, so three characters from
    // position 1 give 111. This works because no number in a request contains a comma.
    out.push_back(list.substr(at + 1, end - at - 2));  // without the quotes
    at = end + 1;
  }
  return out;
}

JobFile make_job(int encoding, std::string text, std::vector<std::string> numbers) {
  JobFile job;
  job.encoding = encoding;
  job.text = std::move(text);
  job.recipients = std::move(numbers);
  return job;
}

// Sets up two fake slaves on the loopback address, a load table with their logins, and a collector
// for the log. A test scripts the answers, sends a job file and then reads the requests the slaves
// saw, the table and the report.
class Dispatch : public zept::test::UnitRootTest {
 protected:
  Dispatch() : UnitRootTest({"/var/run", "/var/tmp", "/var/config", "/dev"}) {}

  void SetUp() override {
    UnitRootTest::SetUp();
    ASSERT_TRUE(kScaled);
    // The collector has to exist before the first send, as the traces go to /dev/log while the job
    // is being handed out.
    log = std::make_unique<test::LogCollector>(host("/dev/log"));
    std::string conf = "master enable\n";
    for (int i = 0; i < 2; ++i) {
      // Both slaves share one address, so the port tells them apart. Entry 0 of the table is
      // "slave1" with the login u1, entry 1 is "slave2" with u2.
      conf += "slave" + std::to_string(i + 1) + " enable u" + std::to_string(i + 1) + " S3cret" +
              std::to_string(i + 1) + " 127.0.0.1 " + std::to_string(slaves[i].port()) + "\n";
    }
    ASSERT_EQ(apply_lb_conf_text(table, conf), StartSettings::usable);
  }
  void TearDown() override { log.reset(); }

  // The 77 in the default name is the message id, under which the outcome is asked for later.
  std::string job(const JobFile& content, const std::string& name = "/var/tmp/fileAb12Cd-77-0-3") {
    EXPECT_TRUE(write_job_file(name, content));
    return name;
  }
  int send(const std::string& path, int slave = 0, int priority = 3) {
    return lb_send_api(dispatcher, slave, path, priority);
  }
  bool logged(const std::string& text) { return log->has(text); }

  FakeSlave slaves[2];
  LoadTable table;
  ChoiceState choice;
  JobReport report;
  double clock = 1000;
  // The dispatcher works directly on the table, the choice and the report above, where the tests
  // read its results, so it must be declared after them. Its time comes from "clock" and stands
  // still unless a test changes it.
  Dispatcher dispatcher{table, choice, report, {}, [this] { return clock; }};
  std::unique_ptr<test::LogCollector> log;
};

TEST_F(Dispatch, ThreeRecipientsInOneRequest) {
  // The first word of a good answer need not be "OK". The number after it is the id under which
  // the slave took the job, here 57.
  slaves[0].script({{FakeSlave::Way::answer, "X 57 3\r\n"}});
  std::string path = job(make_job(0, "Hello there", {"111", "+222", "333"}));
  EXPECT_EQ(send(path), 1);
  ASSERT_EQ(slaves[0].requests().size(), 1u);
  EXPECT_EQ(slaves[0].requests()[0],
            "/sendmsg?user=u1&passwd=S3cret1&cat=4&enc=0&priority=3&to=\"111\",\"+222\",\"333\"&text=Hello%20there\r\n");
  EXPECT_TRUE(slaves[1].requests().empty());
  EXPECT_FALSE(unit_exists(path));
  EXPECT_EQ(table[0].load, 3);
  EXPECT_EQ(table[0].jobs, 1);
  EXPECT_EQ(report.ids(0), (std::vector<uint32_t>{57}));
  EXPECT_EQ(report.participants(), 1);
  // Traced both ways, the password masked.
  EXPECT_TRUE(logged("lblog: Telvora Zept to Slave(127.0.0.1): \n/sendmsg?user=u1&passwd=********&cat=4"));
  EXPECT_TRUE(logged("lblog: Slave(127.0.0.1) to Telvora Zept: \nX 57 3"));
  // The password has to appear in no log line at all, not just in the one checked above.
  EXPECT_TRUE(log->has_none("S3cret"));
}

TEST_F(Dispatch, ManyRecipientsSplitOverSuccessiveSlaves) {
  JobFile content = make_job(2, std::string(1500, 'A'), {});
  std::vector<std::string> numbers;
  // Twelve digits with two quotes and a comma take 15 bytes, so 300 numbers need about 4500. With
  // 1500 bytes of text that exceeds the 5120 allowed for a request, and the job has to be split.
  for (int i = 0; i < 300; ++i) numbers.push_back(std::to_string(491700000000LL + i));
  content.recipients = numbers;
  EXPECT_EQ(send(job(content)), 1);

  std::vector<std::string> sent;
  std::vector<size_t> parts;
  for (int s = 0; s < 2; ++s) {
    for (const std::string& request : slaves[s].requests()) {
      EXPECT_LE(request.size(), 5120u);
      EXPECT_NE(request.find("&enc=2&"), std::string::npos);
      std::vector<std::string> got = numbers_of(request);
      parts.push_back(got.size());
      sent.insert(sent.end(), got.begin(), got.end());
    }
  }
  EXPECT_GE(parts.size(), 2u);
  // Parts went to the slaves in turn.
  EXPECT_EQ(slaves[0].requests().size(), (parts.size() + 1) / 2);
  // Slave 1 begins, so with an odd number of parts it gets one more: three parts are shared 2 and
  // 1.
  EXPECT_EQ(slaves[1].requests().size(), parts.size() / 2);
  std::multiset<std::string> once(sent.begin(), sent.end());
  // Comparing multisets ignores the order but notices a number that was lost as well as one that
  // was sent twice.
  EXPECT_EQ(once, std::multiset<std::string>(numbers.begin(), numbers.end()));
  EXPECT_EQ(report.participants(), 2);
}

TEST_F(Dispatch, RefusedLoginParksTheSlaveAndThePartMovesOn) {
  slaves[0].script({{FakeSlave::Way::answer, "Err: 601 Authentication Failed\r\n"}});
  slaves[1].script({{FakeSlave::Way::answer, "OK 9 2\r\n"}});
  EXPECT_EQ(send(job(make_job(0, "hi", {"111", "222"}))), 1);
  EXPECT_EQ(table[0].load, kParkedLoad);
  EXPECT_EQ(table[0].error, 0);  // no back-off: asked again at its health check
  EXPECT_EQ(table[0].retries, 0);
  ASSERT_EQ(slaves[1].requests().size(), 1u);
  // The whole part moves to the second slave, and the request is built anew with that slave's
  // login. The slave that refused does not count as a participant.
  EXPECT_EQ(numbers_of(slaves[1].requests()[0]), (std::vector<std::string>{"111", "222"}));
  EXPECT_NE(slaves[1].requests()[0].find("user=u2&passwd=S3cret2&"), std::string::npos);
  EXPECT_EQ(table[1].load, 2);
  EXPECT_EQ(report.participants(), 1);
  EXPECT_EQ(report.ids(1), (std::vector<uint32_t>{9}));
}

TEST_F(Dispatch, FailedSendsBackOffAndGoToTheOtherSlave) {
  struct Case {
    const char* name;
    FakeSlave::Reply reply;
  };
  const Case cases[] = {
      {"garbage", {FakeSlave::Way::answer, "garbage\r\n"}},
      {"error answer", {FakeSlave::Way::answer, "Err: 602 Parse Error\r\n"}},
      {"too long", {FakeSlave::Way::answer, "OK 1 2 " + std::string(400, 'x')}},
      {"closed without a word", {FakeSlave::Way::close, ""}},
      {"cut answer", {FakeSlave::Way::answer, "OK 57"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works on a copy of the table with a dispatcher of its own. Otherwise the back-off
    // from the first case would still be on slave 1 in the next one.
    LoadTable fresh = table;
    Dispatcher d{fresh, choice, report, {}, [this] { return clock; }};
    choice = {};
    report.clear();
    slaves[0].script({c.reply});
    slaves[1].script({{FakeSlave::Way::answer, "OK 8 1\r\n"}});
    // The fake slaves keep their requests over all the cases, so only the difference tells what
    // this one sent.
    size_t before = slaves[1].requests().size();
    write_job_file("/var/tmp/fileFail-0-2", make_job(0, "hi", {"111"}));
    EXPECT_EQ(lb_send_api(d, 0, "/var/tmp/fileFail-0-2", 2), 1);
    // Unlike a refused login, each of these failures counts as an error and a retry, besides
    // parking the slave.
    EXPECT_EQ(fresh[0].error, -1);
    EXPECT_EQ(fresh[0].retries, 1);
    EXPECT_EQ(fresh[0].age, 1);
    EXPECT_EQ(fresh[0].load, kParkedLoad);
    EXPECT_EQ(fresh[0].jobs, 0);
    EXPECT_EQ(slaves[1].requests().size(), before + 1);
    EXPECT_EQ(report.participants(), 1);
    EXPECT_EQ(report.ids(1), (std::vector<uint32_t>{8}));
  }
}

TEST_F(Dispatch, ASlaveThatNeverAnswersCountsAsAccepted) {
  slaves[0].script({{FakeSlave::Way::silent, ""}});
  EXPECT_EQ(send(job(make_job(0, "hi", {"111"}))), 1);
  EXPECT_TRUE(logged("lblog: ERROR(127.0.0.1): \nFailed to Receive"));
  // The request had already reached the first slave, so offering it to the second could send the
  // message twice. The silent slave counts as a participant, but there is no id to report.
  EXPECT_TRUE(slaves[1].requests().empty());
  EXPECT_EQ(table[0].jobs, 1);
  EXPECT_EQ(table[0].error, 0);
  EXPECT_EQ(report.participants(), 1);
  EXPECT_TRUE(report.ids(0).empty());
}

TEST_F(Dispatch, NoSlaveTakesIt) {
  slaves[0].script({{FakeSlave::Way::close, ""}});
  slaves[1].script({{FakeSlave::Way::close, ""}});
  // Slave 3 listens nowhere.
  apply_lb_change_line(table, "slave3 enable u p 127.0.0.1 1");
  std::string path = job(make_job(0, "hi", {"111"}));
  EXPECT_EQ(send(path), 0);
  // The job file is removed even though nobody took the job, so it can't be tried again from the
  // same file.
  EXPECT_FALSE(unit_exists(path));
  EXPECT_TRUE(logged("Failed to Connect"));
  EXPECT_TRUE(logged("debug: Max attempt Reached")) << log->all();
  EXPECT_TRUE(logged("1 recipients of /var/tmp/fileAb12Cd-77-0-3 not sent"));
  // Closing the connection and refusing it both mark the slave, so all three entries carry the
  // error.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(table[static_cast<size_t>(i)].error, -1) << i;
  std::optional<std::string> ids;
  EXPECT_EQ(report.outcome(77, table, ids).mode, kLbNoSlave);
}

TEST_F(Dispatch, BrokenJobFilesAreRemovedAndSendNothing) {
  std::string whole = encode_job_file(make_job(0, "hello", {"111", "222"}));
  std::string lying = whole;
  // The text length is a big-endian number in bytes 8 to 11. Changing the last byte turns 5 into
  // 100; setting the first one to 0xff makes it negative.
  lying[11] = 100;  // a text length beyond the file
  std::string negative = whole;
  negative[8] = '\xff';
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    size_t numbers;
  };
  // The header takes 12 bytes and "hello" 5, so a cut at 17 leaves a whole text without
  // recipients. A cut in the last recipient loses only that one. "1,2" is left out because its
  // comma would split it in the request's list.
  const Case cases[] = {
      {"cut in the header", whole.substr(0, 7), 0, 0},
      {"cut in the text", whole.substr(0, 14), 0, 0},
      {"lying text length", lying, 0, 0},
      {"negative text length", negative, 0, 0},
      {"no recipients", whole.substr(0, 17), 0, 0},
      {"last record cut", whole.substr(0, whole.size() - 20), 1, 1},
      {"empty and unlistable numbers left out",
       encode_job_file(make_job(0, "hello", {"", "1,2", "333"})), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = slaves[0].requests().size() + slaves[1].requests().size();
    write_unit("/var/tmp/fileBad-0-2", c.bytes);
    EXPECT_EQ(send("/var/tmp/fileBad-0-2"), c.result);
    EXPECT_FALSE(unit_exists("/var/tmp/fileBad-0-2"));
    std::vector<std::string> all = slaves[0].requests();
    for (const std::string& r : slaves[1].requests()) all.push_back(r);
    // A usable job makes one request on one of the two slaves, and a broken one makes none.
    EXPECT_EQ(all.size(), before + (c.numbers > 0 ? 1 : 0));
    if (c.numbers > 0) {
      EXPECT_EQ(numbers_of(all.back()).size(), c.numbers);
    }
  }
  EXPECT_EQ(send("/var/tmp/fileMissing-0-2"), 0);
  // A path outside the temporary directories is never touched.
  write_unit("/var/config/precious", whole);
  EXPECT_EQ(send("/var/config/precious"), 0);
  // The path starts like a permitted one but leads out through "..". In contrast to the broken
  // files, a refused path is not removed.
  EXPECT_EQ(send("/var/tmp/../config/precious"), 0);
  EXPECT_TRUE(unit_exists("/var/config/precious"));
}

TEST_F(Dispatch, ATextThatLeavesNoRoomFails) {
  // The fields up to "&to=" take 58 bytes, so with 5100 of text the request is past 5120 before a
  // single number is added.
  std::string path = job(make_job(0, std::string(5100, 'a'), {"111"}));
  EXPECT_EQ(send(path), 0);
  EXPECT_TRUE(slaves[0].requests().empty());
  EXPECT_FALSE(unit_exists(path));
}

// Stands in for msgcore: it notes what it is told and asked, and gives out the prepared answers
// one by one. When they run out it returns nothing, as if no answer had come.
class FakeMsgcore : public MsgcoreLink {
 public:
  void tell(std::string_view text) override { told.emplace_back(text); }
  std::optional<std::string> ask(std::string_view text, double) override {
    asked.emplace_back(text);
    if (answers.empty()) return std::nullopt;
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<std::string> told;
  std::vector<std::string> asked;
  std::deque<std::string> answers;
};

class Rounds : public Dispatch {
 protected:
  // The balancer reads the modem bytes, queue size and time through this fixture, so a test can
  // change them between rounds without building a new balancer.
  Balancer make() {
    BalancerSetup setup;
    setup.modem_count = 4;
    setup.modem_bytes = modems;
    setup.queue_bytes = [this] { return queue; };
    setup.now = [this] { return clock; };
    return Balancer(table, msgcore, setup);
  }
  unsigned char modems[4] = {'1', '0', '0', '0'};
  long queue = 0;
  FakeMsgcore msgcore;
};

TEST_F(Rounds, FirstRoundAnnouncesTheBalancer) {
  Balancer balancer = make();
  EXPECT_EQ(balancer.round(), kFirstRoundPause);
  EXPECT_TRUE(msgcore.told.empty());
  EXPECT_EQ(balancer.round(), kIdlePause);  // queue empty: load 0 of 1 modem
  // The announcement comes with the second round and not the first, which just returns its pause.
  EXPECT_EQ(msgcore.told, (std::vector<std::string>{"LB_UP"}));
  EXPECT_TRUE(msgcore.asked.empty());
}

TEST_F(Rounds, JobsWhileOverloadedThenTheReportAlone) {
  Balancer balancer = make();
  queue = 3328 * 4;  // the first pass: 4 of 4 modems
  slaves[0].script({{FakeSlave::Way::answer, "OK 57 3\r\n"}});
  write_job_file("/var/tmp/fileQ1w2E3-77-0-3", make_job(0, "hi", {"111"}));
  // The ending "api" behind the path marks an interface job and is not part of the file name.
  // "NOJOBS" comes with its closing zero byte, hence the explicit length.
  msgcore.answers = {"/var/tmp/fileQ1w2E3-77-0-3api", std::string("NOJOBS\0", 7)};
  EXPECT_EQ(balancer.round(), kJobPause);
  EXPECT_EQ(msgcore.asked, (std::vector<std::string>{"LB_OK"}));
  ASSERT_EQ(slaves[0].requests().size(), 1u);
  EXPECT_NE(slaves[0].requests()[0].find("&priority=3&"), std::string::npos);
  EXPECT_TRUE(balancer.report_pending());
  EXPECT_TRUE(unit_exists(kLoadTableFile));

  // The next job request carries the report; NOJOBS leaves nothing pending.
  EXPECT_EQ(balancer.round(), kJobPause);
  // 77 is the message id from the job file's name and 57 the id from the slave's answer. The
  // report rides on the next request for work and needs no message of its own.
  EXPECT_EQ(msgcore.asked.back(), "LB_OK request 77 0 127.0.0.1:1:57");
  EXPECT_FALSE(balancer.report_pending());

  // A web-form job (no message id), then the master has room again.
  write_job_file("/var/tmp/fileR5t6Y7-0-1", make_job(0, "hi", {"222"}));
  // The path is 23 characters long and three zero bytes follow, which must be cut off before the
  // file is opened.
  msgcore.answers = {std::string("/var/tmp/fileR5t6Y7-0-1\0\0\0", 26)};
  EXPECT_EQ(balancer.round(), kJobPause);
  EXPECT_EQ(msgcore.asked.back(), "LB_OK");
  // With the queue empty the balancer no longer asks for jobs, so the pending report can't ride on
  // a request and is told by itself.
  queue = 0;
  EXPECT_EQ(balancer.round(), kIdlePause);
  ASSERT_EQ(msgcore.told.size(), 1u);
  EXPECT_TRUE(msgcore.told[0].starts_with("LB_OK reply 0 ")) << msgcore.told[0];
  EXPECT_FALSE(balancer.report_pending());
}

TEST_F(Rounds, AllModemsDownAndNoUsableSlave) {
  Balancer balancer = make();
  balancer.round();  // the first pass counts every modem
  modems[0] = '0';
  EXPECT_EQ(balancer.round(), kJobPause);  // load 1000: a job is asked for
  EXPECT_EQ(table[kMasterEntry].load, kAllModemsDownLoad);
  ASSERT_EQ(msgcore.asked.size(), 1u);  // no answer: nothing pending
  EXPECT_FALSE(balancer.report_pending());
  // With both slaves failed there is nobody to pass a job to, so none is asked for although the
  // master is still overloaded.
  record_failure(table[0], clock);
  record_failure(table[1], clock);
  EXPECT_EQ(balancer.round(), kIdlePause);
  EXPECT_EQ(msgcore.asked.size(), 1u);
}

}  // namespace
}  // namespace zept::spreader
