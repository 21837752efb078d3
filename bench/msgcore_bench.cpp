// msgcore's job queue and GUI port against the bare operations under them:
//  - 10,000 requests queued and drained one per "P_JB", against raw SQLite
//    insert, select and delete of the same rows;
//  - the round trip of a trivial GUI command through the event loop, against
//    a bare UDP echo on loopback.
// The unit root lives in /dev/shm when there is one, so that disk syncs do
// not hide the queue's own work.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "datagram.h"
#include "event_loop.h"
#include "job_queue.h"
#include "msgcore_server.h"
#include "sqlite_db.h"
#include "unit_path.h"
#include "wire/gui_frame.h"

using namespace zept;
using namespace zept::msgcore;
namespace fs = std::filesystem;

namespace {

constexpr int kRequests = 10000;

// The first call creates the directory and sets ZEPT_ROOT; later calls only return the path. The
// benchmarks that use unit files call it first for this effect, before they open a queue, a
// database or a server.
const std::string& bench_root() {
  static std::string root = [] {
    std::string base = fs::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/msgcore-bench-XXXXXX";
    std::string dir = mkdtemp(pattern.data());
    for (const char* sub : {"/var/Jobs", "/var/run", "/var/tmp", "/var/config", "/sbin"})
      fs::create_directories(dir + sub);
    setenv("ZEPT_ROOT", dir.c_str(), 1);
    // The unit's syslog socket, as on the unit (nobody reads it: lines drop).
    fs::create_directories(dir + "/dev");
    // Static, so that the descriptor stays open after the lambda returns and the socket lives as
    // long as the process.
    static UniqueFd log = bind_unix_datagram("/dev/log", true);
    std::atexit([] { fs::remove_all(bench_root()); });
    return dir;
  }();
  return root;
}

// The third field is the length of the text and has to agree with it: for i = 7 the text has 31
// characters and the field reads (31). The 12 before the phone number is its length in the same
// way.
std::string request_text(int i) {
  std::string text = "Meeting moved to 3pm, request " + std::to_string(i);
  return "admin)|(0)|(" + std::to_string(text.size()) + ")|(" + text +
         ")|(NUMBER:12:+44770090012)|(NAME:0:)|(GROUP:0:)|(";
}

// The last digit runs through 1, 2 and 3, so i = 7 gives "/var/tmp/bench7-0-0-2". The baseline
// uses the same expression as the priority of its rows.
std::string request_path(int i) { return "/var/tmp/bench" + std::to_string(i) + "-0-0-" + std::to_string(1 + i % 3); }

// Reports success for everything and sends nothing, so no delivery cost enters the figures.
class NullOutlets : public Outlets {
 public:
  bool to_mlink(int, std::string_view) override { return true; }
  bool to_spreader(std::string_view) override { return true; }
};

// Stands for the expansion: the request file is consumed and a job named.
class ConsumingExpander : public SendRequestExpander {
 public:
  bool convert_request(const std::string&) override { return true; }
  ExpandResult expand_request(const std::string& command, JobDestination) override {
    // The path is whatever follows the last space. Without a space rfind returns npos, the
    // addition wraps to 0 and the whole command is taken as the path.
    std::string path = command.substr(command.rfind(' ') + 1);
    // The file is gone after this, which is why the benchmark writes all request files again
    // before each pass.
    unlink(unit_path(path).c_str());
    return {path + ".job", false};
  }
  void complete_distribution(int) override {}
  void discard_distribution() override {}
};

// The journal has to go with the database, because SQLite could take one left behind for the
// unfinished transaction of the new file. Removing a file that is not there is not an error.
void fresh_database() {
  fs::remove(bench_root() + "/var/Jobs/PendingJobs.db");
  fs::remove(bench_root() + "/var/Jobs/PendingJobs.db-journal");
}

void BM_queue_10000_requests(benchmark::State& state) {
  bench_root();
  NullOutlets outlets;
  ConsumingExpander expander;
  auto broadcasts = make_broadcast_builder();
  auto status = make_status_recorder();
  for (auto _ : state) {
    // Writing 10,000 files and creating the table stay outside the measured time; only queuing and
    // draining are timed.
    state.PauseTiming();
    fresh_database();
    for (int i = 0; i < kRequests; ++i) {
      std::ofstream(unit_path(request_path(i))) << request_text(i);
    }
    JobQueue queue(QueueServices{outlets, expander, *broadcasts, *status});
    queue.init_sqlite();
    queue.init_counters_from_table();
    state.ResumeTiming();

    // Set before the first request, so that the requests arrive while a job counts as running and
    // the calls to next_job_requested drain them.
    queue.set_job_in_progress(true);
    for (int i = 0; i < kRequests; ++i) queue.queue_request("send-sms " + request_path(i));
    for (int i = 0; i < kRequests; ++i) queue.next_job_requested();
    // One call per request has to empty the queue. If rows remain, the run is reported as an
    // error, since its time would cover less work.
    if (queue.counters().total != 0) state.SkipWithError("queue not drained");
  }
}
BENCHMARK(BM_queue_10000_requests)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_queue_10000_requests_baseline(benchmark::State& state) {
  bench_root();
  for (auto _ : state) {
    state.PauseTiming();
    fresh_database();
    Database db;
    db.open("/var/Jobs/PendingJobs.db");
    char create[256];
    // The table is made from the queue's own statement, so both sides write to the same columns.
    std::snprintf(create, sizeof create, kCreateJobTable, kJobTable);
    db.exec(create);
    state.ResumeTiming();

    for (int i = 0; i < kRequests; ++i) {
      std::string header = "send-sms " + request_path(i);
      std::string data = request_text(i);
      db.run("insert into job_table (job_header, modem_index, priority, dt_time, job_data) values (?,?,?,?,?)",
             {std::string_view(header), int64_t{0}, int64_t{1 + i % 3}, std::string_view("26/12/20:10:11:12"),
              std::string_view(data)});
    }
    // Counts per priority, so that only a priority with rows is asked for.
    int waiting[4] = {0, 0, 0, 0};
    // The 10,000 rows give 3,334 of priority 1 and 3,333 each of priorities 2 and 3.
    for (int i = 0; i < kRequests; ++i) ++waiting[1 + i % 3];
    for (int i = 0; i < kRequests; ++i) {
      int64_t rowid = 0;
      int taken = 0;
      std::string data;
      // Tries the highest priority first and stops once a row is found. SQLite numbers these rows
      // from 1, so a rowid of 0 means nothing has been taken yet. Within a priority the lowest
      // rowid, the oldest row, comes first.
      for (int priority = 3; priority >= 1 && rowid == 0; --priority) {
        if (waiting[priority] == 0) continue;
        taken = priority;
        db.run("select rowid, job_data from job_table where (modem_index = 0 AND priority = ?) order by rowid limit 1",
               {int64_t{priority}}, [&](Statement& s) {
                 rowid = s.column_int(0);
                 data = s.column_text(1);
                 return false;
               });
      }
      --waiting[taken];
      db.run("delete from job_table where rowid = ?", {rowid});
      benchmark::DoNotOptimize(data);
    }
  }
}
BENCHMARK(BM_queue_10000_requests_baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

// For sockets bound to port 0: reads back the port the kernel chose, in host order.
uint16_t bound_port(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

void BM_gui_command_round_trip(benchmark::State& state) {
  bench_root();
  MsgcoreServer server(std::make_unique<NullOutlets>());
  register_core_commands(server);
  UniqueFd gui = bind_udp_loopback(0);
  uint16_t port = bound_port(gui.get());
  // Of the three sockets only the GUI one is real; -1 fills the other two places.
  EventLoop loop(server, LoopSockets{-1, gui.get(), -1});
  UniqueFd client = unbound_udp();
  const std::string command = "get-sms total-entries phone_book^|^";
  // The GUI protocol sends the length of a command in a datagram of its own, ahead of the command.
  const std::string length = *encode_gui_length(command);
  Datagram reply;
  for (auto _ : state) {
    send_udp_loopback(client.get(), port, length);
    send_udp_loopback(client.get(), port, command);
    // Client and server share one thread, so both datagrams must be sent before the pass and the
    // reply read after it.
    loop.run_pass(0);
    receive_datagram(client.get(), 1024, reply);
  }
}
BENCHMARK(BM_gui_command_round_trip);

void BM_gui_command_round_trip_baseline(benchmark::State& state) {
  UniqueFd server = bind_udp_loopback(0);
  uint16_t port = bound_port(server.get());
  UniqueFd client = unbound_udp();
  const std::string command = "get-sms total-entries phone_book^|^";
  Datagram request, reply;
  for (auto _ : state) {
    // One datagram goes each way here, without the separate length, so the baseline is the bare
    // cost of the sockets.
    send_udp_loopback(client.get(), port, command);
    receive_datagram(server.get(), 1024, request);
    send_reply(server.get(), request, "ERROR");
    receive_datagram(client.get(), 1024, reply);
  }
}
BENCHMARK(BM_gui_command_round_trip_baseline);

}  // namespace
