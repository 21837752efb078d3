// One unit root per msgcore unit-test program (unit_path() reads ZEPT_ROOT
// once), with the directories the server uses, and fakes of the parts the
// job queue hands work to.
#pragma once

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "api_status.h"
#include "broadcast_jobs.h"
#include "job_queue.h"
#include "outlets.h"
#include "send_request.h"
#include "process_unit_root.h"
#include "test_support.h"
#include "unit_path.h"
#include "wire/handed_jobs.h"
#include "wire/unfinished_jobs.h"

namespace msgcore_test {

inline const std::string& test_root() {
  static bool made = [] {
    zept::test::fresh_unit_dirs({"/var/Jobs", "/var/run", "/var/tmp", "/tmp", "/var/config", "/etc", "/sbin"});
    return true;
  }();
  (void)made;
  return zept::test::process_root();
}

// Host path of a unit path in the test root.
inline std::string host(const std::string& unit) { return test_root() + unit; }

struct Sent {
  enum To { kMlink, kSpreader } to;
  int modem = 0;
  std::string bytes;
};

// Records what is sent; the transceiver side lists every reference it
// takes in its unfinished-jobs file, as mlink does.
class RecordingOutlets : public zept::msgcore::Outlets {
 public:
  bool to_mlink(int modem_number, std::string_view bytes) override {
    sent.push_back({Sent::kMlink, modem_number, std::string(bytes)});
    if (mlink_accepts && transceiver_alive) {
      held.emplace_back(bytes.substr(0, bytes.find('\0')));
      zept::write_unfinished_jobs(held);
    }
    return mlink_accepts;
  }
  bool to_spreader(std::string_view bytes) override {
    sent.push_back({Sent::kSpreader, 0, std::string(bytes)});
    return true;
  }
  std::vector<Sent> sent;
  bool mlink_accepts = true;  // false: every send to a transceiver fails
  // false: the datagrams die with a transceiver that never reads them
  bool transceiver_alive = true;
  std::vector<std::string> held;
};

// Makes a job for every request: the job file is the request path with
// ".job" appended; remembers what the request file held when expanded.
class FakeExpander : public zept::msgcore::SendRequestExpander {
 public:
  bool convert_request(const std::string&) override { return true; }
  zept::msgcore::ExpandResult expand_request(const std::string& command,
                                             zept::msgcore::JobDestination destination) override {
    std::string path = command.substr(command.rfind(' ') + 1);
    expanded.push_back({command, zept::test::read_file(host(path)), destination});
    std::filesystem::remove(host(path));
    zept::msgcore::ExpandResult result;
    if (!make_jobs) return result;
    result.job_path = path + ".job";
    result.invalid_recipient = invalid_recipient;
    zept::test::write_file(host(result.job_path), "job");
    return result;
  }
  void complete_distribution(int value) override { distributions.push_back(value); }
  void discard_distribution() override { distributions.push_back(-1); }

  struct Expanded {
    std::string command;
    std::string content;
    zept::msgcore::JobDestination destination;
  };
  std::vector<Expanded> expanded;
  std::vector<int> distributions;  // -1: discarded
  bool make_jobs = true;
  bool invalid_recipient = false;
};

class RecordingStatus : public zept::msgcore::StatusRecorder {
 public:
  int set_status(uint32_t id, int code, const zept::msgcore::SlaveOutcome* outcome) override {
    statuses.push_back({id, code, outcome ? *outcome : zept::msgcore::SlaveOutcome{}});
    return 1;
  }
  struct Entry {
    uint32_t id;
    int code;
    zept::msgcore::SlaveOutcome outcome;
  };
  std::vector<Entry> statuses;
};

class FakeBroadcasts : public zept::msgcore::BroadcastBuilder {
 public:
  zept::msgcore::BroadcastJob build_broadcast(const zept::msgcore::BroadcastAction&, const std::string&,
                                              zept::msgcore::JobDestination) override {
    return {};
  }
  std::string write_pending_record(const zept::msgcore::BroadcastAction&) override { return ""; }
  zept::msgcore::BroadcastJob build_queued_broadcast(const std::string& record_path, bool from_sms,
                                                     const std::string& user, int priority,
                                                     zept::msgcore::JobDestination destination) override {
    built.push_back({zept::test::read_file(host(record_path)), from_sms, user, priority, destination});
    zept::msgcore::BroadcastJob job;
    job.job_path = "/var/tmp/broadcast.job";
    job.message_id = 77;
    job.has_recipients = has_recipients;
    return job;
  }
  std::string write_sender_copy(const std::string&) override {
    ++sender_copies;
    return "";
  }
  struct Built {
    std::string content;
    bool from_sms;
    std::string user;
    int priority;
    zept::msgcore::JobDestination destination;
  };
  std::vector<Built> built;
  bool has_recipients = true;
  int sender_copies = 0;
};

// A job queue on a fresh database in the test root, with its own private
// high-priority flag segment (removed again with the queue).
class TestQueue {
 public:
  explicit TestQueue(zept::msgcore::QueueServices services) {
    for (const char* path : {"/var/Jobs/PendingJobs.db", "/var/Jobs/jobfull", "/var/run/job_stats_file",
                             zept::kHandedJobsFile, zept::kUnfinishedJobsFile})
      std::filesystem::remove(host(path));
    queue_ = std::make_unique<zept::msgcore::JobQueue>(services);
    ok_ = queue_->init_sqlite() == SQLITE_OK;
    zept::SharedSegment flags =
        zept::SharedSegment::create(IPC_PRIVATE, zept::endpoints::kHighPrioritySegmentSize, 0600);
    ok_ = ok_ && flags.valid();
    flags_id_ = flags.id();
    queue_->attach_high_priority_flags(std::move(flags));
    queue_->init_counters_from_table();
  }
  ~TestQueue() {
    queue_.reset();
    if (flags_id_ >= 0) shmctl(flags_id_, IPC_RMID, nullptr);
  }
  TestQueue(const TestQueue&) = delete;
  TestQueue& operator=(const TestQueue&) = delete;
  // The database opened and the segment made.
  bool ok() const { return ok_; }
  zept::msgcore::JobQueue* get() { return queue_.get(); }

 private:
  std::unique_ptr<zept::msgcore::JobQueue> queue_;
  int flags_id_ = -1;
  bool ok_ = false;
};

// A job queue on a fresh database in the test root, with recording fakes of
// everything it hands work to.
class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_root();
    test_queue_ = std::make_unique<TestQueue>(
        zept::msgcore::QueueServices{outlets_, expander_, broadcasts_, status_});
    ASSERT_TRUE(test_queue_->ok());
    queue_ = test_queue_->get();
  }

  RecordingOutlets outlets_;
  FakeExpander expander_;
  FakeBroadcasts broadcasts_;
  RecordingStatus status_;
  std::unique_ptr<TestQueue> test_queue_;
  zept::msgcore::JobQueue* queue_ = nullptr;
};

}  // namespace msgcore_test
