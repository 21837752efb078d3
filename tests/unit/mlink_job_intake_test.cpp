// Job references on the command port and the unfinished-jobs file they are
// kept in. msgcore sends a reference again when it cannot tell whether the
// first reached the transceiver (the file does not list it): a job the
// transceiver already holds must never be queued, and so sent, twice.
#include <gtest/gtest.h>

#include "datagram.h"
#include "modem_session.h"
#include "process_unit_root.h"
#include "send_queue.h"
#include "test_support.h"
#include "wire/job_reference.h"
#include "wire/unfinished_jobs.h"

using namespace zept;
using namespace zept::mlink;

namespace {

class MlinkJobIntake : public test::UnitRootTest {
 protected:
  MlinkJobIntake() : UnitRootTest({"/var/run"}) {}
  void SetUp() override {
    UnitRootTest::SetUp();
    forget_queue();
  }
  void TearDown() override { forget_queue(); }

  static void forget_queue() {
    session().queue.nodes.clear();
    session().queue.parked.reset();
  }

  // As msgcore sends them: NUL-padded, or with their NUL.
  static void offer(const std::string& datagram) { put_in_send_queue(datagram); }

  static SendQueueNode node(const std::string& reference) {
    SendQueueNode made;
    made.reference = reference;
    made.filename = reference;
    return made;
  }
};

TEST_F(MlinkJobIntake, AJobHeldAlreadyIsNotQueuedAgain) {
  enum class Held { queued, being_sent, parked };
  struct Case {
    const char* name;
    std::string held;  // the reference the transceiver holds
    Held where;
    std::string offered;  // the datagram that comes again
  };
  const std::string plain = "/var/tmp/fileA-0-2";
  const std::string api = "/var/tmp/fileB-7-0-2";
  const std::string broadcast = "/var/tmp/fileC-1-2";
  const Case cases[] = {
      {"queued", plain, Held::queued, job_reference(plain)},
      {"being sent", plain, Held::being_sent, job_reference(plain)},
      {"parked for a high-priority job", plain, Held::parked, job_reference(plain)},
      {"interface job", "api " + api, Held::queued, interface_job_reference(api)},
      {"queued broadcast", "ISABROADCASTTRIGGER 1 " + broadcast, Held::being_sent,
       queued_broadcast_reference(1, broadcast)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SendQueueNode held = node(c.held);
    if (c.where == Held::being_sent) held.filename = decode_job_reference(c.held)->path;  // opened
    if (c.where == Held::parked)
      session().queue.parked = held;
    else
      add_to_send_queue(held);
    rewrite_jobs_file();

    offer(c.offered);
    EXPECT_EQ(session().queue.nodes.size(), c.where == Held::parked ? 0u : 1u);
    EXPECT_EQ(read_unfinished_jobs(), std::vector<std::string>{c.held});

    // another job is taken as always, behind it
    offer(job_reference("/var/tmp/fileOther-0-2"));
    ASSERT_FALSE(session().queue.nodes.empty());
    EXPECT_EQ(session().queue.nodes.back().reference, "/var/tmp/fileOther-0-2");
  }
}

TEST_F(MlinkJobIntake, AJobThatEndedIsTakenAgainAndTheStatusPollHoldsNone) {
  const std::string path = "/var/tmp/fileD-0-2";
  offer(job_reference(path));
  ASSERT_EQ(session().queue.nodes.size(), 1u);
  session().queue.nodes.clear();  // the job ended
  add_to_send_queue(node(std::string(kStatusPollReference)));
  offer(job_reference(path));
  ASSERT_EQ(session().queue.nodes.size(), 2u);
  EXPECT_EQ(session().queue.nodes.back().reference, path);
  EXPECT_FALSE(holds_job(""));  // a reference that names no file is never "held"
}

// The file as mlink writes it, read as msgcore reads it.
TEST_F(MlinkJobIntake, MsgcoreReadsTheJobPathsTheTransceiverHolds) {
  EXPECT_TRUE(read_unfinished_jobs().empty());  // no file: nothing held
  EXPECT_FALSE(listed_in_unfinished_jobs("/var/tmp/fileE-0-2"));
  offer(job_reference("/var/tmp/fileE-0-2"));
  offer(interface_job_reference("/var/tmp/fileF-9-0-2"));
  offer(queued_broadcast_reference(1, "/var/tmp/fileG-1-2"));
  session().queue.parked = node("/var/tmp/fileH-0-1");
  rewrite_jobs_file();
  EXPECT_EQ(test::read_unit(kUnfinishedJobsFile),
            "/var/tmp/fileE-0-2\napi /var/tmp/fileF-9-0-2\nISABROADCASTTRIGGER 1 /var/tmp/fileG-1-2\n"
            "/var/tmp/fileH-0-1\n");
  EXPECT_EQ(unfinished_job_paths(), (std::vector<std::string>{"/var/tmp/fileE-0-2", "/var/tmp/fileF-9-0-2",
                                                              "/var/tmp/fileG-1-2", "/var/tmp/fileH-0-1"}));
  EXPECT_TRUE(listed_in_unfinished_jobs("/var/tmp/fileF-9-0-2"));
  EXPECT_FALSE(listed_in_unfinished_jobs("/var/tmp/fileF"));
  // a broadcast reference without its modem word names no path
  EXPECT_TRUE(write_unfinished_jobs({"ISABROADCASTTRIGGER /var/tmp/fileI-0-2", "", "/var/tmp/fileJ-0-2"}));
  EXPECT_EQ(unfinished_job_paths(), std::vector<std::string>{"/var/tmp/fileJ-0-2"});
}

}  // namespace
