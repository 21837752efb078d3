// rxvault and txvault never write through a link somebody planted in the
// directories everyone may write: a link at every fixed name they create
// under /var/run and /var/tmp points at a file outside the unit, both
// daemons then do all their work, and that file is untouched.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "datagram.h"
#include "test_support.h"
#include "wire/endpoints.h"
#include "wire/inbox_handover.h"
#include "wire/inbox_page_request.h"
#include "wire/outbox_pending.h"
#include "wire/outbox_record.h"
#include "wire/outbox_request.h"

using namespace zept;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTargetText = "outside the unit\n";

class PlantedLinks : public ::testing::Test {
 protected:
  void TearDown() override {
    for (test::Process* daemon : {&rxvault_, &txvault_}) {
      daemon->signal(SIGTERM);
      daemon->wait(5s);
    }
  }

  // A link at the unit path pointing at the outside file.
  void plant(const std::string& unit_path) {
    fs::remove(root_ / unit_path);
    fs::create_symlink(target_, root_ / unit_path);
  }

  std::string reply_on(const std::string& unit_socket, const std::string& to,
                       const std::string& request) {
    UniqueFd reply = bind_unix_datagram(root_ / unit_socket);
    EXPECT_TRUE(send_unix(reply.get(), root_ / to, request));
    Datagram answer;
    if (wait_readable(reply.get(), 20) != 1 || receive_datagram(reply.get(), 600, answer) <= 0) return "";
    fs::remove(root_ / unit_socket);
    return std::string(answer.text());
  }

  test::UnitRoot root_;
  test::TempDir outside_;
  std::string target_ = outside_ / "target";
  test::Process rxvault_;
  test::Process txvault_;
};

TEST_F(PlantedLinks, NoFileTheStoresCreateIsWrittenThroughALink) {
  test::write_file(target_, kTargetText);
  test::write_file(root_ / "/var/config/http_server_conf", "status=enable\n");
  const std::string pending_name = std::string(kPendingOutboxRecordPrefix) + std::string(20, '0');
  for (const std::string& name :
       {std::string("/var/run/inbox_count"), std::string("/var/run/outbox_count"),
        std::string(endpoints::kInboxAddSocket), std::string(endpoints::kInboxPageSocket),
        std::string(endpoints::kRecvApiSocket), std::string(endpoints::kPushAnswerSocket),
        std::string(endpoints::kOutboxAddSocket), std::string(endpoints::kOutboxPageSocket),
        pending_name})
    plant(name);

  rxvault_ = test::Process({root_ / "/bin/rxvault"}, root_.env());
  txvault_ = test::Process({root_ / "/bin/txvault"}, root_.env());
  // Bound in place of the links.
  ASSERT_TRUE(test::wait_until([&] {
    for (const char* socket : {endpoints::kRecvApiSocket, endpoints::kPushAnswerSocket,
                               endpoints::kOutboxPageSocket})
      if (!fs::is_socket(fs::symlink_status(root_ / socket))) return false;
    return true;
  }, 20s)) << rxvault_.stderr_text() << txvault_.stderr_text();

  // A message into the inbox, counted; a page of it.
  UniqueFd msgcore = bind_unix_datagram(root_ / endpoints::kInboxSenderSocket);
  InboxRecordDatagrams record =
      encode_inbox_record("SMSG^|^+447700900001^|^24/05/01^|^10:00:00^|^linked^|^0^|^");
  ASSERT_TRUE(send_unix(msgcore.get(), root_ / endpoints::kInboxAddSocket, record.header));
  ASSERT_TRUE(send_unix(msgcore.get(), root_ / endpoints::kInboxAddSocket, record.record));
  std::string inbox_page;
  ASSERT_TRUE(test::wait_until([&] {
    inbox_page = reply_on(endpoints::kInboxPageReplySocket, endpoints::kInboxPageSocket,
                          encode_inbox_display(1, 1));
    return inbox_page.starts_with("1 ");
  }, 20s)) << inbox_page;

  // A sent message into the outbox, counted; a page of it.
  OutboxRecord sent;
  sent.recipients = ",+447700900002";
  sent.text = "linked";
  sent.user = "admin";
  test::write_file(root_ / "/var/tmp/outLINKED", encode_outbox_record(sent));
  UniqueFd sender = bind_unix_datagram(root_ / endpoints::kOutboxSenderSocket);
  ASSERT_TRUE(send_unix(sender.get(), root_ / endpoints::kOutboxAddSocket,
                        encode_outbox_add("/var/tmp/outLINKED")));
  std::string outbox_page;
  ASSERT_TRUE(test::wait_until([&] {
    outbox_page = reply_on(endpoints::kOutboxPageReplySocket, endpoints::kOutboxPageSocket,
                           encode_outbox_display("admin", 0));
    return outbox_page.starts_with("1 ");
  }, 20s)) << outbox_page;

  EXPECT_EQ(test::read_file(target_), kTargetText);
  EXPECT_TRUE(rxvault_.running()) << rxvault_.stderr_text();
  EXPECT_TRUE(txvault_.running()) << txvault_.stderr_text();
  // The planted pending name was no record: left as it was.
  EXPECT_TRUE(fs::is_symlink(root_ / pending_name));
}

}  // namespace
