// Jobs handed to a local slave that answers at once: the whole dispatch (job
// file read and removed, request built and traced, answer parsed, load table
// and statistics file updated) against the same request line written and
// answered by a plain TCP client. The ratio of the two is the balancer's
// own cost per job.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "dispatch.h"
#include "slave_request.h"
#include "wire/job_file.h"
#include "wire/lb_conf.h"

namespace {

using namespace zept::spreader;

// A unit root with a log socket that is read and forgotten, so the traces
// cost what they cost on the unit.
struct BenchRoot {
  std::string dir;
  int log_fd = -1;
  std::atomic<bool> stop{false};
  std::thread reader;
  BenchRoot() {
    char name[] = "/tmp/spreader-bench-XXXXXX";
    dir = mkdtemp(name);
    for (const char* sub : {"/dev", "/var", "/var/tmp", "/var/run"}) mkdir((dir + sub).c_str(), 0755);
    setenv("ZEPT_ROOT", dir.c_str(), 1);
    log_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    (dir + "/dev/log").copy(address.sun_path, sizeof address.sun_path - 1);
    bind(log_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    reader = std::thread([this] {
      char buffer[8192];
      while (!stop) {
        pollfd p{log_fd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) recv(log_fd, buffer, sizeof buffer, MSG_DONTWAIT);
      }
    });
  }
  ~BenchRoot() {
    stop = true;
    reader.join();
    close(log_fd);
    std::system(("rm -rf '" + dir + "'").c_str());
  }
};

BenchRoot& bench_root() {
  static BenchRoot root;
  return root;
}

// Reads a line, answers "OK <n> 0" and closes, one connection after another.
struct QuickSlave {
  int fd = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::thread thread;
  QuickSlave() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    listen(fd, 128);
    thread = std::thread([this] {
      char buffer[8192];
      unsigned id = 0;
      while (!stop) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::string line;
        while (line.find('\n') == std::string::npos) {
          ssize_t got = recv(client, buffer, sizeof buffer, 0);
          if (got <= 0) break;
          line.append(buffer, static_cast<size_t>(got));
        }
        std::string answer = "OK " + std::to_string(++id) + " 0\r\n";
        send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        close(client);
      }
    });
  }
  ~QuickSlave() {
    stop = true;
    thread.join();
    close(fd);
  }
};

zept::JobFile sample_job() {
  zept::JobFile job;
  job.text = "Your parcel arrives today between 10 and 12.";
  job.recipients = {"+4917000000001", "+4917000000002", "+4917000000003"};
  return job;
}

void BM_DispatchToSlave(benchmark::State& state) {
  bench_root();
  QuickSlave slave;
  LoadTable table;
  zept::LbSlaveLine line = *zept::decode_lb_slave_line("slave1 enable admin admin 127.0.0.1 " + std::to_string(slave.port)).slave;
  apply_slave_line(table, line);
  ChoiceState choice;
  JobReport report;
  Dispatcher dispatcher{table, choice, report, {}, unit_now};
  const zept::JobFile job = sample_job();
  for (auto _ : state) {
    state.PauseTiming();
    zept::write_job_file("/var/tmp/fileBench-0-2", job);
    state.ResumeTiming();
    benchmark::DoNotOptimize(lb_send_api(dispatcher, 0, "/var/tmp/fileBench-0-2", 2));
    report.clear();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchToSlave);

// The baseline: the same line, connect, write, read the answer, close.
void BM_DispatchToSlave_baseline(benchmark::State& state) {
  bench_root();
  QuickSlave slave;
  const zept::JobFile job = sample_job();
  std::string items;
  for (const std::string& number : job.recipients) items += recipient_item(number);
  const std::string request = request_line(request_head({"admin", "admin", 0, 2}), items, request_text(0, job.text));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(slave.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  char buffer[512];
  for (auto _ : state) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    benchmark::DoNotOptimize(recv(fd, buffer, sizeof buffer, 0));
    close(fd);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchToSlave_baseline);

}  // namespace
