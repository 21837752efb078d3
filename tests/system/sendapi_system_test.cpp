// The send interface in a whole unit: sendapi with msgcore, mlink on the
// simulated modem, txvault, cfgd and pagefill. A curl request reaches the
// modem once per number and its status goes 3, 2, 0; the bare line a
// master sends gets the three-word answer; wrong logins, hostile and
// oversized input and slow clients get clear answers and change nothing
// they should not, while other clients go on being served.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "unique_fd.h"
#include "wire/api_status_record.h"
#include "wire/mlink_pid_record.h"
#include "wire/send_request_params.h"

using namespace std::chrono_literals;
using namespace zept;
using namespace zept::test;
namespace fs = std::filesystem;

namespace {

constexpr double kScale = 0.05;
constexpr uint16_t kHttpPort = 81;
constexpr uint16_t kTcpPort = 2040;
const std::string kLogin = "user=admin&passwd=admin";

UniqueFd connect_to(uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return UniqueFd();
  return fd;
}

// What arrives until the server closes, or until `wait` passes.
std::string read_to_end(int fd, std::chrono::milliseconds wait = 20s) {
  std::string got;
  auto end = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// Sends `bytes` on a fresh connection (then ends the sending side when
// asked) and returns the whole answer.
std::string converse(uint16_t port, const std::string& bytes, bool end_sending = false) {
  UniqueFd fd = connect_to(port);
  if (!fd) return "<no connection>";
  for (size_t at = 0; at < bytes.size();) {
    ssize_t n = ::send(fd.get(), bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may refuse before it has read everything
    at += static_cast<size_t>(n);
  }
  if (end_sending) ::shutdown(fd.get(), SHUT_WR);
  return read_to_end(fd.get());
}

std::string line_request(const std::string& query) { return converse(kTcpPort, "/sendmsg?" + query + "\r\n"); }

// The body of the answer to a GET of /sendmsg (for queries too long for a
// command-line argument).
std::string http_get(const std::string& query) {
  std::string answer = converse(kHttpPort, "GET /sendmsg?" + query + " HTTP/1.1\r\nHost: unit\r\nConnection: close\r\n\r\n");
  size_t split = answer.find("\r\n\r\n");
  return split == std::string::npos ? "<no answer: " + answer + ">" : answer.substr(split + 4);
}

struct CurlAnswer {
  int status = 0;
  std::string body;
};

CurlAnswer curl(std::vector<std::string> arguments) {
  std::vector<std::string> argv{"curl", "-s", "-g", "--max-time", "20", "-w", "\n%{http_code}"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RunResult result = run(argv);
  size_t split = result.out.rfind('\n');
  if (split == std::string::npos) return {0, result.out};
  return {std::atoi(result.out.c_str() + split + 1), result.out.substr(0, split)};
}

std::string url(const std::string& path_and_query, uint16_t port = kHttpPort) {
  return "http://127.0.0.1:" + std::to_string(port) + path_and_query;
}

// Every file of the unit root, by unit path.
std::set<std::string> files_of(const UnitRoot& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    if (!entry.is_directory()) files.insert(entry.path().string().substr(root.path().size()));
  }
  return files;
}

// The unit's log lines, read as they come: the daemons log so much that an
// unread log socket soon drops lines.
class LogReader {
 public:
  explicit LogReader(const std::string& socket_path) : sink_(socket_path), thread_([this] { drain(); }) {}
  ~LogReader() {
    stop_ = true;
    thread_.join();
  }
  bool wait_for(const std::string& text) {
    return wait_until([&] {
      std::lock_guard<std::mutex> lock(mutex_);
      return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    });
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  void drain() {
    while (!stop_) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_ = sink_.lines();
      }
      std::this_thread::sleep_for(2ms);
    }
  }
  LogSink sink_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class SendInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    log = std::make_unique<LogReader>(root / "/dev/log");
    simulator = start_modemsim(root, kScale);
    msgcore = Process({root / "/bin/msgcore"}, root.env(kScale), root / "/var/log/msgcore");
    ASSERT_TRUE(wait_until([&] {
      MlinkPidRecord record;
      return read_mlink_pid_record(root / "/var/run/mlink_pid_file", 0, record) && record.pid != 0;
    }, 30s));
    ASSERT_TRUE(wait_until([&] { return read_file(root / "/var/log/modemsim.log").find("AT+CSQ") != std::string::npos; },
                           30s));
    txvault = Process({root / "/bin/txvault"}, root.env(kScale), root / "/var/log/txvault");
    cfgd = Process({root / "/bin/cfgd"}, root.env(kScale), root / "/var/log/cfgd");
    start_sendapi(kScale);
  }
  void TearDown() override {
    for (Process* p : {&sendapi, &cfgd, &txvault, &msgcore, &simulator}) {
      p->signal(SIGTERM);
      p->wait(5s);
    }
  }

  void start_sendapi(double scale) {
    sendapi = Process({root / "/bin/sendapi"}, root.env(scale), root / "/var/log/sendapi");
    ASSERT_TRUE(wait_until([] { return connect_to(kHttpPort) && connect_to(kTcpPort); }, 10s)) << sendapi.stderr_text();
  }

  std::string cfgd_command(const std::string& command) {
    return run({bin_dir() + "/cfgd-cmd", command}, root.env(kScale)).out;
  }

  // The messages the modem was given, as "number text", without the
  // loop-back message.
  std::vector<std::string> submitted() {
    std::vector<std::string> out;
    std::string reply = modemsim_control(root / "/var/run/modemsim.ctl", "submitted");
    std::regex line_form(R"(^message .* number=(\S+) .* text=(.*)$)");
    for (size_t start = 0; start < reply.size();) {
      size_t end = reply.find('\n', start);
      std::string line = reply.substr(start, end == std::string::npos ? std::string::npos : end - start);
      start = end == std::string::npos ? reply.size() : end + 1;
      std::smatch match;
      if (std::regex_search(line, match, line_form) && match[2] != "TIMESETTINGS_LOOP_BACK_MSG")
        out.push_back(match[1].str() + " " + match[2].str());
    }
    return out;
  }

  // The status code the file holds for `id` now; -1 when none.
  int status_code(uint32_t id) {
    std::string bytes = read_file(root / kApiStatusFile);
    if (bytes.size() < kApiStatusHeaderSize + kApiStatusRecordSize) return -1;
    std::optional<ApiStatusRecord> first = decode_api_status_record(bytes.substr(kApiStatusHeaderSize));
    if (!first || id < first->message_id) return -1;
    size_t at = api_status_record_offset(first->message_id, id);
    std::optional<ApiStatusRecord> record =
        at < bytes.size() ? decode_api_status_record(bytes.substr(at)) : std::nullopt;
    return record && record->message_id == id ? record->code : -1;
  }

  // The message id of an accepted answer ("OK <id> <load>"); 0 otherwise.
  static uint32_t accepted_id(const std::string& answer) {
    std::smatch match;
    if (!std::regex_match(answer, match, std::regex(R"(OK (\d+) (\d+)\r?\n)"))) return 0;
    return static_cast<uint32_t>(std::stoul(match[1]));
  }

  std::string diagnostics() { return modemsim_log_tail(root) + "\nsendapi: " + sendapi.stderr_text(); }

  UnitRoot root;
  std::unique_ptr<LogReader> log;
  Process simulator, msgcore, txvault, cfgd, sendapi;
};

TEST_F(SendInterface, CurlWithThreeNumbersReachesTheModemOncePerNumberAndTheStatusGoesThreeTwoZero) {
  // Each message waits at the modem a while, so the status is seen in progress.
  ASSERT_NE(modemsim_control(root / "/var/run/modemsim.ctl", "fault slow 4000 count=3 cmd=+CMGS").find("OK"),
            std::string::npos);
  // While msgcore is held the request can get no further than received.
  msgcore.signal(SIGSTOP);
  CurlAnswer sent = curl({url("/sendmsg?" + kLogin + "&cat=4&enc=0&priority=2&to=%22%2B4917000001%22,%22222%22,333"
                              "&text=Meeting+at+5%21")});
  ASSERT_EQ(sent.status, 200) << sent.body;
  const uint32_t id = accepted_id(sent.body);
  ASSERT_NE(id, 0u) << sent.body;
  const std::string query = url("/msgstatus?" + kLogin + "&id=" + std::to_string(id));
  EXPECT_EQ(curl({query}).body, "3 Request Received\n");
  msgcore.signal(SIGCONT);

  ASSERT_TRUE(wait_until([&] { return status_code(id) == 2; }, 30s, 2ms)) << status_code(id) << diagnostics();
  EXPECT_EQ(curl({query}).body, "2 In Progress\n");
  ASSERT_TRUE(wait_until([&] { return status_code(id) == 0; }, 60s)) << status_code(id) << diagnostics();
  EXPECT_EQ(curl({query}).body, "0 Done\n");

  std::vector<std::string> messages = submitted();
  std::multiset<std::string> got(messages.begin(), messages.end());
  EXPECT_EQ(got, (std::multiset<std::string>{"+4917000001 Meeting at 5!", "222 Meeting at 5!", "333 Meeting at 5!"}))
      << diagnostics();
  EXPECT_TRUE(log->wait_for("httplivelog: 127.0.0.1 user=admin cat=4 enc=0 priority=2 recipients=3"));
}

TEST_F(SendInterface, TheBareLineOfAMasterGetsTheThreeWordAnswerAndASenderMaySendByPost) {
  // What a master's load balancer sends: values as they stand, UCS-2 text in groups.
  std::string answer = converse(
      kTcpPort, "/sendmsg?user=admin&passwd=admin&cat=4&enc=2&priority=3&to=\"+4917000002\"&text=0048;0069\r\n");
  const uint32_t id = accepted_id(answer);
  ASSERT_NE(id, 0u) << answer;
  EXPECT_TRUE(std::regex_match(answer, std::regex(R"(OK \d+ \d+\r\n)"))) << answer;
  ASSERT_TRUE(wait_until([&] { return status_code(id) == 0; }, 60s)) << diagnostics();
  EXPECT_EQ(submitted(), (std::vector<std::string>{"+4917000002 Hi"}));
  EXPECT_TRUE(log->wait_for("tcplivelog: 127.0.0.1 user=admin"));

  // A web user of level Sender, added through cfgd, posts a form.
  EXPECT_EQ(cfgd_command("set user carol c4rol-pw Sender"), "SUCCESS\n");
  CurlAnswer posted = curl({"--data-urlencode", "user=carol", "--data-urlencode", "passwd=c4rol-pw", "--data-urlencode",
                            "to=444", "--data-urlencode", "text=a+b & c=d 100%", url("/sendmsg")});
  ASSERT_EQ(posted.status, 200) << posted.body;
  const uint32_t second = accepted_id(posted.body);
  EXPECT_EQ(second, id + 1);
  ASSERT_TRUE(wait_until([&] { return status_code(second) == 0; }, 60s)) << diagnostics();
  EXPECT_EQ(submitted(), (std::vector<std::string>{"+4917000002 Hi", "444 a+b & c=d 100%"}));
  EXPECT_EQ(converse(kTcpPort, "/msgstatus?user=carol&passwd=c4rol-pw&id=" + std::to_string(second) + "\r\n"),
            "0 Done\r\n");
}

TEST_F(SendInterface, AWrongPasswordGetsSixHundredOneAndWritesNothing) {
  // What a send request writes: request files, the status record, the last
  // message id, the session of the send interface.
  auto written = [&] {
    std::set<std::string> files;
    for (const std::string& file : files_of(root)) {
      if (file.starts_with("/var/tmp/") || file == kApiStatusFile || file == "/var/config/api_last_msgid" ||
          file == "/var/run/.session_file")
        files.insert(file);
    }
    return files;
  };
  const std::set<std::string> before = written();
  CurlAnswer refused = curl({url("/sendmsg?user=admin&passwd=nimda&to=222&text=hi")});
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body, "Err: 601 Authentication Failed\n");
  EXPECT_EQ(line_request("user=admin&passwd=&to=222&text=hi"), "Err: 601 Authentication Failed\r\n");
  EXPECT_EQ(line_request("user=nobody&passwd=admin&to=222&text=hi"), "Err: 601 Authentication Failed\r\n");
  EXPECT_EQ(written(), before);
  EXPECT_TRUE(submitted().empty());
  for (const std::string& line : log->lines()) EXPECT_EQ(line.find("nimda"), std::string::npos) << line;
}

