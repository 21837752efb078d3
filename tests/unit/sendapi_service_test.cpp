// The send service on a unit root of its own: who may send, what an
// accepted request leaves behind (request file, first status record, the
// session it is forwarded under), what a refused one leaves, message ids
// across restarts and the status query.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "api_status_file.h"
#include "message_ids.h"
#include "password_hash.h"
#include "process_unit_root.h"
#include "test_support.h"
#include "send_service.h"
#include "wire/api_status_record.h"
#include "wire/request_file.h"
#include "wire/session_record.h"

using namespace zept;
using namespace zept::sendapi;
using zept::test::host;
using zept::test::read_unit;
using zept::test::unit_exists;
using zept::test::write_unit;

namespace {

// A copy of the arguments of one forward call. kind is a string of its own, because the
// string_view passed in need not outlive the call.
struct Forwarded {
  std::string kind;
  std::string path;
  int32_t session;
};

// Takes the place of the forwarder that starts pagefill. It runs nothing and removes nothing, so
// the request file of an accepted message stays on disk for the tests to read.
class RecordingForwarder : public Forwarder {
 public:
  bool has_room() const override { return room; }
  // The call is noted even when it then reports failure, so forwarded counts attempts and not
  // successes.
  bool forward(std::string_view kind, const std::string& path, int32_t session) override {
    forwarded.push_back({std::string(kind), path, session});
    return starts;
  }
  std::vector<Forwarded> forwarded;
  // Set to false, the service answers 608 System Busy.
  bool room = true;
  // Set to false, the hand-over itself fails and the service answers 612 System Error.
  bool starts = true;
};

// The password hashes are made once: each takes a noticeable moment.
const std::string& admin_file() {
  static const std::string text = "admin:" + hash_password("s3cret") + ":\n";
  return text;
}
const std::string& users_file() {
  // One user a line: name, password hash and role, each followed by ^|^. bob and eve have
  // different roles, and the tests let both send.
  static const std::string text = "bob^|^" + hash_password("bobpw") + "^|^Sender^|^\n" + "eve^|^" +
                                  hash_password("evepw") + "^|^Administrator^|^\n";
  return text;
}

class SendServiceTest : public zept::test::UnitRootTest {
 protected:
  SendServiceTest() : UnitRootTest({"/var/config", "/var/tmp", "/var/run", "/var/Jobs"}) {}
  // The base class has to prepare the directories first, since the login files and settings are
  // then written into them.
  void SetUp() override {
    UnitRootTest::SetUp();
    write_unit("/var/config/password", admin_file());
    write_unit("/var/config/user-sms", users_file());
    write_unit("/var/config/api.conf", "spanned-sms=3\n");
  }

  Answer http(const std::string& target, const std::string& body = "") {
    return service.answer(target, body, Way::http, "10.0.0.5");
  }
  // Lists whatever lies in /var/tmp, so a leftover reserved name would be counted along with the
  // request files.
  static std::vector<std::string> request_files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(host("/var/tmp")))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // Opens the file anew on each call and so sees what is on disk at that moment. The result is
  // empty both when there is no status file and when it has no record for the id.
  static std::optional<ApiStatusRecord> status_of(uint32_t id) {
    std::optional<ApiStatusFile> file = ApiStatusFile::open_for_reading();
    return file ? file->read(id) : std::nullopt;
  }

  // Declared before the service, which keeps a reference to it: members are built in this order
  // and destroyed in reverse.
  RecordingForwarder forwarder;
  SendService service{forwarder};
};

TEST_F(SendServiceTest, AnAcceptedRequestIsWrittenRecordedAndHandedOn) {
  // The second number of the answer counts whole 3328-byte records in this file, so four records
  // and a rest of 100 bytes give 4. Tests without the file get 0.
  write_unit("/var/Jobs/PendingJobs.db", std::string(3328 * 4 + 100, 'x'));
  Answer answer = http("/sendmsg?user=admin&passwd=s3cret&cat=4&enc=0&priority=3&to=%22%2B4917000001%22,222"
                       "&text=It%27s+%24%28reboot%29%3B+DROP+TABLE+x%3B--");
  EXPECT_EQ(answer.http_status, 200);
  EXPECT_EQ(answer.text, "OK 1 4");

  ASSERT_EQ(forwarder.forwarded.size(), 1u);
  const Forwarded& sent = forwarder.forwarded[0];
  EXPECT_EQ(sent.kind, "api");
  EXPECT_TRUE(sent.path.starts_with("/var/tmp/sendapi")) << sent.path;
  EXPECT_TRUE(sent.path.ends_with("-1-0-3")) << sent.path;
  // kind and path travel as one argument joined by *^*, the same form the pagefill script receives
  // at the end of these tests.
  EXPECT_EQ(forwarding_argument(sent.kind, sent.path), "api*^*" + sent.path);
  // Read back through the parser of the request file, so the test follows the text from the
  // escaped query to what the next program gets. The shell and SQL characters arrive as plain
  // text.
  std::optional<SendRequest> request = parse_text_request(read_unit(sent.path));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->user, "admin");
  EXPECT_EQ(request->text, "It's $(reboot); DROP TABLE x;--");
  EXPECT_EQ(request->numbers, "+4917000001^|^222");
  EXPECT_EQ(request_files().size(), 1u);  // the reserved name is gone

  std::optional<ApiStatusRecord> record = status_of(1);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->code, 3);
  // Shows that the time was filled in: 2001 would be stored as 101, a record left at zero would
  // mean 1900.
  EXPECT_GT(record->years_since_1900, 100);

  // The session it went under is in the session file, for no browser.
  std::vector<SessionRecord> sessions = read_session_file();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].id, sent.session);
  EXPECT_EQ(sessions[0].user, kSessionUser);
  EXPECT_EQ(sessions[0].ip, "");
  EXPECT_GE(sent.session, kLowestSessionId);
}

