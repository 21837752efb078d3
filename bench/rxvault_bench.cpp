// rxvault: add_to_table against plain SQLite inserts of the same rows, a
// "recvmsg" of 100 messages against a plain select of them, and the first
// trim against the inserts that fill the file up to its limit.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "inbox_counts.h"
#include "inbox_service.h"
#include "recv_api.h"

using namespace zept;
using namespace zept::rxvault;
namespace fs = std::filesystem;

namespace {

// A unit root for the whole run, with a log socket nobody reads (the logger
// drops lines once it is full, so logging costs what it costs on the unit).
// It lies in memory when it can, as /var does on the unit (the inbox only
// survives through its flash backup), so disk flushes do not drown the work.
std::string bench_base() {
  std::error_code ignored;
  if (fs::is_directory("/dev/shm", ignored)) return "/dev/shm";
  return fs::temp_directory_path();
}

const std::string& root() {
  static const std::string* path = [] {
    std::string base = bench_base() + "/rxvault-bench-XXXXXX";
    auto* made = new std::string(mkdtemp(base.data()));
    const std::string& dir = *made;
    setenv("ZEPT_ROOT", dir.c_str(), 1);
    fs::create_directories(dir + "/dev");
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string log = dir + "/dev/log";
    std::memcpy(address.sun_path, log.c_str(), log.size() + 1);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    std::atexit([] { fs::remove_all(root()); });
    return made;
  }();
  return *path;
}

void fresh_inbox() {
  for (const char* dir : {"/var/Inbox", "/var/run", "/var/tmp", "/var/config"}) {
    fs::remove_all(root() + dir);
    fs::create_directories(root() + dir);
  }
  create_inbox_counts_if_missing(0);
}

InboxMessage nth_message(int i, size_t text_length = 60) {
  InboxMessage m;
  m.sender = "+49151" + std::to_string(1000000 + i);
  m.date = "20/" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(1 + i % 12) + "/" +
           std::string(i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28);
  m.time = "10:" + std::to_string(10 + i / 60 % 50) + ":" + std::to_string(10 + i % 50);
  m.text = "Message number " + std::to_string(i) + " " + std::string(text_length, 'x');
  return m;
}

std::unique_ptr<InboxService> open_service(InboxLimits limits = {}) {
  auto service = std::make_unique<InboxService>(limits);
  std::string error;
  bool converted;
  service->store.open(error, converted);
  service->undelivered.open();
  return service;
}

constexpr int kMessages = 10000;

void BM_add_to_table(benchmark::State& state) {
  root();
  for (auto _ : state) {
    state.PauseTiming();
    fresh_inbox();
    auto service = open_service();
    state.ResumeTiming();
    for (int i = 0; i < kMessages; ++i) service->add_to_table(nth_message(i));
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_add_to_table)->Unit(benchmark::kMillisecond);

void BM_add_to_table_baseline(benchmark::State& state) {
  root();
  for (auto _ : state) {
    state.PauseTiming();
    fresh_inbox();
    Database db;
    db.open(kInboxDbPath);
    db.exec(inbox_create_statement());
    Statement insert = db.prepare("insert into inbox values (?,?,?,?,?,?,?)");
    state.ResumeTiming();
    for (int i = 0; i < kMessages; ++i) {
      InboxMessage m = nth_message(i);
      insert.bind_all({std::string_view("1"), std::string_view(m.sender), std::string_view(m.date),
                       std::string_view(m.time), std::string_view(m.text), std::string_view("0"),
                       std::string_view(m.enc_class)});
      insert.step();
      insert.reset();
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_add_to_table_baseline)->Unit(benchmark::kMillisecond);

// 100 unread messages among 1,000 read ones, fetched in the XML form.
void fill_for_recvmsg(InboxService& service) {
  Database& db = service.store.database();
  db.exec("begin");
  for (int i = 0; i < 1100; ++i) service.store.insert(nth_message(i, 100), i < 1000 ? "1" : "0");
  db.exec("commit");
}

void BM_recvmsg_100(benchmark::State& state) {
  root();
  fresh_inbox();
  auto service = open_service();
  fill_for_recvmsg(*service);
  RecvApi api(service->store.database());
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    service->store.database().exec("update inbox set status='0' where rowid > 1000");
    state.ResumeTiming();
    api.handle("http^|^recvmsg^|^100^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil^|^Nil",
               [&](int, std::string_view text, bool) {
                 bytes += text.size();
                 return true;
               });
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_recvmsg_100)->Unit(benchmark::kMicrosecond);

// The least any fetch must do: read the rows and mark them in one statement.
void BM_recvmsg_100_baseline(benchmark::State& state) {
  root();
  fresh_inbox();
  auto service = open_service();
  fill_for_recvmsg(*service);
  Database& db = service->store.database();
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    db.exec("update inbox set status='0' where rowid > 1000");
    state.ResumeTiming();
    db.run("select * from inbox where status='0' limit 100", {}, [&](Statement& row) {
      bytes += row.column_text(4).size();
      return true;
    });
    db.exec(
        "update inbox set status='1' where rowid in (select rowid from inbox where "
        "status='0' limit 100)");
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_recvmsg_100_baseline)->Unit(benchmark::kMicrosecond);

// The message that finds the file at its limit pays for the trim and VACUUM.
constexpr InboxLimits kBenchLimits{};

void fill_to_limit(InboxService& service) {
  Database& db = service.store.database();
  db.exec("begin");
  for (int i = 0; service.store.file_size() < kBenchLimits.first_trim || i % 100 != 0; ++i) {
    service.store.insert(nth_message(i, 200), "0");
    if (i % 100 == 99) {
      db.exec("commit");
      db.exec("begin");
    }
  }
  db.exec("commit");
}

void BM_first_trim(benchmark::State& state) {
  root();
  int i = 1000000;
  for (auto _ : state) {
    state.PauseTiming();
    fresh_inbox();
    auto service = open_service(kBenchLimits);
    fill_to_limit(*service);
    state.ResumeTiming();
    service->add_to_table(nth_message(i++));
  }
}
BENCHMARK(BM_first_trim)->Unit(benchmark::kMillisecond);

// Baseline: writing the rows that filled the file (one transaction per 100).
void BM_first_trim_baseline(benchmark::State& state) {
  root();
  for (auto _ : state) {
    state.PauseTiming();
    fresh_inbox();
    auto service = open_service(kBenchLimits);
    state.ResumeTiming();
    fill_to_limit(*service);
  }
}
BENCHMARK(BM_first_trim_baseline)->Unit(benchmark::kMillisecond);

}  // namespace
