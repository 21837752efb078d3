// The job queue: order of leaving, limits, counters, the load balancer
// exchange and cancelling, against fakes of the parts it hands work to.
#include <gtest/gtest.h>

#include <sys/shm.h>

#include <filesystem>
#include <memory>

#include "job_queue.h"
#include "wire/job_reference.h"
#include "msgcore_test_root.h"

using namespace zept;
using namespace zept::msgcore;
using namespace msgcore_test;
namespace fs = std::filesystem;

namespace {

// Builds the stored text of one request. The third field is computed from the text so that it
// agrees with the fourth: "low" gives "admin)|(0)|(3)|(low)|(NUMBER:7:1234567)" and so on. The 7
// is likewise the digit count of the number after it, so change both together.
std::string request_text(const std::string& text) {
  return "admin)|(0)|(" + std::to_string(text.size()) + ")|(" + text +
         ")|(NUMBER:7:1234567)|(NAME:0:)|(GROUP:0:)|(";
}

// The base class gives every test a fresh database and fresh fakes, so what the fakes recorded
// starts empty and no test depends on another.
class MsgcoreJobQueue : public QueueTest {
 protected:

  // Writes a request file and queues "send-sms [api ]<path>" while busy.
  std::string queue(const std::string& name, const std::string& text, bool interface = false) {
    // The file name carries data that the queue reads: in "refused-9-0-2" the 9 comes back as the
    // status id and the last 2 is the priority. Names made up for new tests must keep this shape.
    std::string path = "/var/tmp/" + name;
    test::write_file(host(path), request_text(text));
    // Marking a job as in progress first keeps the request in the table, so a test decides itself
    // when a job leaves by calling next_job_requested().
    queue_->set_job_in_progress(true);
    return queue_->queue_request(std::string("send-sms ") + (interface ? "api " : "") + path);
  }
  // Lists the references handed to the transceiver, in sending order. A web-form reference is
  // padded to a fixed size, so going through c_str() cuts it at the first NUL; comparing the whole
  // bytes with a plain path would fail.
  std::vector<std::string> mlink_paths() const {
    std::vector<std::string> paths;
    for (const Sent& sent : outlets_.sent)
      if (sent.to == Sent::kMlink) paths.push_back(std::string(sent.bytes.c_str()));
    return paths;
  }
  // Counts the table itself rather than asking counters(), so a test can notice when the two
  // disagree.
  int64_t rows() { return queue_->database().query_int("select count(*) from job_table", {}); }

};

// SQLite keeps the text of the CREATE statement in sqlite_master, spacing included, so even the
// two blanks before dt_time are part of the comparison.
TEST_F(MsgcoreJobQueue, TheTableIsCreatedWithItsExactStatement) {
  std::string sql;
  queue_->database().run("select sql from sqlite_master where name='job_table'", {},
                         [&](Statement& s) { sql = s.column_text(0); return false; });
  EXPECT_EQ(sql,
            "CREATE TABLE job_table (job_header varchar(300), modem_index INTEGER, priority "
            "INTEGER,  dt_time datetime, job_data varchar(5120))");
}

TEST_F(MsgcoreJobQueue, HigherPrioritiesLeaveFirstOnePerNextJobRequest) {
  EXPECT_EQ(queue("fileA-0-0-1", "low"), "OK");
  EXPECT_EQ(queue("fileB-0-0-3", "high"), "OK");
  EXPECT_EQ(queue("fileC-0-0-2", "normal"), "OK");
  EXPECT_EQ(rows(), 3);
  EXPECT_FALSE(fs::exists(host("/var/tmp/fileA-0-0-1"))) << "a queued request file is removed";
  EXPECT_EQ(queue_->counters().total, 3);
  // The first four lines are total, low, normal and high, and the sixth follows to_mlink. Three
  // queued jobs, one of each priority, therefore give 3, 1, 1, 1 and nothing handed over yet.
  EXPECT_EQ(test::read_file(host("/var/run/job_stats_file")), "3\n1\n1\n1\n0\n0");

  // Busy: nothing leaves until the transceiver asks.
  queue_->create_job_from_pending_jobs(JobDestination::transceiver);
  EXPECT_TRUE(outlets_.sent.empty());

  std::vector<std::string> expected = {"/var/tmp/fileB-0-0-3.job", "/var/tmp/fileC-0-0-2.job",
                                       "/var/tmp/fileA-0-0-1.job"};
  for (size_t i = 0; i < expected.size(); ++i) {
    // Each request releases one job although the state stays busy throughout: after pass i exactly
    // i + 1 references have been sent.
    queue_->next_job_requested();
    ASSERT_EQ(mlink_paths().size(), i + 1);
    EXPECT_EQ(mlink_paths()[i], expected[i]);
    EXPECT_EQ(outlets_.sent[i].bytes.size(), 100u) << "a web-form job reference is 100 bytes";
    EXPECT_EQ(outlets_.sent[i].modem, 1);
    EXPECT_TRUE(queue_->job_in_progress());
  }
  // The row's text was written back to the request path before expansion.
  EXPECT_EQ(expander_.expanded[0].content, request_text("high"));
  EXPECT_EQ(expander_.expanded[0].command, "send-sms /var/tmp/fileB-0-0-3");
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(test::read_file(host("/var/run/job_stats_file")), "0\n0\n0\n0\n0\n3");
}

TEST_F(MsgcoreJobQueue, AJobIsInProgressOnlyOnceTheTransceiverHasItsReference) {
  queue("lost-0-0-2", "one");
  queue("kept-0-0-2", "two");
  queue_->set_job_in_progress(false);
  // The fake still records the attempt in its sent list but returns false, which is why the path
  // shows up below while the queue counts nothing as handed over.
  outlets_.mlink_accepts = false;
  queue_->next_job_requested();
  ASSERT_EQ(mlink_paths(), std::vector<std::string>{"/var/tmp/lost-0-0-2.job"});
  EXPECT_FALSE(queue_->job_in_progress()) << "a failed send leaves the queue idle";
  EXPECT_EQ(queue_->counters().to_mlink, 0);
  EXPECT_TRUE(test::read_file(host("/var/run/job_stats_file")).ends_with("\n0"));

  // The job whose send failed is handed first when the transceiver asks
  // again (and it is no new job for the counter), then the next one.
  outlets_.mlink_accepts = true;
  queue_->next_job_requested();
  EXPECT_EQ(mlink_paths().back(), "/var/tmp/lost-0-0-2.job");
  EXPECT_TRUE(queue_->job_in_progress());
  // The counter moves 0, 0, 1 over the three requests: the failed send adds nothing, the repeated
  // hand-over of the same job adds nothing, and only the second job raises it.
  EXPECT_EQ(queue_->counters().to_mlink, 0);
  queue_->next_job_requested();
  EXPECT_EQ(mlink_paths().back(), "/var/tmp/kept-0-0-2.job");
  EXPECT_TRUE(queue_->job_in_progress());
  EXPECT_EQ(queue_->counters().to_mlink, 1);
  EXPECT_EQ(test::read_file(host("/var/run/job_stats_file")), "0\n0\n0\n0\n0\n1");
}

// With equal priorities the order of queueing decides. All three jobs are requested before the
// check, so the list shows the complete sending order.
TEST_F(MsgcoreJobQueue, SamePriorityLeavesInArrivalOrder) {
  queue("first-0-0-2", "one");
  queue("second-0-0-2", "two");
  queue("third-0-0-2", "three");
  for (int i = 0; i < 3; ++i) queue_->next_job_requested();
  EXPECT_EQ(mlink_paths(), (std::vector<std::string>{"/var/tmp/first-0-0-2.job",
                                                     "/var/tmp/second-0-0-2.job",
                                                     "/var/tmp/third-0-0-2.job"}));
}

// The count is the number of waiting priority-3 jobs and the flag only says whether there are any.
// With two queued, the count goes 2, 1, 0 while the flag goes 1, 1, 0, so the flag must not drop
// when the first of them leaves.
TEST_F(MsgcoreJobQueue, HighPriorityFlagFollowsQueuedPriorityThreeJobs) {
  EXPECT_EQ(queue_->high_priority_flag(0), 0);
  queue("urgent1-0-0-3", "a");
  EXPECT_EQ(queue_->high_priority_flag(0), 1);
  queue("urgent2-0-0-3", "b");
  EXPECT_EQ(queue_->high_priority_count(0), 2);
  queue_->next_job_requested();
  EXPECT_EQ(queue_->high_priority_flag(0), 1) << "one priority-3 job still waits";
  queue_->next_job_requested();
  EXPECT_EQ(queue_->high_priority_flag(0), 0);
  EXPECT_EQ(queue_->high_priority_count(0), 0);
}

// Sizes from 1 to 5120 bytes are accepted, both ends included, and 0 and 5121 are refused. SQLite
// does not enforce the varchar(5120) of the table, so the limit has to be checked before the
// insert. A refusal still answers "OK"; the caller learns of it through the error status.
TEST_F(MsgcoreJobQueue, RequestFilesOfWrongSizeAreDeletedAndNeverQueued) {
  struct Case {
    size_t size;
    bool queued;
  } cases[] = {{0, false}, {1, true}, {5120, true}, {5121, false}};
  int64_t expected_rows = 0;
  for (const Case& c : cases) {
    std::string path = "/var/tmp/sized" + std::to_string(c.size) + "-5-0-2";
    // The content is plain filler without any request fields, so acceptance here depends on the
    // size alone.
    test::write_file(host(path), std::string(c.size, 'x'));
    queue_->set_job_in_progress(true);
    // The status list is emptied for each case so that the size check below sees only this case's
    // entry, while expected_rows keeps growing: 0, 1, 2, 2.
    status_.statuses.clear();
    EXPECT_EQ(queue_->queue_request("send-sms api " + path), "OK");
    EXPECT_FALSE(fs::exists(host(path))) << c.size;
    if (c.queued) ++expected_rows;
    EXPECT_EQ(rows(), expected_rows) << c.size;
    if (!c.queued) {
      ASSERT_EQ(status_.statuses.size(), 1u) << c.size;
      EXPECT_EQ(status_.statuses[0].id, 5u);
      EXPECT_EQ(status_.statuses[0].code, kStatusError);
    }
  }
}

TEST_F(MsgcoreJobQueue, FullDatabaseRefusesWithTheMarkerUntilAJobLeaves) {
  // This job has to be queued before the file grows, because afterwards the queue refuses new ones
  // and there would be nothing left to take out at the end.
  queue("waiting-0-0-2", "already queued");
  // Grow the file past its limit with a table of our own.
  queue_->database().exec("create table filler (b blob); insert into filler values (zeroblob(4300000));");
  // Guards the set-up: the limit is 4194303 bytes, one below 4 MiB, and if the filler did not push
  // the file past it the refusal below would prove nothing.
  ASSERT_GT(fs::file_size(host("/var/Jobs/PendingJobs.db")), 4194303u);

  EXPECT_EQ(queue("refused-9-0-2", "too late", /*interface=*/true), "OK");
  EXPECT_EQ(rows(), 1);
  EXPECT_FALSE(fs::exists(host("/var/tmp/refused-9-0-2")));
  EXPECT_TRUE(fs::exists(host("/var/Jobs/jobfull")));
  ASSERT_EQ(status_.statuses.size(), 1u);
  EXPECT_EQ(status_.statuses[0].id, 9u);
  EXPECT_EQ(status_.statuses[0].code, kStatusSystemBusy);

  // The filler table is still there, so the file is still over its limit. The marker goes because
  // a job left, not because the file became smaller.
  queue_->next_job_requested();
  EXPECT_FALSE(fs::exists(host("/var/Jobs/jobfull"))) << "removed when a job left the queue";
}

TEST_F(MsgcoreJobQueue, RequestNamesOutsideTheTemporaryDirectoriesAreRefusedAndUntouched) {
  test::write_file(host("/var/config/precious-0-0-2"), "keep me");
  // The names end in a well-formed "-0-0-2" except for the empty one, so it is the directory that
  // gets them refused. The second starts with an allowed directory and climbs out again, which a
  // plain prefix comparison would let through.
  for (const std::string path : {"/var/config/precious-0-0-2", "/var/tmp/../config/precious-0-0-2",
                                 "var/tmp/relative-0-0-2", ""}) {
    queue_->set_job_in_progress(true);
    EXPECT_EQ(queue_->queue_request("send-sms " + path), "ERROR:Invalid request file") << path;
  }
  EXPECT_EQ(test::read_file(host("/var/config/precious-0-0-2")), "keep me");
  EXPECT_EQ(rows(), 0);
}

TEST_F(MsgcoreJobQueue, InterfaceJobsGoToTheTransceiverWithTheirPrefix) {
  queue("iface-42-0-2", "hello", /*interface=*/true);
  queue_->next_job_requested();
  ASSERT_EQ(outlets_.sent.size(), 1u);
  // An interface reference has no padding: it is the 29 characters of text plus one NUL, 30 bytes,
  // unlike the 100 bytes of the web form.
  EXPECT_EQ(outlets_.sent[0].bytes, std::string("api /var/tmp/iface-42-0-2.job") + '\0');
}

TEST_F(MsgcoreJobQueue, AnInvalidRecipientSetsStatus606AndSendsNothing) {
  expander_.invalid_recipient = true;
  queue("bad-13-0-2", "hello", /*interface=*/true);
  queue_->next_job_requested();
  EXPECT_TRUE(outlets_.sent.empty());
  EXPECT_FALSE(queue_->job_in_progress());
  // The fake expander writes the job file before it reports the bad recipient, so its absence
  // shows that the queue removed it.
  EXPECT_FALSE(fs::exists(host("/var/tmp/bad-13-0-2.job")));
  ASSERT_EQ(status_.statuses.size(), 1u);
  EXPECT_EQ(status_.statuses[0].code, kStatusInvalidRecipient);
  EXPECT_EQ(status_.statuses[0].id, 13u);
}

TEST_F(MsgcoreJobQueue, ARowWithoutDataIsPassedOverAndStays) {
  // The row is written straight into the table because the queue itself refuses empty requests.
  // Priority 3 puts it ahead of the normal job, so it would block the queue if it were not passed
  // over.
  queue_->database().run(
      "insert into job_table values ('send-sms /var/tmp/empty-0-0-3', 0, 3, '26/01/01:00:00:00', '')", {});
  queue("normal-0-0-2", "text");
  // A second queue object opens the same database. The database has to be opened before the
  // counters can be read from its table, and only then are jobs requested.
  JobQueue restarted(QueueServices{outlets_, expander_, broadcasts_, status_});
  ASSERT_EQ(restarted.init_sqlite(), SQLITE_OK);
  restarted.init_counters_from_table();
  restarted.next_job_requested();
  EXPECT_EQ(mlink_paths(), std::vector<std::string>{"/var/tmp/normal-0-0-2.job"});
  EXPECT_EQ(rows(), 1) << "the empty row stays";
}

TEST_F(MsgcoreJobQueue, RowsOfAnEarlierRunAreCountedAndTaken) {
  queue("old1-0-0-1", "low");
  queue("old3-0-0-3", "high");
  // This destroys the queue that queue_ points to, so queue_ must not be used from here on. The
  // restart below builds a JobQueue directly, since a new TestQueue would delete the database file
  // together with the rows under test.
  test_queue_.reset();  // the server ends

  JobQueue restarted(QueueServices{outlets_, expander_, broadcasts_, status_});
  ASSERT_EQ(restarted.init_sqlite(), SQLITE_OK);
  restarted.init_counters_from_table();
  EXPECT_EQ(restarted.counters().total, 2);
  EXPECT_EQ(restarted.counters().low, 1);
  EXPECT_EQ(restarted.counters().high, 1);
  // No flag segment is attached to this queue, yet the count of waiting priority-3 jobs is rebuilt
  // from the table.
  EXPECT_EQ(restarted.high_priority_count(0), 1);
  EXPECT_EQ(test::read_file(host("/var/run/job_stats_file")), "2\n1\n0\n1\n0\n0");
  restarted.next_job_requested();
  restarted.next_job_requested();
  EXPECT_EQ(mlink_paths(), (std::vector<std::string>{"/var/tmp/old3-0-0-3.job", "/var/tmp/old1-0-0-1.job"}));
}

TEST_F(MsgcoreJobQueue, LoadBalancerExchange) {
  // An empty queue answers NOJOBS and makes the state busy.
  queue_->handle_lb_message("LB_OK request");
  ASSERT_EQ(outlets_.sent.size(), 1u);
  EXPECT_EQ(outlets_.sent[0].to, Sent::kSpreader);
  EXPECT_EQ(outlets_.sent[0].bytes, std::string("NOJOBS") + '\0');
  EXPECT_TRUE(queue_->job_in_progress());

  queue("dist-0-0-2", "to a slave");
  queue("dist2-21-0-2", "to a slave", /*interface=*/true);
  outlets_.sent.clear();

  // reply, 12, -1, ERROR: status 7, the kept-back record is dropped, no job taken.
  queue_->handle_lb_message("LB_OK reply 12 -1 ERROR");
  EXPECT_TRUE(outlets_.sent.empty());
  ASSERT_EQ(status_.statuses.size(), 1u);
  EXPECT_EQ(status_.statuses[0].id, 12u);
  EXPECT_EQ(status_.statuses[0].code, kStatusDistributionError);
  // The fake notes a discarded distribution as -1 and a completed one as the value it was given,
  // so this entry means discard, not a value of -1.
  EXPECT_EQ(expander_.distributions, std::vector<int>{-1});

  // request, 12, 2: status 8, distribution value 5, and the next job's reference.
  queue_->handle_lb_message("LB_OK request 12 2");
  EXPECT_EQ(status_.statuses.back().code, kStatusToSlaves);
  // The value passed on depends on the mode: mode 2 completes the distribution with 5, while mode
  // 0 with a full result completes it with 3 further down.
  EXPECT_EQ(expander_.distributions.back(), 5);
  ASSERT_EQ(outlets_.sent.size(), 1u);
  EXPECT_EQ(outlets_.sent[0].to, Sent::kSpreader);
  EXPECT_EQ(outlets_.sent[0].bytes, job_reference("/var/tmp/dist-0-0-2.job"));
  EXPECT_EQ(expander_.expanded.back().destination, JobDestination::load_balancer);
  EXPECT_EQ(queue_->counters().to_lb, 1);

  // Mode 0 with a full result: status 6 with the slave's address, number and id.
  queue_->handle_lb_message("LB_OK request 14 0 10.0.0.7:3:991");
  const auto& single = status_.statuses.back();
  EXPECT_EQ(single.code, kStatusToSlave);
  EXPECT_EQ(single.outcome.slave_address, "10.0.0.7");
  EXPECT_EQ(single.outcome.slave_number, 3);
  EXPECT_EQ(single.outcome.slave_message_id, 991u);
  EXPECT_EQ(expander_.distributions.back(), 3);
  // The balancer gets the interface mark as "api" appended to the job path, whereas the
  // transceiver gets it as an "api " prefix.
  EXPECT_EQ(outlets_.sent.back().bytes, std::string("/var/tmp/dist2-21-0-2.jobapi") + '\0');
}

TEST_F(MsgcoreJobQueue, LoadBalancerMessagesThatRecordNothing) {
  // The queue is empty, so a message that takes a job shows up as one NOJOBS answer and any other
  // message as no answer at all. Earlier answers leave the state busy, and the later cases show
  // that this does not stop the balancer from being answered.
  struct Case {
    const char* text;
    bool takes_job;
  } cases[] = {
      {"LB_UP", false},
      {"LB_UP LB_OK request", false},
      {"hello", false},
      {"LB_OK", true},
      {"LB_OK garbage", false},
      {"LB_OK request 12", false},
      {"LB_OK request 12 0", true},           // mode 0 without a result
      {"LB_OK request 12 0 10.0.0.1", true},  // mode 0 without two ':'
      {"LB_OK request 12 1", true},           // mode 1 without a result
      {"LB_OK reply 12 -1 fine", false},      // -1 without ERROR
      {"LB_OK request abc xyz", true},
      {"LB_OK reply 12 9 x", false},
      {"LB_OK nonsense 12 2", false},
      {"", false},
  };
  for (const Case& c : cases) {
    outlets_.sent.clear();
    // Statuses and distributions are deliberately not cleared between cases: they must stay empty
    // over the whole table.
    queue_->handle_lb_message(c.text);
    EXPECT_TRUE(status_.statuses.empty()) << c.text;
    EXPECT_TRUE(expander_.distributions.empty()) << c.text;
    EXPECT_EQ(outlets_.sent.size(), c.takes_job ? 1u : 0u) << c.text;
  }
}

TEST_F(MsgcoreJobQueue, CancellingJobsByPriority) {
  queue("c1-0-0-1", "a");
  queue("c2-0-0-2", "b");
  queue("c3-0-0-2", "c");
  queue("c4-0-0-3", "d");

  // Cancelling a priority that no job has is still a success and changes neither the rows nor the
  // counters.
  EXPECT_EQ(queue_->cancel_jobs("4"), "SUCCESS");
  EXPECT_EQ(rows(), 4);
  EXPECT_EQ(queue_->counters().total, 4);
  EXPECT_EQ(queue_->counters().normal, 2);

  EXPECT_EQ(queue_->cancel_jobs("2"), "SUCCESS");
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(queue_->counters().normal, 0);
  EXPECT_EQ(queue_->counters().total, 2);
  EXPECT_EQ(queue_->counters().low, 1);
  EXPECT_EQ(test::read_file(host("/var/run/job_stats_file")), "2\n1\n0\n1\n0\n0");

  EXPECT_EQ(queue_->cancel_jobs("-1"), "ERROR");
  // "0" cancels every priority, so a lenient conversion that turned "abc" into 0 would empty the
  // whole queue.
  EXPECT_EQ(queue_->cancel_jobs("abc"), "ERROR") << "a word that is not a number deletes nothing";
  EXPECT_EQ(rows(), 2);

  EXPECT_EQ(queue_->high_priority_flag(0), 1);
  EXPECT_EQ(queue_->cancel_jobs("3"), "SUCCESS");
  EXPECT_EQ(queue_->high_priority_flag(0), 0) << "no cancelled job keeps the transceiver waiting";

  // Only the low-priority job is left by now, the rows having gone 4, 2, 1, and "0" takes it as
  // well.
  EXPECT_EQ(queue_->cancel_jobs("0"), "SUCCESS");
  EXPECT_EQ(rows(), 0);
  const JobCounters& counters = queue_->counters();
  EXPECT_EQ(counters.total + counters.low + counters.normal + counters.high, 0);
}

TEST_F(MsgcoreJobQueue, QueuedBroadcastsAreBuiltAndReferencedByTheirKind) {
  test::write_file(host("/var/tmp/pending"), "broadcast record");
  ASSERT_EQ(queue_->queue_broadcast("/var/tmp/pending", true, "alice", 2, 0), 1);
  EXPECT_FALSE(fs::exists(host("/var/tmp/pending")));
  queue_->next_job_requested();
  ASSERT_EQ(broadcasts_.built.size(), 1u);
  // The original file is already gone, so this text went through the table and was written out
  // again for the builder to read.
  EXPECT_EQ(broadcasts_.built[0].content, "broadcast record");
  EXPECT_EQ(broadcasts_.built[0].user, "alice");
  EXPECT_TRUE(broadcasts_.built[0].from_sms);
  ASSERT_EQ(outlets_.sent.size(), 1u);
  EXPECT_EQ(outlets_.sent[0].bytes.size(), 120u);
  EXPECT_EQ(std::string(outlets_.sent[0].bytes.c_str()), "ISABROADCASTTRIGGER 0 /var/tmp/broadcast.job");
  EXPECT_FALSE(fs::exists(host("/var/tmp/ISABROADCASTTRIGGER"))) << "the record file is removed";

  // Without recipients: status 611 and nothing sent.
  broadcasts_.has_recipients = false;
  test::write_file(host("/var/tmp/pending"), "another");
  queue_->queue_broadcast("/var/tmp/pending", false, "bob", 1, 0);
  queue_->next_job_requested();
  EXPECT_EQ(outlets_.sent.size(), 1u);
  // This has to be an ASSERT, because calling back() on an empty vector is undefined.
  ASSERT_FALSE(status_.statuses.empty());
  EXPECT_EQ(status_.statuses.back().code, kStatusBroadcastError);
}

}  // namespace
