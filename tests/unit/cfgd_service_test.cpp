// One command through the service: words, matching, replies, when a change
// is recorded, and the datagram exchange.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "command_service.h"
#include "datagram.h"
#include "grammar_loader.h"
#include "wire/cfgd_command.h"

namespace zept::cfgd {
namespace {

// The handler leaves its words here and takes its reply from next_reply. Both are globals shared
// by the tests, so SetUp resets them; a test that needs another reply sets it before calling run.
std::vector<CommandWords> seen;
std::string next_reply = "SUCCESS";

std::string recording_handler(const CommandWords& words, CfgdContext&) {
  seen.push_back(words);
  return next_reply;
}

// Both entries use the same function, so "seen" shows that a handler ran and with which words, but
// not which entry was chosen.
const HandlerEntry kHandlers[] = {{"first", recording_handler}, {"second", recording_handler}};

class Service : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    next_reply = "SUCCESS";
    // The last field of a grammar line is the save level handed to the recorder: 2 for alpha,
    // whose changes are recorded, and 0 for beta, whose replies are not.
    GrammarLoad load = load_grammar("set alpha <v>,changes,2\nget beta <v>,a query,0\n", 2);
    ASSERT_EQ(load.error, "");
    tree = std::move(load.tree);
  }
  CommandOutcome run(const std::string& text) { return run_command(tree, kHandlers, text, context); }

  GrammarTree tree;
  CfgdContext context;
};

TEST(CommandWords, SplitAtRunsOfSpacesAndCutAtTheNewline) {
  // Leading, repeated and trailing spaces yield no empty words, and everything from the newline on
  // is dropped, so a second command in the same text does not run.
  EXPECT_EQ(split_command_words("  set  a   b \nset c"), (CommandWords{"set", "a", "b"}));
  EXPECT_EQ(split_command_words(""), CommandWords{});
  EXPECT_EQ(split_command_words("   \n"), CommandWords{});
  EXPECT_EQ(join_words({"a", "b", "c"}, 2), "a b");
  // A count above the number of words joins all there are.
  EXPECT_EQ(join_words({"a"}, 5), "a");
}

TEST_F(Service, RunsTheBoundHandlerWithAllWords) {
  CommandOutcome outcome = run("set alpha 1 2\n");
  EXPECT_EQ(outcome.reply, "SUCCESS");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (CommandWords{"set", "alpha", "1", "2"}));
  EXPECT_TRUE(outcome_is_recorded(outcome));
}

TEST_F(Service, RefusesWithoutCallingAHandler) {
  // Two words plus 38 make 40, which is refused; two plus 13 make 15, which is accepted. The other
  // refused texts have no words, one word, an unknown verb and an unknown setting.
  std::string forty_words = "set alpha";
  for (int i = 0; i < 38; ++i) forty_words += " w";
  std::string fifteen_words = "set alpha";
  for (int i = 0; i < 13; ++i) fifteen_words += " w";
  for (const std::string& text : {std::string(""), std::string("set"), std::string("show alpha 1"),
                                  std::string("set gamma 1"), forty_words}) {
    CommandOutcome outcome = run(text);
    EXPECT_EQ(outcome.reply, "ERROR") << text;
    EXPECT_FALSE(outcome_is_recorded(outcome)) << text;
  }
  // This has to come before the accepted command below, which adds an entry to "seen".
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(run(fifteen_words).reply, "SUCCESS");
}

TEST_F(Service, RecordsOnlyWhatReadsAsSuccessOnASaveLevel) {
  // A reply counts as success when it is "SUCCESS" or a beginning of it, so "" and "SUCC" are
  // recorded. Case matters and extra characters spoil the match. The last row has the right reply
  // but level 0.
  struct Case {
    const char* command;
    const char* reply;
    bool recorded;
  } cases[] = {
      {"set alpha 1", "SUCCESS", true},  {"set alpha 1", "", true},        {"set alpha 1", "SUCC", true},
      {"set alpha 1", "success", false}, {"set alpha 1", "ERROR", false},  {"set alpha 1", "checked", false},
      {"set alpha 1", "SUCCESS!", false}, {"get beta 1", "SUCCESS", false},
  };
  for (const Case& c : cases) {
    next_reply = c.reply;
    EXPECT_EQ(outcome_is_recorded(run(c.command)), c.recorded) << c.command << " -> " << c.reply;
  }
}

TEST_F(Service, LongRepliesAreCut) {
  next_reply = std::string(3000, 'v');
  // The command also shows that beta matches without its value word; a refusal would give a
  // five-character "ERROR".
  EXPECT_EQ(run("get beta").reply.size(), kCfgdCommandLimit);
}

