// cfgd: a "get" query round trip through the real service loop (decoding,
// matching the unit grammar, the handler's file read, the 1024-byte answer)
// against a bare UDP echo of the same datagrams; and matching commands of
// every grammar line against only splitting them into words.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "command_service.h"
#include "datagram.h"
#include "grammar_loader.h"
#include "handler_table.h"
#include "wire/cfgd_command.h"

namespace fs = std::filesystem;
using namespace zept;
using namespace zept::cfgd;

namespace {

struct BenchRoot {
  std::string path;
  BenchRoot() {
    // mkdtemp writes the final name into the pattern, hence a std::string that can be modified.
    // The memory file system is preferred when it exists.
    std::string pattern = (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/zept-cfgd-bench-XXXXXX");
    path = mkdtemp(pattern.data());
    setenv("ZEPT_ROOT", path.c_str(), 1);
    fs::create_directories(path + "/var/config");
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before any query is served.
    std::ofstream(path + "/var/config/process_status") << "SNTP_CLIENT\n";
  }
  ~BenchRoot() {
    // The overload with an error code does not throw; an exception leaving a destructor would end
    // the process.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};
const BenchRoot g_root;

// A grammar that does not load stops the whole run, so no figures are reported for a partly filled
// tree.
GrammarTree unit_grammar() {
  GrammarLoad load = load_grammar_file(std::string(ZEPT_SOURCE_DIR) + "/platform/etc/cmsemantics.conf", kHandlerCount);
  if (!load.error.empty()) std::abort();
  // A member of a local object is not moved implicitly on return, so the move is spelled out.
  return std::move(load.tree);
}

// A UDP socket on an ephemeral loopback port.
UniqueFd bound_ephemeral(uint16_t& port) {
  UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  // The zeroed port asks the kernel for a free one; getsockname reads back which one it chose, and
  // ntohs turns it into host order for the caller.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

const std::string kStop = with_nul("stop");

// Sends the query and waits for each answer; the server thread ends on "stop".
void round_trips(benchmark::State& state, uint16_t port) {
  UniqueFd client = unbound_udp();
  const std::string query = with_nul("get sntp status");
  Datagram answer;
  for (auto _ : state) {
    send_udp_loopback(client.get(), port, query);
    receive_datagram(client.get(), kCfgdAnswerSize, answer);
    benchmark::DoNotOptimize(answer.bytes.data());
  }
  // Sent after the last timed pass. Without it the server thread would go on waiting and the
  // caller's join would not return.
  send_udp_loopback(client.get(), port, kStop);
}

void BM_cfgd_get_round_trip(benchmark::State& state) {
  uint16_t port = 0;
  UniqueFd server = bound_ephemeral(port);
  GrammarTree tree = unit_grammar();
  // The thread uses the socket and the tree by reference, so it must be joined before they go out
  // of scope. The socket is bound already, so a query sent before the thread runs waits in its
  // queue.
  std::thread loop([&] {
    CfgdContext context;
    while (true) {
      char peek[8] = {};
      // MSG_PEEK leaves the datagram in the queue, so serve_one_request can still read it whole.
      // Five bytes are compared, the word and the byte after it, so "stopped" does not end the
      // loop.
      if (recv(server.get(), peek, sizeof peek, MSG_PEEK) > 0 && std::string(peek, 5) == kStop.substr(0, 5)) break;
      serve_one_request(server.get(), tree, handler_table(), context);
    }
  });
  round_trips(state, port);
  loop.join();
}

void BM_cfgd_get_round_trip_baseline(benchmark::State& state) {
  uint16_t port = 0;
  UniqueFd server = bound_ephemeral(port);
  std::thread echo([&] {
    Datagram request;
    while (receive_datagram(server.get(), kCfgdRequestReadSize, request) >= 0) {
      if (request.bytes == kStop) break;
      // The reply is a fixed text, encoded anew for each request, with no grammar and no file
      // behind it.
      send_reply(server.get(), request, encode_cfgd_answer("checked"));
    }
  });
  round_trips(state, port);
  echo.join();
}

// The commands are split once and kept, so both matching benchmarks time only the lookup of ready
// words. One pass covers the whole list, and the reported time is for the list, not for one
// command.
const std::vector<CommandWords>& commands_of_every_line() {
  static const std::vector<CommandWords> commands = [] {
    std::vector<CommandWords> all;
    for (const char* text :
         {"get sntp status", "set sntp general a 1 UTC +00:00 d +0", "set modem initstrings 1 a b c d e",
          "set allowed-network 10.0.0.0 255.0.0.0", "set ping 1.2.3.4 1 2 3", "get sms inbox",
          "set user a b c", "set interface LAN 1.2.3.4 255.0.0.0 NULL", "set dns wins 1.2.3.4",
          "set system save now", "set telnet port 23 1", "set http port 80", "set email to a@b.c",
          "get syslog ipsec status", "set push info max_msgs 5", "get api api-port port",
          "set lb-conf-set slave1 a b c 1.2.3.4 5", "set spanned-sms 3", "set sms-settings unicode status enable",
          "set sms clean inbox 1", "get mung_outgoing_plus", "get user_id", "show no such thing"}) {
      all.push_back(split_command_words(text));
    }
    return all;
  }();
  return commands;
}

void BM_cfgd_match_84_lines(benchmark::State& state) {
  GrammarTree tree = unit_grammar();
  for (auto _ : state) {
    for (const CommandWords& words : commands_of_every_line()) benchmark::DoNotOptimize(tree.match(words));
  }
}

// A flat table keyed by the first two words: what dispatch would cost
// without the tree.
void BM_cfgd_match_84_lines_baseline(benchmark::State& state) {
  std::unordered_map<std::string, int> table;
  for (size_t i = 0; i < commands_of_every_line().size(); ++i) {
    // The key is the first two words, so "get sms inbox" is stored as "get sms". The timed loop
    // must build its keys in the same form.
    table[join_words(commands_of_every_line()[i], 2)] = static_cast<int>(i);
  }
  // No command begins with "filler"; these entries only make the table larger.
  for (int i = 0; i < 84; ++i) table["filler " + std::to_string(i)] = i;
  // Kept outside the loop so that its buffer is reused and the lookups do not allocate each time.
  std::string key;
  for (auto _ : state) {
    for (const CommandWords& words : commands_of_every_line()) {
      key = words[0];
      key += ' ';
      key += words.size() > 1 ? words[1] : std::string();
      benchmark::DoNotOptimize(table.find(key));
    }
  }
}

}  // namespace

// Half of the work runs in the server thread, which the CPU time of the benchmark thread would
// leave out, so elapsed time is used.
BENCHMARK(BM_cfgd_get_round_trip)->UseRealTime();
BENCHMARK(BM_cfgd_get_round_trip_baseline)->UseRealTime();
BENCHMARK(BM_cfgd_match_84_lines);
BENCHMARK(BM_cfgd_match_84_lines_baseline);
