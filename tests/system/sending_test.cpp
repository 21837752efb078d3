// End to end in a unit root: msgcore (with the real mlink on the simulated
// modem) and txvault running; requests written and sent by zept-send reach
// the modem once per distinct number, the outbox gets one row, and an
// interface request's status goes from 2 to 0 with "last-done" written.

#include <map>
#include <set>

#include "api_status.h"
#include "datagram.h"
#include "wire/api_status_record.h"
#include "wire/endpoints.h"
#include "wire/mlink_pid_record.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using zept::test::path_exists;
using zept::test::read_file;
using zept::test::wait_until;
using zept::test::write_file;

namespace {

constexpr double kScale = 0.02;

class SendingEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    // Status records for interface ids 500 to 509, as the acceptor makes them.
    std::string status(4, '\0');
    for (uint32_t id = 500; id < 510; ++id) {
      zept::ApiStatusRecord record;
      record.message_id = id;
      record.code = 1;
      status += zept::encode_api_status_record(record);
    }
    write_file(root / zept::kApiStatusFile, status);
    simulator = zept::test::start_modemsim(root, kScale);
    ASSERT_TRUE(path_exists(root / "/var/run/modemsim.ctl"));
    txvault = zept::test::Process({root / "/bin/txvault"}, root.env(kScale),
                                  root / "/var/log/txvault");
    ASSERT_TRUE(wait_until(
        [&] { return path_exists(root / zept::endpoints::kOutboxAddSocket); }, 10s));
    msgcore = zept::test::Process({root / "/bin/msgcore"}, root.env(kScale),
                                  root / "/var/log/msgcore");
    ASSERT_TRUE(wait_until(
        [&] {
          zept::MlinkPidRecord record;
          return zept::read_mlink_pid_record(root / "/var/run/mlink_pid_file",
                                             0, record) &&
                 record.pid != 0;
        },
        30s))
        << msgcore.stderr_text().substr(0, 2000);
    ASSERT_TRUE(wait_until(
        [&] {
          return read_file(root / "/var/log/modemsim.log").find("AT+CSQ") !=
                 std::string::npos;
        },
        30s));
  }
  void TearDown() override {
    msgcore.signal(SIGTERM);
    msgcore.wait(5s);
    txvault.signal(SIGTERM);
    txvault.wait(5s);
    simulator.signal(SIGTERM);
    simulator.wait(5s);
  }

  std::optional<std::string> gui(const std::string &command) {
    return zept::test::gui_command(command, 10);
  }

  std::string control(const std::string &command) {
    return zept::test::modemsim_control(root / "/var/run/modemsim.ctl", command);
  }

  // Number -> texts of the messages the modem was given.
  std::map<std::string, std::vector<std::string>> submitted() {
    std::map<std::string, std::vector<std::string>> out;
    std::string reply = control("submitted");
    size_t start = 0;
    while (start < reply.size()) {
      size_t end = reply.find('\n', start);
      std::string line = reply.substr(start, end - start);
      start = end == std::string::npos ? reply.size() : end + 1;
      if (!line.starts_with("message "))
        continue;
      size_t number = line.find(" number=");
      size_t text = line.find(" text=");
      if (number == std::string::npos || text == std::string::npos)
        continue;
      std::string n =
          line.substr(number + 8, line.find(' ', number + 8) - number - 8);
      out[n].push_back(line.substr(text + 6));
    }
    return out;
  }
  size_t submitted_count() {
    size_t count = 0;
    for (const auto &[number, texts] : submitted())
      count += texts.size();
    return count;
  }

  zept::test::RunResult zept_send(std::vector<std::string> args) {
    args.insert(args.begin(), zept::test::bin_dir() + "/zept-send");
    return zept::test::run(args, root.env(kScale));
  }
  std::string outbox_list() {
    return zept::test::run({zept::test::bin_dir() + "/outbox-list"},
                           root.env(kScale))
        .out;
  }
  int status_code(uint32_t id) {
    std::string bytes = read_file(root / zept::kApiStatusFile);
    size_t at = zept::api_status_record_offset(500, id);
    if (bytes.size() < at) return -1;
    std::optional<zept::ApiStatusRecord> record =
        zept::decode_api_status_record(bytes.substr(at));
    return record ? record->code : -1;
  }

  zept::test::UnitRoot root;
  zept::test::Process simulator;
  zept::test::Process txvault;
  zept::test::Process msgcore;
};

static size_t occurrences(const std::string &text, const std::string &what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1))
    ++count;
  return count;
}