TEST(CfgdDatagrams, RequestAndAnswerForms) {
  // The length 10 is given because a string built from the literal alone would end at the NUL and
  // lose the junk after it.
  EXPECT_EQ(decode_cfgd_command(std::string("get a\0junk", 10)), "get a");
  EXPECT_EQ(decode_cfgd_command("get a\nset b"), "get a");
  EXPECT_EQ(decode_cfgd_command("no nul at all"), "no nul at all");
  // The limit of 1024 bytes includes the NUL: 1023 characters and a NUL fit, while 1024 characters
  // do not, in either direction.
  EXPECT_EQ(decode_cfgd_command(std::string(1023, 'x') + '\0')->size(), 1023u);
  EXPECT_FALSE(decode_cfgd_command(std::string(1024, 'x')));
  EXPECT_FALSE(decode_cfgd_command(std::string(1025, 'x')));
  EXPECT_FALSE(encode_cfgd_command(std::string(1024, 'x')));
  std::string answer = encode_cfgd_answer("SUCCESS");
  EXPECT_EQ(answer.size(), kCfgdAnswerSize);
  EXPECT_EQ(decode_cfgd_answer(answer), "SUCCESS");
  // An answer has a fixed size, so a long reply is cut to 1023 characters, which leaves a byte for
  // the NUL, instead of being refused like a long command.
  EXPECT_EQ(decode_cfgd_answer(encode_cfgd_answer(std::string(2000, 'r'))).size(), 1023u);
}

// A server socket on an ephemeral loopback port and a client beside it.
struct SocketPair {
  SocketPair() {
    server = UniqueFd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // The port stays 0, which lets the kernel pick a free one. getsockname can tell which only
    // after bind, and the client needs it to send.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(server.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(server.get(), reinterpret_cast<sockaddr*>(&address), &length);
    server_address = address;
    client = unbound_udp();
  }
  void send(const std::string& bytes) {
    sendto(client.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&server_address),
           sizeof server_address);
  }
  std::string answer() {
    // The 4096-byte limit is well above the size of an answer, so a datagram that is too long
    // would show in the size check and not be cut to fit.
    Datagram got;
    EXPECT_EQ(wait_readable(client.get(), 5), 1);
    receive_datagram(client.get(), 4096, got);
    return got.bytes;
  }
  UniqueFd server;
  UniqueFd client;
  sockaddr_in server_address{};
};

TEST_F(Service, AnswersWith1024BytesAndRecordsAfterTheAnswerIsSent) {
  SocketPair sockets;
  bool answer_was_waiting = false;
  CommandWords recorded;
  ChangeRecorder recorder = [&](const CommandWords& words, int level) {
    char byte;
    // The recorder runs inside serve_one_request, so an answer already waiting at the client
    // proves the order. MSG_PEEK leaves it in the queue for the read below, and MSG_DONTWAIT makes
    // a missing answer fail instead of blocking.
    answer_was_waiting = recv(sockets.client.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
    recorded = words;
    EXPECT_EQ(level, 2);
    return true;
  };
  // The request waits in the server socket's queue, so one thread can send first and serve
  // afterwards.
  sockets.send(with_nul("set alpha 7"));
  ASSERT_TRUE(serve_one_request(sockets.server.get(), tree, kHandlers, context, recorder));
  std::string answer = sockets.answer();
  EXPECT_EQ(answer.size(), kCfgdAnswerSize);
  EXPECT_EQ(decode_cfgd_answer(answer), "SUCCESS");
  EXPECT_TRUE(answer_was_waiting);
  EXPECT_EQ(recorded, (CommandWords{"set", "alpha", "7"}));
}

TEST_F(Service, OverlongRequestIsAnsweredError) {
  SocketPair sockets;
  bool recorder_called = false;
  ChangeRecorder recorder = [&](const CommandWords&, int) { return recorder_called = true; };
  // Ten characters plus 1500 make 1510 bytes, past the 1024-byte limit. The beginning is a valid
  // command, so running a cut-off version of it would show up in "seen".
  sockets.send("set alpha " + std::string(1500, 'x'));
  // True here means that a request was answered, not that its command succeeded.
  ASSERT_TRUE(serve_one_request(sockets.server.get(), tree, kHandlers, context, recorder));
  EXPECT_EQ(decode_cfgd_answer(sockets.answer()), "ERROR");
  EXPECT_FALSE(recorder_called);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace zept::cfgd