TEST_F(SendServiceTest, AWrongLoginWritesNothing) {
  // Besides wrong and missing passwords, the rows try bob with the password of admin, an unknown
  // user with an empty password and a name with a NUL behind it. They share one answer, so a
  // caller cannot learn from it which users exist.
  const char* targets[] = {
      "/sendmsg?user=admin&passwd=wrong&to=1&text=x",
      "/sendmsg?user=admin&to=1&text=x",
      "/sendmsg?passwd=s3cret&to=1&text=x",
      "/sendmsg?user=bob&passwd=s3cret&to=1&text=x",
      "/sendmsg?user=mallory&passwd=&to=1&text=x",
      "/sendmsg?user=admin%00&passwd=s3cret&to=1&text=x",
      "/msgstatus?user=admin&passwd=wrong&id=1",
  };
  for (const char* target : targets) {
    Answer answer = http(target);
    EXPECT_EQ(answer.http_status, 403) << target;
    EXPECT_EQ(answer.text, "Err: 601 Authentication Failed") << target;
  }
  // Looked at once after all the requests, as none of them may leave a trace. Without a last-id
  // file no message id was used up either; only a caller who has logged in gets one, even for a
  // request that is then refused.
  EXPECT_TRUE(forwarder.forwarded.empty());
  EXPECT_TRUE(request_files().empty());
  EXPECT_FALSE(unit_exists("/var/config/api_stat.st"));
  EXPECT_FALSE(unit_exists(kLastMessageIdFile));
  EXPECT_FALSE(unit_exists("/var/run/.session_file"));
}

TEST_F(SendServiceTest, WebUsersSendAndARefusalIsRecordedUnderItsOwnId) {
  // The parameters come in the body here and in the query on the next line; both ways lead to the
  // same checks.
  EXPECT_EQ(http("/sendmsg", "user=bob&passwd=bobpw&to=222&text=hi").text, "OK 1 0");
  EXPECT_EQ(http("/sendmsg?user=eve&passwd=evepw&to=333&text=hi").text, "OK 2 0");
  // The login is good and the encoding is not, so the request still takes id 3, and its status
  // record holds the refusal code.
  Answer refused = http("/sendmsg?user=bob&passwd=bobpw&to=222&text=hi&enc=7");
  EXPECT_EQ(refused.text, "Err: 615 Invalid encoding type");
  EXPECT_EQ(refused.http_status, 400);
  EXPECT_EQ(status_of(3)->code, 615);
  EXPECT_EQ(forwarder.forwarded.size(), 2u);
  // The two accepted requests keep their files, since the recording forwarder leaves them alone;
  // the refused one has none.
  EXPECT_EQ(request_files().size(), 2u);
  EXPECT_EQ(parse_text_request(read_unit(forwarder.forwarded[0].path))->user, "bob");

  // A form body is read after the query: the query's values count first.
  EXPECT_EQ(http("/sendmsg?user=admin&passwd=s3cret&cat=4", "cat=9&to=1&text=x").text, "OK 4 0");
  EXPECT_EQ(http("/sendmsg?user=admin&passwd=s3cret&to=1&text=50%").text, "Err: 602 Parse Error");
  EXPECT_EQ(status_of(5), std::nullopt);  // not read far enough to know who asked
  // The path is judged before the login: there is no password here, yet the answer is 404 and not
  // 403.
  EXPECT_EQ(http("/nothing?user=admin").http_status, 404);
}