TEST_F(SendingEndToEnd, EachDistinctNumberGetsOneMessageAndTheOutboxOneRow) {
  ASSERT_EQ(gui("add-sms groups pair^|^[null]^|^"), "SUCCESS");
  ASSERT_EQ(gui("add-sms phone_book Gina^|^+4915550001^|^^|^pair^|^"),
            "SUCCESS");
  ASSERT_EQ(gui("add-sms phone_book Hal^|^+4915550002^|^^|^pair^|^"),
            "SUCCESS");

  zept::test::RunResult sent =
      zept_send({"--to", "+4917000001,+4917000002,+4917000001,+4917000003",
                 "--group", "pair", "--text", "hello it's me"});
  ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
  EXPECT_NE(sent.out.find("reply: (empty"), std::string::npos) << sent.out;

  ASSERT_TRUE(wait_until([&] { return submitted_count() >= 5; }, 40s))
      << submitted_count() << "\n"
      << msgcore.stderr_text().substr(0, 3000);
  // A moment for a duplicate that should not come.
  EXPECT_FALSE(wait_until([&] { return submitted_count() > 5; }, 2s));
  std::map<std::string, std::vector<std::string>> messages = submitted();
  std::set<std::string> numbers;
  for (const auto &[number, texts] : messages) {
    numbers.insert(number);
    EXPECT_EQ(texts, std::vector<std::string>{"hello it's me"}) << number;
  }
  EXPECT_EQ(numbers,
            (std::set<std::string>{"+4917000001", "+4917000002", "+4917000003",
                                   "+4915550001", "+4915550002"}));

  std::string listing;
  ASSERT_TRUE(wait_until(
      [&] {
        listing = outbox_list();
        return listing.find("hello it's me") != std::string::npos;
      },
      20s))
      << listing << txvault.stderr_text();
  EXPECT_EQ(occurrences(listing, "hello it's me"), 1u) << listing;
  EXPECT_NE(listing.find("pair"), std::string::npos) << listing;
}

TEST_F(SendingEndToEnd,
       InterfaceRequestGoesThroughInProgressToDoneAndLastDone) {
  // The modem answers the submission slowly, so "In Progress" can be seen.
  ASSERT_NE(control("fault slow 150000 cmd=+CMGS count=1").find("OK"),
            std::string::npos);
  zept::test::RunResult sent = zept_send(
      {"--api", "503", "--to", "+4917000009", "--text", "interface job"});
  ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
  EXPECT_TRUE(wait_until(
      [&] { return status_code(503) == zept::msgcore::kStatusInProgress; },
      10s))
      << status_code(503);
  ASSERT_TRUE(wait_until(
      [&] { return status_code(503) == zept::msgcore::kStatusDone; }, 40s))
      << status_code(503) << "\n"
      << msgcore.stderr_text().substr(0, 3000);
  // "last-done" is written just after the status record: wait for it too.
  std::string api_conf;
  EXPECT_TRUE(wait_until(
      [&] {
        api_conf = read_file(root / zept::msgcore::kApiConfFile);
        return api_conf.starts_with("last-done=503\n") ||
               api_conf.find("\nlast-done=503\n") != std::string::npos;
      },
      10s))
      << api_conf;
  EXPECT_EQ(status_code(502), 1);
  EXPECT_EQ(status_code(504), 1);
  // The slow answer may make the transceiver submit again; the text is the
  // same.
  std::vector<std::string> texts = submitted()["+4917000009"];
  ASSERT_FALSE(texts.empty());
  for (const std::string &text : texts)
    EXPECT_EQ(text, "interface job");
}

TEST_F(SendingEndToEnd,
       UnknownGroupSendsNothingSetsInvalidRecipientAndStillStoresTheOutboxRow) {
  zept::test::RunResult sent =
      zept_send({"--api", "505", "--to", "+4917000010", "--group", "nosuch",
                 "--text", "not for anyone"});
  ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
  ASSERT_TRUE(wait_until(
      [&] {
        return status_code(505) == zept::msgcore::kStatusInvalidRecipient;
      },
      20s))
      << status_code(505);
  std::string listing;
  ASSERT_TRUE(wait_until(
      [&] {
        listing = outbox_list();
        return listing.find("not for anyone") != std::string::npos;
      },
      20s))
      << listing;
  // No job is in progress: the next request goes straight out.
  sent = zept_send({"--to", "+4917000011", "--text", "next one"});
  ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
  ASSERT_TRUE(wait_until([&] { return submitted_count() >= 1; }, 40s));
  EXPECT_FALSE(wait_until([&] { return submitted_count() > 1; }, 1s));
  EXPECT_EQ(submitted()["+4917000011"], std::vector<std::string>{"next one"});
  EXPECT_TRUE(submitted()["+4917000010"].empty());
}

TEST_F(SendingEndToEnd, RefusedRequestsRunAndSendNothing) {
  write_file(root / "/var/secret-0-0-2",
             "admin)|(0)|(2)|(hi)|(NUMBER:3:123)|(NAME:0:)|(GROUP:0:)|(");
  EXPECT_EQ(gui("send-sms /var/secret-0-0-2"), "ERROR:Invalid request file");
  EXPECT_EQ(gui("send-sms /var/tmp/../secret-0-0-2"),
            "ERROR:Invalid request file");
  EXPECT_TRUE(path_exists(root / "/var/secret-0-0-2"));
  const std::string odd = "/var/tmp/a;touch ${ZEPT_ROOT}pwned-0-0-2";
  write_file(root / odd,
             "admin)|(0)|(2)|(hi)|(NUMBER:3:123)|(NAME:0:)|(GROUP:0:)|(");
  gui("send-sms " + odd);
  write_file(root / "/var/tmp/lying-0-0-2",
             "admin)|(0)|(40)|(hi)|(NUMBER:3:124)|(NAME:0:)|(GROUP:0:)|(");
  gui("send-sms /var/tmp/lying-0-0-2");
  ASSERT_TRUE(wait_until([&] { return submitted_count() >= 1; }, 40s));
  EXPECT_FALSE(wait_until([&] { return submitted_count() > 1; }, 2s));
  EXPECT_EQ(submitted()["123"], std::vector<std::string>{"hi"});
  EXPECT_FALSE(path_exists(root / "pwned-0-0-2"));
  EXPECT_FALSE(path_exists(root.path() + "pwned-0-0-2"));
  EXPECT_TRUE(msgcore.running());
}

} // namespace
