// Expansion of a request into its job file: a GROUP of 20,000 members and
// "__ALL__" over 20,000 contacts, and a broadcast trigger to a group of
// 20,000, against building a std::set of the same numbers and writing the
// same sorted records in the same run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "address_book.h"
#include "api_status.h"
#include "broadcast_jobs.h"
#include "datagram.h"
#include "wire/endpoints.h"
#include "wire/job_file.h"
#include "wire/request_file.h"
#include "send_request.h"
#include "unit_path.h"

using namespace zept;
using namespace zept::msgcore;
namespace fs = std::filesystem;

namespace {

// Times the step from a request to a finished job file, with one address book shared by all cases.
// The fixture is built on first use, before a timed loop starts, and puts every contact into the
// group "everyone", so the group, "__ALL__" and broadcast cases can share one baseline. Each timed
// step yields a job path; with the clock stopped, the job file is unlinked and the outbox socket
// drained, so that runs do not pile up files or datagrams. The baseline builds its job from a
// std::set of the same numbers.
constexpr int kContacts = 20000;

const std::string &bench_root() {
  static std::string root = [] {
    std::string base = fs::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/sending-bench-XXXXXX";
    std::string dir = mkdtemp(pattern.data());
    for (const char *sub : {"/var/run", "/var/tmp", "/var/config", "/dev"})
      fs::create_directories(dir + sub);
    // Set before the first socket is bound and before a unit path is resolved here, so that
    // "/dev/log" and "/var/tmp" mean places under this directory and not the host's own.
    setenv("ZEPT_ROOT", dir.c_str(), 1);
    static UniqueFd log = bind_unix_datagram("/dev/log", true);
    std::atexit([] { fs::remove_all(bench_root()); });
    return dir;
  }();
  return root;
}

struct Fixture {
  AddressBook book;
  std::unique_ptr<StatusRecorder> status = make_status_recorder();
  // Declared after the book and the recorder it is made from, so it is destroyed before them; keep
  // this order.
  std::unique_ptr<SendRequestExpander> expander;
  std::vector<std::string> numbers; // in insertion order
  UniqueFd outbox;                  // drained between runs

  Fixture() {
    bench_root();
    outbox = bind_unix_datagram(endpoints::kOutboxAddSocket, true);
    std::vector<Contact *> members;
    for (int i = 0; i < kContacts; ++i) {
      // Spread over the key space so that neither set sees sorted input.
      unsigned value = static_cast<unsigned>(i) * 2654435761u % 1000000007u;
      // The product wraps at 32 bits before the remainder is taken: i = 1 gives 654435747 and i =
      // 2 gives 13904219, so the second number sorts before the first. The remainder stays below
      // 1000000007, which keeps the part after "+44" at ten digits.
      std::string number = "+44" + std::to_string(7000000000u + value);
      std::string name = "Contact " + std::to_string(value);
      members.push_back(book.ab_insert(name, number, ""));
      numbers.push_back(number);
    }
    std::string status_text;
    book.groups().group_create("everyone", members, status_text);
    expander = make_send_request_expander(book, *status);
  }
  // Reads without waiting until the queue is empty. A datagram "add /var/tmp/x" names a record
  // file, which is unlinked under the unit root, as no outbox process runs here to take it; other
  // datagrams are just dropped.
  void drain_outbox() {
    Datagram datagram;
    while (receive_datagram(outbox.get(), 512, datagram, MSG_DONTWAIT) > 0) {
      std::string_view text = datagram.text();
      if (text.starts_with("add "))
        unlink(unit_path(text.substr(4)).c_str());
    }
  }
};

Fixture &fixture() {
  static Fixture f;
  return f;
}

// Runs one request through the expander again and again. The request is encoded once, but its file
// is written anew before each step with the clock stopped, so the timing covers expand_request
// alone and not the preparation.
void expand(benchmark::State &state, const SendRequest &request) {
  Fixture &f = fixture();
  const std::string path = "/var/tmp/bench-0-0-2";
  const std::string binary = encode_binary_request(request);
  for (auto _ : state) {
    state.PauseTiming();
    {
      int fd =
          open(unit_path(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (write(fd, binary.data(), binary.size()) < 0)
        state.SkipWithError("write");
      close(fd);
    }
    state.ResumeTiming();
    ExpandResult result = f.expander->expand_request("send-sms " + path, JobDestination::transceiver);
    state.PauseTiming();
    if (result.job_path.empty())
      state.SkipWithError("no job");
    unlink(unit_path(result.job_path).c_str());
    f.drain_outbox();
    state.ResumeTiming();
  }
}

// The same numbers into a std::set and the sorted records into a file.
void write_from_set(benchmark::State &state) {
  Fixture &f = fixture();
  const std::string path = unit_path("/var/tmp/baseline-job");
  for (auto _ : state) {
    // The set does the two jobs a recipient list needs, sorting and dropping duplicates, so its
    // contents can go into the job file in iteration order.
    std::set<std::string> set;
    for (const Contact *member : f.book.groups().find("everyone")->members)
      set.insert(std::string(f.book.number_of(*member)));
    JobFile job;
    job.text = "Meet at 10";
    job.recipients.assign(set.begin(), set.end());
    std::string bytes = encode_job_file(job);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (write(fd, bytes.data(), bytes.size()) < 0)
      state.SkipWithError("write");
    close(fd);
    // Opening, writing and closing the file are timed, as the expansion has to produce its file
    // too; only the removal is left out.
    state.PauseTiming();
    unlink(path.c_str());
    state.ResumeTiming();
  }
}

// The callers fill either numbers or groups and leave the other empty, so each case measures a
// single source of recipients.
SendRequest request_with(std::string numbers, std::string groups) {
  SendRequest request;
  request.user = "admin";
  request.text = "Meet at 10";
  request.numbers = std::move(numbers);
  request.groups = std::move(groups);
  return request;
}

void BM_expand_group_20000(benchmark::State &state) {
  expand(state, request_with("", "everyone"));
}
void BM_expand_group_20000_baseline(benchmark::State &state) {
  write_from_set(state);
}
void BM_expand_all_20000(benchmark::State &state) {
  expand(state, request_with("__ALL__", ""));
}
// The group holds every contact in the book, so its members are also the right set of numbers for
// "__ALL__".
void BM_expand_all_20000_baseline(benchmark::State &state) {
  write_from_set(state);
}

// A received broadcast trigger: the sender first, then the group's members.
void BM_broadcast_group_20000(benchmark::State &state) {
  Fixture &f = fixture();
  std::unique_ptr<BroadcastBuilder> builder = make_broadcast_builder(f.book);
  BroadcastAction action;
  action.priority = 2;
  action.text = "Meet at 10";
  // Not a "+44" number, so it cannot coincide with a member of the group.
  action.sender = "+4917000000";
  // Here the group name is followed by "]|[", whereas a SendRequest gets the bare name.
  action.groups = "everyone]|[";
  for (auto _ : state) {
    BroadcastJob job = builder->build_broadcast(action, "admin", JobDestination::transceiver);
    state.PauseTiming();
    if (job.job_path.empty())
      state.SkipWithError("no job");
    unlink(unit_path(job.job_path).c_str());
    f.drain_outbox();
    state.ResumeTiming();
  }
}
void BM_broadcast_group_20000_baseline(benchmark::State &state) {
  write_from_set(state);
}

BENCHMARK(BM_expand_group_20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_expand_group_20000_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_expand_all_20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_expand_all_20000_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_broadcast_group_20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_broadcast_group_20000_baseline)->Unit(benchmark::kMillisecond);

} // namespace