TEST_F(SendServiceTest, TriggersAreHandedOnAsTheirKind) {
  // Categories 2 and 3 need no recipients, so to is left out.
  EXPECT_EQ(http("/sendmsg?user=admin&passwd=s3cret&cat=2&text=MEET").text, "OK 1 0");
  EXPECT_EQ(http("/sendmsg?user=admin&passwd=s3cret&cat=3&text=ADDENTRY%3AEve%3B666").text, "OK 2 0");
  ASSERT_EQ(forwarder.forwarded.size(), 2u);
  EXPECT_EQ(forwarder.forwarded[0].kind, "api2");
  EXPECT_EQ(forwarder.forwarded[1].kind, "api3");
  EXPECT_EQ(parse_text_request(read_unit(forwarder.forwarded[1].path))->text, "ADDENTRY:Eve;666");
}

TEST_F(SendServiceTest, MessageIdsGoOnAcrossRestartsAndAnEmptiedStatusFile) {
  EXPECT_EQ(http("/sendmsg?user=admin&passwd=s3cret&to=1&text=x").text, "OK 1 0");
  EXPECT_EQ(http("/sendmsg?user=admin&passwd=s3cret&to=1&text=x").text, "OK 2 0");
  {
    RecordingForwarder other;
    // A second service on the same unit root knows only what is on disk, as after a restart. Its
    // id 3 follows the two given out by the service of the fixture.
    SendService restarted(other);
    EXPECT_EQ(restarted.answer("/sendmsg?user=admin&passwd=s3cret&to=1&text=x", "", Way::tcp, "10.0.0.6").text,
              "OK 3 0");
  }
  // The emptied file no longer tells which ids were used, and the fixture's own service gave out 2
  // last. The next id is still 4, after the 3 of the other service, so the count must come from
  // neither of them.
  write_unit("/var/config/api_stat.st", "");
  EXPECT_EQ(http("/sendmsg?user=admin&passwd=s3cret&to=1&text=x").text, "OK 4 0");
  std::filesystem::remove(host("/var/config/api_stat.st"));
  EXPECT_EQ(http("/sendmsg?user=admin&passwd=s3cret&to=1&text=x").text, "OK 5 0");
  // Records stay consecutive from the first one the file holds.
  EXPECT_EQ(http("/sendmsg?user=admin&passwd=s3cret&to=1&text=x").text, "OK 6 0");
  // The new file starts with id 5 and is not filled up from 1: four bytes at its head, then the
  // records of 5 and 6.
  EXPECT_EQ(std::filesystem::file_size(host("/var/config/api_stat.st")), 4u + 2 * kApiStatusRecordSize);
  EXPECT_EQ(status_of(6)->code, 3);
}

TEST_F(SendServiceTest, TheSessionComesBackAfterTheFileIsEmptied) {
  EXPECT_EQ(http("/sendmsg?user=admin&passwd=s3cret&to=1&text=x").text, "OK 1 0");
  // Kept to compare later: the service must come back under the same session id, not under a new
  // one.
  const int32_t first = forwarder.forwarded[0].session;
  // An address change logs every web user out.
  write_unit("/var/run/.session_file", "");
  EXPECT_EQ(http("/sendmsg?user=admin&passwd=s3cret&to=1&text=x").text, "OK 2 0");
  // The lost record is written again and only once.
  ASSERT_EQ(read_session_file().size(), 1u);
  EXPECT_EQ(read_session_file()[0].id, forwarder.forwarded[1].session);
  EXPECT_EQ(forwarder.forwarded[1].session, first);

  // A full table of web users leaves no room: nothing is handed on.
  std::string full;
  // Twenty sessions of other users fill the table. The service's own record is not among them, so
  // it would have to enter itself anew and finds no place.
  for (int i = 0; i < 20; ++i) full += encode_session_record({"10.0.0.1", "user" + std::to_string(i), 5000 + i, 0});
  write_unit("/var/run/.session_file", full);
  Answer answer = http("/sendmsg?user=admin&passwd=s3cret&to=1&text=x");
  EXPECT_EQ(answer.text, "Err: 612 System Error");
  EXPECT_EQ(answer.http_status, 500);
  // The message id is given out before the session is sought, so the failure can be recorded under
  // it.
  EXPECT_EQ(status_of(3)->code, 612);
  EXPECT_EQ(forwarder.forwarded.size(), 2u);
  // Both files belong to the first two messages; the third request left none behind.
  EXPECT_EQ(request_files().size(), 2u);
}

TEST_F(SendServiceTest, BusyOrFailedHandOversLeaveNoRequestFile) {
  // No room and a failed start are different answers: 608 with status 503 tells the client to try
  // again later, 612 is a fault of the unit.
  forwarder.room = false;
  Answer busy = http("/sendmsg?user=admin&passwd=s3cret&to=1&text=x");
  EXPECT_EQ(busy.text, "Err: 608 System Busy");
  EXPECT_EQ(busy.http_status, 503);
  EXPECT_EQ(status_of(1)->code, 608);
  forwarder.room = true;
  forwarder.starts = false;
  EXPECT_EQ(http("/sendmsg?user=admin&passwd=s3cret&to=1&text=x").text, "Err: 612 System Error");
  EXPECT_EQ(status_of(2)->code, 612);
  // Nobody will pick up a request that was not handed on, so its file must be gone in both cases,
  // while the status records stay.
  EXPECT_TRUE(request_files().empty());
}

