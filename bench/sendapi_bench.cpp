// /sendmsg requests, one connection each: answered by sendapi (login check,
// parameter checks, message id, request file, status record, hand-over to a
// stand-in for pagefill that ends at once) against the same request answered
// by a trivial CGI under lighttpd (baseline), both in this run.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "unique_fd.h"

using namespace zept;

namespace {

// Times whole HTTP exchanges over loopback, with a new TCP connection for each request. Both cases
// send the same query through ask(), so a timed step covers connect, send, the server's work and
// its close. Unit and Cgi each write their configuration first, then start a server on their own
// port and wait up to ten seconds for it to answer. An empty answer ends a case with an error.
const std::string kQuery =
    "user=admin&passwd=admin&cat=4&enc=0&priority=2&to=%22%2B4917000001%22,%22222%22,333&text=Meeting+at+5";

// Taken from the process id so that runs side by side usually get different ports: id 31234 gives
// 21234 here, and the CGI server takes the next one, 21235.
int port_base() { return 20000 + static_cast<int>(getpid() % 15000); }

// One request on a fresh connection; the answer's length (0 on failure).
size_t ask(int port, const std::string& request) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
  if (::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return 0;
  size_t total = 0;
  char buffer[4096];
  // The answer ends when the peer closes, not at a parsed length, so a connection left open would
  // block here; get() therefore sends "Connection: close". An error after some bytes still returns
  // the bytes counted so far.
  while (true) {
    ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  return total;
}

std::string get(const std::string& path) {
  return "GET " + path + "?" + kQuery + " HTTP/1.1\r\nHost: unit\r\nConnection: close\r\n\r\n";
}

// A single byte of any answer counts as up. The bare line end goes first, and a full GET of "/"
// covers a server that drops it without a reply.
bool wait_for_port(int port) {
  return test::wait_until([&] { return ask(port, "\r\n") > 0 || ask(port, get("/")) > 0; }, std::chrono::seconds(10));
}

struct Unit {
  test::UnitRoot root;
  int port = port_base();
  test::Process sendapi;
  Unit() {
    test::write_file(root / "/var/config/api.conf",
                     "api-status=enable\napi-port=" + std::to_string(port) + "\ntcp-status=disable\n");
    // msgcore is not part of what is measured: the hand-over ends at once.
    std::filesystem::remove(root / "/bin/pagefill");
    test::write_file(root / "/bin/pagefill", "#!/bin/sh\nexit 0\n");
    chmod((root / "/bin/pagefill").c_str(), 0755);
    sendapi = test::Process({root / "/bin/sendapi"}, root.env(1), root / "/var/log/sendapi");
    wait_for_port(port);
  }
};

struct Cgi {
  test::TempDir dir;
  int port = port_base() + 1;
  test::Process server;
  Cgi() {
    std::filesystem::create_directories(dir / "www");
    test::write_file(dir / "www/sendmsg.cgi", "printf 'Content-Type: text/plain\\r\\n\\r\\nOK 1 0\\n'\n");
    test::write_file(dir / "lighttpd.conf", "server.document-root = \"" + dir / "www" + "\"\n" +
                                                "server.bind = \"127.0.0.1\"\nserver.port = " + std::to_string(port) +
                                                "\nserver.modules = (\"mod_cgi\")\nserver.errorlog = \"" +
                                                dir / "error.log" + "\"\ncgi.assign = (\".cgi\" => \"/bin/sh\")\n");
    server = test::Process({"/usr/sbin/lighttpd", "-D", "-f", dir / "lighttpd.conf"}, {}, dir / "lighttpd");
    wait_for_port(port);
  }
};

void BM_Sendmsg(benchmark::State& state) {
  // The library may call this function several times to settle the iteration count; the static
  // keeps one server for all of them, and its start lies outside the timed loop.
  static Unit* unit = new Unit;
  const std::string request = get("/sendmsg");
  for (auto _ : state) {
    if (ask(unit->port, request) == 0) {
      state.SkipWithError("sendapi did not answer");
      break;
    }
  }
}
// Wall time, because the server works in another process and its share would be missing from this
// thread's CPU time.
BENCHMARK(BM_Sendmsg)->UseRealTime();

void BM_Sendmsg_baseline(benchmark::State& state) {
  if (!test::path_exists("/usr/sbin/lighttpd")) {
    state.SkipWithError("lighttpd is not installed");
    return;
  }
  static Cgi* cgi = new Cgi;
  const std::string request = get("/sendmsg.cgi");
  for (auto _ : state) {
    if (ask(cgi->port, request) == 0) {
      state.SkipWithError("lighttpd did not answer");
      break;
    }
  }
}
BENCHMARK(BM_Sendmsg_baseline)->UseRealTime();

}  // namespace
