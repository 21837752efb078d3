// The job handed to the transceiver last is remembered (/var/run/handed_jobs)
// until the transceiver is seen to hold it: a reference that died with a
// transceiver, or with msgcore, is handed again when a transceiver asks for
// work, and only then does the next queued job leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "job_queue.h"
#include "msgcore_test_root.h"
#include "wire/handed_jobs.h"
#include "wire/job_reference.h"
#include "wire/unfinished_jobs.h"

using namespace zept;
using namespace zept::msgcore;
using namespace msgcore_test;
namespace fs = std::filesystem;

namespace {

// Checks the record of handed jobs in two layers: the file format by itself, then the job queue
// that relies on it. A queued job leaves on next_job_requested(), which sends its reference
// through outlets_ and writes the same bytes to the record. At the next request an entry is
// dropped if the job file is gone or the transceiver holds the job, and sent again otherwise. The
// tests steer this with transceiver_alive and by deleting job files. All of them share files below
// the test root, so the order of writing, handing and removing matters.
TEST(WireHandedJobs, WhatIsWrittenIsReadBackByteForByte) {
  test_root();
  // Two entries name modem 1 and both must come back in their order: the record is a list, not one
  // place per modem.
  std::vector<HandedJob> jobs = {{1, job_reference("/var/tmp/a-0-2")},
                                 {1, interface_job_reference("/var/tmp/b-7-0-2")},
                                 {8, queued_broadcast_reference(0, "/var/tmp/c-9-0-3")}};
  ASSERT_TRUE(write_handed_jobs(jobs));
  std::vector<HandedJob> back = read_handed_jobs();
  // Must stop the test on a mismatch, since the loop below indexes both lists.
  ASSERT_EQ(back.size(), jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(back[i].modem, jobs[i].modem) << i;
    EXPECT_EQ(back[i].datagram, jobs[i].datagram) << i;
  }
  ASSERT_TRUE(write_handed_jobs({}));
  EXPECT_FALSE(fs::exists(host(kHandedJobsFile))) << "an empty record is no file";
  EXPECT_TRUE(read_handed_jobs().empty());
}

TEST(WireHandedJobs, ReadingStopsAtTheFirstEntryThatIsNotWhole) {
  test_root();
  // An entry is the modem, a blank, the byte count, a line end, that many bytes and another line
  // end: here modem 1 with the 3 bytes abc.
  const std::string whole = "1 3\nabc\n";
  struct Case {
    std::string tail;
    const char* why;
  } cases[] = {
      {"1 99\nshort\n", "fewer bytes than announced"},
      {"1 3\nabcd", "no line end after the bytes"},
      {"0 3\nabc\n", "modem 0"},
      {"9 3\nabc\n", "modem 9"},
      {"1 0\n\n", "an empty reference"},
      {"1 x\nabc\n", "a count that is no number"},
      {"1 3abc\n", "no line end after the count"},
      {"13\nabc\n", "no blank before the count"},
  };
  for (const Case& c : cases) {
    // The broken entry stands between two whole ones. Getting exactly one back shows that the
    // entry before it is kept and that reading does not pick up again after it. Even with the 8
    // bytes of the last entry, 1 99 is followed by just 14 bytes, so it stays short.
    test::write_file(host(kHandedJobsFile), whole + c.tail + whole);
    std::vector<HandedJob> back = read_handed_jobs();
    ASSERT_EQ(back.size(), 1u) << c.why;
    EXPECT_EQ(back[0].datagram, "abc") << c.why;
  }
  // The plain file has to go first, because create_symlink fails when the name is taken. The
  // target holds a whole entry, so an empty result can only come from the link.
  fs::remove(host(kHandedJobsFile));
  fs::create_symlink(host("/var/run/elsewhere"), host(kHandedJobsFile));
  test::write_file(host("/var/run/elsewhere"), whole);
  EXPECT_TRUE(read_handed_jobs().empty()) << "a link is not read";
  fs::remove(host(kHandedJobsFile));
}

class JobHandover : public QueueTest {
 protected:
  // Marking a job as in progress first keeps the new one in the queue. Nothing leaves until a test
  // clears the mark and calls next_job_requested(). The job file gets the path given here with
  // .job added.
  void queue(const std::string& name) {
    std::string path = "/var/tmp/" + name;
    test::write_file(host(path), "admin)|(0)|(2)|(hi)|(NUMBER:3:123)|(NAME:0:)|(GROUP:0:)|(");
    queue_->set_job_in_progress(true);
    ASSERT_EQ(queue_->queue_request("send-sms " + path), "OK");
  }
  // The paths of the references the transceivers were given, in order.
  std::vector<std::string> handed() const {
    // Dereferences each decoded result, so whatever a test sends must be a valid job reference.
    std::vector<std::string> paths;
    for (const Sent& sent : outlets_.sent) paths.push_back(decode_job_reference(sent.bytes)->path);
    return paths;
  }
  // The transceiver ended a job: its job file is gone.
  void job_ended(const std::string& job_path) { fs::remove(host(job_path)); }

};

TEST_F(JobHandover, AReferenceTheTransceiverNeverHeldIsHandedAgainBeforeTheNextJob) {
  queue("one-0-0-2");
  queue("two-0-0-2");
  outlets_.transceiver_alive = false;  // the datagram dies with it
  queue_->set_job_in_progress(false);
  queue_->next_job_requested();
  ASSERT_EQ(handed(), std::vector<std::string>{"/var/tmp/one-0-0-2.job"});
  std::vector<HandedJob> record = read_handed_jobs();
  ASSERT_EQ(record.size(), 1u);
  // The record holds the very bytes that were sent, which is what lets them be handed out again
  // unchanged.
  EXPECT_EQ(record[0].datagram, outlets_.sent[0].bytes);
  EXPECT_EQ(record[0].modem, 1);

  // The next transceiver asks for work: the same bytes again, still in progress.
  outlets_.transceiver_alive = true;
  queue_->next_job_requested();
  ASSERT_EQ(handed(), (std::vector<std::string>{"/var/tmp/one-0-0-2.job", "/var/tmp/one-0-0-2.job"}));
  EXPECT_EQ(outlets_.sent[1].bytes, outlets_.sent[0].bytes);
  EXPECT_EQ(outlets_.sent[1].modem, 1);
  EXPECT_TRUE(queue_->job_in_progress());
  EXPECT_EQ(queue_->counters().total, 1) << "the second job still waits";

  // It holds the job now: the next request for work takes the next job.
  queue_->next_job_requested();
  EXPECT_EQ(handed().back(), "/var/tmp/two-0-0-2.job");
  EXPECT_EQ(queue_->counters().total, 0);
}

TEST_F(JobHandover, AJobThatEndedOrThatTheTransceiverHoldsIsNotHandedAgain) {
  // Each round leaves one reason not to hand the job again: in the first the file is gone though
  // no transceiver held it, in the second the file is there but the transceiver holds the job.
  for (bool ended : {true, false}) {
    outlets_.sent.clear();
    queue(ended ? "ended-0-0-2" : "held-0-0-2");
    queue("next-0-0-2");
    queue_->set_job_in_progress(false);
    outlets_.transceiver_alive = !ended;  // listed only when held
    queue_->next_job_requested();
    // Has to come before the next request, as that is when the record is checked against the job
    // files.
    if (ended) job_ended(handed().front());
    outlets_.transceiver_alive = true;
    queue_->next_job_requested();
    ASSERT_EQ(handed().size(), 2u) << ended;
    EXPECT_EQ(handed().back(), "/var/tmp/next-0-0-2.job") << ended;
    job_ended(handed().back());
    // With the last job ended and the queue empty, this request clears both the mark and the
    // record.
    queue_->next_job_requested();
    EXPECT_FALSE(queue_->job_in_progress()) << ended;
    EXPECT_FALSE(fs::exists(host(kHandedJobsFile))) << "nothing left to remember " << ended;
  }
}

TEST_F(JobHandover, TheRecordOutlivesMsgcore) {
  queue("survivor-0-0-2");
  queue("later-0-0-2");
  outlets_.transceiver_alive = false;
  queue_->set_job_in_progress(false);
  queue_->next_job_requested();
  test_queue_.reset();  // msgcore dies; its start kills the transceiver too

  outlets_.sent.clear();
  outlets_.transceiver_alive = true;
  // The new queue shares no memory of the old one's jobs; what it knows comes from the table and
  // the record on disk. The later steps use this queue alone.
  JobQueue restarted(QueueServices{outlets_, expander_, broadcasts_, status_});
  ASSERT_EQ(restarted.init_sqlite(), SQLITE_OK);
  restarted.init_counters_from_table();
  restarted.recover_handed_jobs();
  restarted.next_job_requested();
  // Recovery and the first request together hand the survivor out exactly once, ahead of the job
  // still in the table.
  EXPECT_EQ(handed(), std::vector<std::string>{"/var/tmp/survivor-0-0-2.job"});
  EXPECT_TRUE(restarted.job_in_progress());
  restarted.next_job_requested();
  EXPECT_EQ(handed().back(), "/var/tmp/later-0-0-2.job");
}

TEST_F(JobHandover, ABroadcastHandedWhileAJobIsOutIsRememberedBesideIt) {
  queue("job-0-0-2");
  queue_->set_job_in_progress(false);
  outlets_.transceiver_alive = false;
  queue_->next_job_requested();
  // The file must exist, because an entry whose job file is gone counts as ended and would not be
  // sent again.
  test::write_file(host("/var/tmp/trigger.job"), "job");
  ASSERT_TRUE(queue_->send_to_transceiver(0, job_reference("/var/tmp/trigger.job")));
  ASSERT_EQ(read_handed_jobs().size(), 2u);

  outlets_.transceiver_alive = true;
  queue_->next_job_requested();
  // One request sends both remembered references again, in the order they first went out.
  EXPECT_EQ(handed(), (std::vector<std::string>{"/var/tmp/job-0-0-2.job", "/var/tmp/trigger.job",
                                                "/var/tmp/job-0-0-2.job", "/var/tmp/trigger.job"}));
}

}  // namespace