TEST_F(SendInterface, HostileAndOversizedInputGetsClearAnswersAndRunsNothing) {
  // Short enough that the accepted text below goes as one message.
  const std::string canary = "/tmp/sendapi-ran-it";
  const std::string shell = "$(touch " + canary + ")`touch " + canary + "`;touch " + canary + ";'\"|&<>";
  const std::string sql = "'); DROP TABLE job_table; --";
  std::string many;
  for (int i = 0; i < 20001; ++i) many += (i ? ",\"+49170" : "\"+49170") + std::to_string(1000000 + i) + "\"";
  const std::string escaped_shell = encode_form_value(shell);
  struct Case {
    std::string what;
    std::string query;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"shell user", "user=" + escaped_shell + "&passwd=admin&to=1&text=x", "Err: 601 Authentication Failed"},
      {"SQL password", "user=admin&passwd=" + encode_form_value(sql) + "&to=1&text=x", "Err: 601 Authentication Failed"},
      {"shell category", kLogin + "&cat=" + escaped_shell + "&to=1&text=x", "Err: 603 Invalid Category"},
      {"shell encoding", kLogin + "&enc=" + escaped_shell + "&to=1&text=x", "Err: 615 Invalid encoding type"},
      {"unknown encoding", kLogin + "&enc=9&to=1&text=x", "Err: 615 Invalid encoding type"},
      {"SQL priority", kLogin + "&priority=" + encode_form_value(sql) + "&to=1&text=x", "Err: 602 Parse Error"},
      {"shell recipient", kLogin + "&to=" + escaped_shell + "&text=x", "Err: 606 Invalid Recipient"},
      {"SQL recipient", kLogin + "&to=" + encode_form_value(sql) + "&text=x", "Err: 606 Invalid Recipient"},
      {"no recipient", kLogin + "&text=x", "Err: 607 No Recipient"},
      {"text over the limit", kLogin + "&to=1&text=" + std::string(1000, 'a'), "Err: 604 SMS message size is greater than 160 chars"},
      {"broken escape", kLogin + "&to=1&text=%4", "Err: 602 Parse Error"},
      {"NUL in text", kLogin + "&to=1&text=a%00b", "Err: 602 Parse Error"},
      {"20,001 recipients", kLogin + "&to=" + encode_form_value(many) + "&text=x", "Err: 605 Recipient Overflow"},
  };
  const std::set<std::string> before = files_of(root);
  for (const Case& c : cases) EXPECT_EQ(http_get(c.query), c.answer + "\n") << c.what;
  // The same over the TCP port, where a master's values stand unescaped.
  EXPECT_EQ(line_request(kLogin + "&to=" + many + "&text=x"), "Err: 605 Recipient Overflow\r\n");
  EXPECT_EQ(line_request(kLogin + "&to=" + shell + "&text=x"), "Err: 606 Invalid Recipient\r\n");
  EXPECT_EQ(converse(kTcpPort, "GET /sendmsg?" + kLogin + " HTTP/1.1\r\n"), "Err: 602 Parse Error\r\n");
  EXPECT_EQ(converse(kTcpPort, std::string(3 << 19, 'x')), "Err: 602 Parse Error\r\n");
  EXPECT_EQ(converse(kTcpPort, "\r\n"), "Err: 602 Parse Error\r\n");

  // Shell and SQL characters in an accepted text arrive as they were typed.
  const std::string typed = shell + " " + sql;
  std::string accepted = line_request(kLogin + "&to=555&text=" + encode_form_value(typed));
  const uint32_t id = accepted_id(accepted);
  ASSERT_NE(id, 0u) << accepted;
  ASSERT_TRUE(wait_until([&] { return status_code(id) == 0; }, 60s)) << status_code(id) << diagnostics();
  // The GSM alphabet has no backquote: the modem shows it as '?'.
  std::string in_gsm = typed;
  std::replace(in_gsm.begin(), in_gsm.end(), '`', '?');
  EXPECT_EQ(submitted(), (std::vector<std::string>{"555 " + in_gsm}));
  EXPECT_FALSE(path_exists(canary));
  EXPECT_FALSE(path_exists(root / canary));

  // HTTP bodies that lie, are too large or are no form.
  struct Framing {
    std::string what;
    std::string request;
    std::string status_line;  // what the answer begins with; "" for none
  };
  const std::vector<Framing> framings = {
      {"1 MB body", "POST /sendmsg HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n" + std::string(4096, 'a'),
       "HTTP/1.1 413 "},
      {"no body", "POST /sendmsg HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 403 "},
      {"other method", "DELETE /sendmsg HTTP/1.1\r\n\r\n", "HTTP/1.1 405 "},
      {"multipart form", "POST /sendmsg HTTP/1.1\r\nContent-Type: multipart/form-data\r\nContent-Length: 1\r\n\r\nx",
       "HTTP/1.1 415 "},
      {"NUL in the head", std::string("GET /sendmsg HTTP/1.1\r\nX: ") + '\0' + "\r\n\r\n", "HTTP/1.1 400 "},
      {"unknown page", "GET /cgi-bin/../../etc/passwd HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
      {"lying length, then the end", "POST /sendmsg HTTP/1.1\r\nContent-Length: 500\r\n\r\nuser=admin", ""},
  };
  for (const Framing& f : framings) {
    std::string answer = converse(kHttpPort, f.request, true);
    if (f.status_line.empty()) {
      EXPECT_EQ(answer, "") << f.what;
    } else {
      EXPECT_TRUE(answer.starts_with(f.status_line)) << f.what << ": " << answer.substr(0, 80);
    }
  }
  // Every file the batch made lies where the unit keeps passing work, or
  // is the status file and the last message id (the refusals have ids).
  const std::set<std::string> status_files = {kApiStatusFile, "/var/config/api_last_msgid"};
  for (const std::string& file : files_of(root)) {
    if (before.count(file) || status_files.count(file)) continue;
    bool expected = file.starts_with("/var/tmp/") || file.starts_with("/tmp/") || file.starts_with("/var/run/") ||
                    file.starts_with("/var/log/") || file.starts_with("/var/Outbox/") || file.starts_with("/var/Jobs/");
    EXPECT_TRUE(expected) << file;
  }
  EXPECT_TRUE(sendapi.running());
  EXPECT_EQ(curl({url("/msgstatus?" + kLogin + "&id=" + std::to_string(id))}).body, "0 Done\n");
}

