// msgcore as a process with a full address book of 20,000 contacts, in a
// unit root inside a sandbox of its own (the GUI port and the shared-memory
// keys are fixed):
//  - the GUI round trip of "get-sms phone_book" (first page, the last page at
//    19,991, a first-page prefix search) against the round trip of a
//    trivial command, "get-sms total-entries phone_book", to the same server;
//  - msgcore's resident memory (VmRSS) with 20,000 contacts against its
//    resident memory with an empty book, both measured in this run; the
//    figures and their ratio are the counters of BM_msgcore_rss_20000_contacts.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "datagram.h"
#include "test_support.h"
#include "wire/endpoints.h"
#include "wire/gui_frame.h"

using namespace zept;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int kContacts = 20000;
constexpr const char* kSandboxedMark = "ZEPT_ABWIRING_BENCH_SANDBOXED";

// The saved files of a book of `contacts` realistic contacts in ten groups.
void write_saved_book(const test::UnitRoot& root, int contacts) {
  const char* first[] = {"Anna", "Ben", "Carla", "David", "Elif", "Farid", "Greta", "Hans",
                         "Ines", "Jonas", "Karin", "Lukas", "Maria", "Nils", "Olga", "Paul",
                         "Quentin", "Rosa", "Sven", "Tanja", "Uwe", "Vera", "Wolf", "Xenia",
                         "Yusuf", "Zoe", "aylin", "bernd", "chris", "dana"};
  const char* last[] = {"Mueller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer",
                        "Wagner", "Becker", "Schulz", "Hoffmann", "Koch", "Richter",
                        "Klein", "Wolf", "Schroeder", "Neumann", "Schwarz", "Braun",
                        "Zimmermann", "Krueger", "Hartmann", "Lange", "Werner", "Krause",
                        "Lehmann", "Koehler", "Maier", "Herrmann", "Walter", "Peters"};
  std::string records;
  unsigned seed = 12345;
  for (int i = 0; i < contacts; ++i) {
    seed = seed * 1103515245u + 12345u;
    std::string name = std::string(first[i % 30]) + " " + last[(i / 30) % 30];
    if (i >= 900) name += " " + std::to_string(i / 900);
    std::string number = "+49" + std::to_string(150 + seed % 30) + std::to_string(1000000 + i);
    std::string groups = i % 4 == 0 ? std::to_string(1 + i % 10) + "," : "";
    records += name + "^|^" + number + "^|^" + (i % 3 ? "" : "customer since 2019") + "^|^" + groups + "^|^\n";
  }
  std::string group_names;
  if (contacts > 0)
    for (int g = 1; g <= 10; ++g) group_names += "group " + std::to_string(g) + "\n";
  fs::create_directories(root / "/var/AddressBook");
  test::write_file(root / "/var/AddressBook/Address_Book", records);
  if (!group_names.empty()) test::write_file(root / "/var/AddressBook/groups", group_names);
  else fs::remove(root / "/var/AddressBook/groups");
}

struct GuiClient {
  UniqueFd fd = unbound_udp();
  std::optional<std::string> ask(const std::string& command) {
    if (!send_gui_command(fd.get(), command)) return std::nullopt;
    return receive_gui_reply(fd.get(), 20.0);
  }
};

// One msgcore at a time (fixed ports); started again when the book size changes.
class Server {
 public:
  // The running server with a book of `contacts`; null when it did not start.
  static Server* with_book(int contacts) {
    static std::unique_ptr<Server> current;
    if (current && current->contacts_ == contacts) return current.get();
    current.reset();
    auto server = std::make_unique<Server>(contacts);
    if (!server->ready_) return nullptr;
    current = std::move(server);
    return current.get();
  }

  explicit Server(int contacts) : contacts_(contacts) {
    test::write_file(root_ / "/var/config/mdm0_initstrings", "signal_strength_cmd=AT+CSQ\nstatus=disable\n");
    write_saved_book(root_, contacts);
    fs::remove(root_ / endpoints::kMsgcoreSocket);
    process_ = std::make_unique<test::Process>(std::vector<std::string>{root_ / "/bin/msgcore"},
                                               root_.env(1.0));
    ready_ = test::wait_until([&] { return fs::exists(root_ / endpoints::kMsgcoreSocket); }, 30s) &&
             client.ask("get-sms total-entries phone_book^|^") == std::to_string(contacts);
  }
  ~Server() {
    if (!process_) return;
    process_->signal(SIGTERM);
    process_->wait(20s);
  }