TEST_F(SendServiceTest, TheStatusQueryAnswersTheCurrentCode) {
  EXPECT_EQ(http("/sendmsg?user=admin&passwd=s3cret&to=1&text=x").text, "OK 1 0");
  // bob asks about a message that admin sent: a valid login is enough, the sender is not compared.
  Answer status = http("/msgstatus?user=bob&passwd=bobpw&id=1");
  EXPECT_EQ(status.http_status, 200);
  EXPECT_EQ(status.text, "3 Request Received");

  // msgcore moves it on.
  std::optional<ApiStatusFile> file = ApiStatusFile::open(false);
  ApiStatusRecord record;
  record.message_id = 1;
  record.code = 0;
  ASSERT_TRUE(file->write(record));
  EXPECT_EQ(http("/msgstatus?user=admin&passwd=s3cret&id=1").text, "0 Done");

  Answer unknown = http("/msgstatus?user=admin&passwd=s3cret&id=9");
  EXPECT_EQ(unknown.text, "5 Message ID Not Found");
  EXPECT_EQ(unknown.http_status, 404);
  // An id that is no number is a parse error, unlike id 9 above, which is well formed and merely
  // not found.
  EXPECT_EQ(http("/msgstatus?user=admin&passwd=s3cret&id=x1").text, "Err: 602 Parse Error");
  EXPECT_EQ(service.answer("/msgstatus?user=admin&passwd=s3cret&id=1", "", Way::tcp, "10.0.0.6").text, "0 Done");
}

}  // namespace

namespace {

// The real hand-over: pagefill's arguments, and a clean start for it
// whatever the loop blocks or ignores.
TEST(PagefillForwarderTest, RunsPagefillWithTheRequestAndADefaultSignalState) {
  zept::test::fresh_unit_dirs({"/bin", "/var/tmp"});
  // The script writes its arguments and then the Sig lines of its own /proc status to
  // /var/tmp/ran. It finds the place through ZEPT_ROOT, so the forwarder has to pass the
  // environment on.
  write_unit("/bin/pagefill",
             // Builtins only: the shell's own masks, read before it forks anything.
             "#!/bin/sh\n{ echo \"$@\"; while read -r key value; do case $key in Sig*) echo \"$key\t$value\";; esac; "
             "done </proc/$$/status; } >\"$ZEPT_ROOT/var/tmp/ran\"\n");
  // Without the execute permission the forwarder could not start the script.
  std::filesystem::permissions(host("/bin/pagefill"), std::filesystem::perms::owner_all);
  // A blocked signal and an ignored one are both inherited through fork and exec. With SIGTERM
  // blocked and SIGPIPE ignored here, the script sees a clean state only if the forwarder resets
  // both for it.
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigprocmask(SIG_BLOCK, &blocked, &old);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);

  PagefillForwarder forwarder;
  ASSERT_TRUE(forwarder.forward("api", "/var/tmp/sendapiAbc123-7-0-2", 4242));
  // Put back as soon as the child is started, so the waiting below and later tests in this process
  // run with the usual signals.
  sigprocmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGPIPE, &previous, nullptr);
  // The forwarder notices an ended child only in reap, so it is called on each try. Once nothing
  // is running the script has finished and its file is complete.
  ASSERT_TRUE(zept::test::wait_until([&] {
    forwarder.reap();
    return forwarder.running() == 0;
  }));
  const std::string ran = read_unit("/var/tmp/ran");
  EXPECT_TRUE(ran.starts_with("/sendmsg api*^*/var/tmp/sendapiAbc123-7-0-2 4242\n")) << ran;
  // The status lines read like "SigBlk:", a tab and 16 hex digits, and the + 2 steps over the
  // colon and the tab. If a line is missing the result has all bits set, so the checks below fail
  // instead of passing unnoticed.
  auto mask = [&](const std::string& name) {
    size_t at = ran.find(name + ":\t");
    return at == std::string::npos ? ~0ull : std::stoull(ran.substr(at + name.size() + 2, 16), nullptr, 16);
  };
  // Signal n is bit n - 1 of the mask: SIGTERM is 15, so bit 14, or hex 4000, must be clear.
  EXPECT_EQ(mask("SigBlk") & (1ull << (SIGTERM - 1)), 0u) << ran;
  EXPECT_EQ(mask("SigIgn") & (1ull << (SIGPIPE - 1)), 0u) << ran;
}

}  // namespace