TEST_F(SendInterface, SlowAndHalfOpenClientsHoldUpNoOne) {
  // Deadlines of whole (scaled) seconds, so the answer below cannot come
  // from a deadline running out.
  sendapi.signal(SIGTERM);
  sendapi.wait(5s);
  start_sendapi(0.15);
  std::vector<UniqueFd> slow;
  for (int i = 0; i < 10; ++i) {
    slow.push_back(connect_to(kHttpPort));
    ::send(slow.back().get(), "GET /sendmsg?user=ad", 20, MSG_NOSIGNAL);
    slow.push_back(connect_to(kTcpPort));
    ::send(slow.back().get(), "/sendmsg?user=", 14, MSG_NOSIGNAL);
    slow.push_back(connect_to(kTcpPort));  // connected, silent
  }
  UniqueFd half = connect_to(kHttpPort);
  ::send(half.get(), "POST /sendmsg HTTP/1.1\r\nContent-Length: 100\r\n\r\nuser", 51, MSG_NOSIGNAL);
  ::shutdown(half.get(), SHUT_WR);

  EXPECT_EQ(accepted_id(line_request(kLogin + "&to=666&text=through")), 1u);
  CurlAnswer served = curl({url("/msgstatus?" + kLogin + "&id=1")});
  EXPECT_EQ(served.status, 200) << served.body;
  // Served before any slow client's time ran out.
  for (const UniqueFd& fd : slow) {
    char byte;
    EXPECT_EQ(::recv(fd.get(), &byte, 1, MSG_DONTWAIT), -1);
  }
  // A half-closed request that never came whole gets no answer; the rest hear why.
  EXPECT_EQ(read_to_end(half.get()), "");
  for (size_t i = 0; i < slow.size(); ++i) {
    std::string answer = read_to_end(slow[i].get());
    if (i % 3 == 0) {
      EXPECT_TRUE(answer.starts_with("HTTP/1.1 408 ")) << answer;
      EXPECT_TRUE(answer.ends_with("Err: 609 Receive Timeout\n")) << answer;
    } else {
      EXPECT_EQ(answer, "Err: 609 Receive Timeout\r\n");
    }
  }
}

TEST_F(SendInterface, PortsAndSwitchesFollowCfgd) {
  EXPECT_EQ(cfgd_command("set api api-port port 8181"), "SUCCESS\n");
  EXPECT_EQ(cfgd_command("set api tcp-port status disable"), "SUCCESS\n");
  ASSERT_TRUE(wait_until([] { return connect_to(8181) && !connect_to(kHttpPort) && !connect_to(kTcpPort); }, 10s));
  EXPECT_EQ(accepted_id(curl({url("/sendmsg?" + kLogin + "&to=777&text=moved", 8181)}).body), 1u);
  EXPECT_EQ(cfgd_command("set api tcp-port status enable"), "SUCCESS\n");
  ASSERT_TRUE(wait_until([] { return bool(connect_to(kTcpPort)); }, 10s));
  // A restart keeps counting message ids.
  sendapi.signal(SIGTERM);
  sendapi.wait(5s);
  sendapi = Process({root / "/bin/sendapi"}, root.env(kScale), root / "/var/log/sendapi");
  ASSERT_TRUE(wait_until([] { return bool(connect_to(kTcpPort)); }, 10s));
  EXPECT_EQ(accepted_id(line_request(kLogin + "&to=777&text=again")), 2u);
}

}  // namespace