  long rss_kb() const {
    std::ifstream status("/proc/" + std::to_string(process_->pid()) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
  }

  GuiClient client;

 private:
  int contacts_;
  test::UnitRoot root_;
  std::unique_ptr<test::Process> process_;
  bool ready_ = false;
};

void round_trip(benchmark::State& state, const std::string& command, const std::string& expected) {
  Server* server = Server::with_book(kContacts);
  if (!server) return state.SkipWithError("msgcore did not start with its book");
  for (auto _ : state) {
    std::optional<std::string> reply = server->client.ask(command);
    if (reply != expected) return state.SkipWithError(("unexpected reply to " + command).c_str());
  }
}

const std::string kTrivial = "get-sms total-entries phone_book^|^";
const std::string kListing = "/var/run/RESPONSE_FILE";

void BM_gui_phone_book_first_page(benchmark::State& state) {
  round_trip(state, "get-sms phone_book 1^|^", kListing);
}
void BM_gui_phone_book_first_page_baseline(benchmark::State& state) {
  round_trip(state, kTrivial, std::to_string(kContacts));
}
void BM_gui_phone_book_last_page(benchmark::State& state) {
  round_trip(state, "get-sms phone_book 19991^|^", kListing);
}
void BM_gui_phone_book_last_page_baseline(benchmark::State& state) {
  round_trip(state, kTrivial, std::to_string(kContacts));
}
// About 670 contacts begin with "jonas"; the first page counts them all.
void BM_gui_phone_book_prefix_search(benchmark::State& state) {
  round_trip(state, "get-sms phone_book jonas^|^1^|^", kListing);
}
void BM_gui_phone_book_prefix_search_baseline(benchmark::State& state) {
  round_trip(state, kTrivial, std::to_string(kContacts));
}
BENCHMARK(BM_gui_phone_book_first_page)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gui_phone_book_first_page_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gui_phone_book_last_page)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gui_phone_book_last_page_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gui_phone_book_prefix_search)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gui_phone_book_prefix_search_baseline)->Unit(benchmark::kMicrosecond);

// VmRSS of a server with `contacts`, after a listing (so the reply path and
// the response file are warm).
long resident_kb(int contacts) {
  Server* server = Server::with_book(contacts);
  if (!server) return -1;
  server->client.ask("get-sms phone_book 1^|^");
  return server->rss_kb();
}

// Not a time: the counters hold msgcore's VmRSS with the full book, with an
// empty book (the baseline, measured in this run), and their ratio.
void BM_msgcore_rss_20000_contacts(benchmark::State& state) {
  long empty_kb = 0, full_kb = 0;
  for (auto _ : state) {
    empty_kb = resident_kb(0);
    full_kb = resident_kb(kContacts);
  }
  if (empty_kb <= 0 || full_kb <= 0) return state.SkipWithError("msgcore did not start with its book");
  state.counters["VmRSS_kB"] = static_cast<double>(full_kb);
  state.counters["empty_book_VmRSS_kB"] = static_cast<double>(empty_kb);
  state.counters["ratio_to_empty_book"] = static_cast<double>(full_kb) / static_cast<double>(empty_kb);
}
BENCHMARK(BM_msgcore_rss_20000_contacts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The server binds fixed ports and shared-memory keys: run in a sandbox.
  if (!getenv(kSandboxedMark)) {
    setenv(kSandboxedMark, "1", 1);
    std::string sandbox = test::source_dir() + "/scripts/sandbox";
    std::vector<char*> args{sandbox.data()};
    std::string self = fs::read_symlink("/proc/self/exe");
    args.push_back(self.data());
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(sandbox.c_str(), args.data());
    perror("abwiring_bench: cannot start the sandbox");
    return 1;
  }
  // The unit keeps /var/run in memory; so does the unit root here when it can.
  if (!getenv("TMPDIR") && fs::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
