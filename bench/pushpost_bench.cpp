// Push delivery: the post body of 1000 queued messages against a plain
// concatenation of the same texts; posts of 50-message bodies from the
// inbox's queue to a local lighttpd by pushpost's client against the same
// posts made by curl in the same run (messages per second of each).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "client.h"
#include "post_body.h"
#include "push_servers.h"
#include "wire/push_body.h"

using namespace zept;

namespace {

std::vector<rxvault::QueuedEntry> rows(int count) {
  std::vector<rxvault::QueuedEntry> out;
  for (int i = 1; i <= count; ++i)
    out.push_back({i, "1", "+4917000" + std::to_string(i), "24/01/02", "10:00:00",
                   "message number " + std::to_string(i) + " with some <text> & more", "0"});
  return out;
}

rxvault::NonPollingSettings settings(int max_msgs) {
  rxvault::NonPollingSettings s;
  s.enabled = true;
  s.max_msgs = max_msgs;
  s.send_msgindex = true;
  s.send_enc = true;
  return s;
}

void BM_BuildBody1000(benchmark::State& state) {
  auto queued = rows(1000);
  auto s = settings(0);
  // The entries limit stops a body early; build bodies of the whole 1000 in turn.
  for (auto _ : state) {
    size_t total = 0;
    for (size_t from = 0; from < queued.size();) {
      std::vector<rxvault::QueuedEntry> part(queued.begin() + static_cast<long>(from), queued.end());
      rxvault::PostBody body = rxvault::build_post_body(part, s, [](int) { return std::string(); });
      total += body.text.size();
      from += static_cast<size_t>(body.count);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BuildBody1000);

void BM_ConcatenateBaseline1000(benchmark::State& state) {
  auto queued = rows(1000);
  for (auto _ : state) {
    std::string out;
    for (const auto& r : queued) out += r.modem_index + r.number + r.date + r.time + r.text;
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ConcatenateBaseline1000);

// lighttpd for the posting cases, on a port of this run.
struct Receiver {
  test::TempDir dir;
  int port = 20000 + static_cast<int>(getpid() % 20000);
  test::Process server = test::start_lighttpd(dir.path(), port);
};
Receiver& receiver() {
  static Receiver* r = new Receiver;
  return *r;
}

std::string body_of_50() {
  auto queued = rows(50);
  return rxvault::build_post_body(queued, settings(50), [](int) { return std::string(); }).text;
}

void BM_PushpostPosts50(benchmark::State& state) {
  if (!test::lighttpd_available()) return state.SkipWithError("no lighttpd");
  pushpost::ClientSettings s;
  s.hostname = "127.0.0.1";
  s.port = std::to_string(receiver().port);
  pushpost::PushClient client(s, [](std::string_view) {}, [](int) {});
  std::string body = body_of_50();
  for (auto _ : state) {
    std::string reason;
    if (!client.post_body(body, reason)) return state.SkipWithError(reason.c_str());
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_PushpostPosts50)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

void BM_CurlPosts50Baseline(benchmark::State& state) {
  if (!test::lighttpd_available() || access("/usr/bin/curl", X_OK) != 0)
    return state.SkipWithError("no lighttpd or curl");
  test::TempDir dir;
  std::string file = dir / "body";
  test::write_file(file, form_encode_body(body_of_50()) + "\r\n");
  std::string command = "curl -s -o /dev/null -H 'Content-Type: application/x-www-form-urlencoded' --data-binary @" +
                        file + " http://127.0.0.1:" + std::to_string(receiver().port) + "/";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("curl failed");
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_CurlPosts50Baseline)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace
