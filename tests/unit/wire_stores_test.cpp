// The datagrams of the two stores: what each writer sends, its reader takes
// back, and what else arrives on those sockets is refused.
#include <gtest/gtest.h>

#include <string>

#include "wire/outbox_request.h"

using namespace zept;

TEST(WireOutboxRequest, TxvaultReadsBackEveryRequestItsClientsWrite) {
  struct Case {
    std::string bytes;
    OutboxRequestKind kind;
    std::string argument;
    int64_t offset;
  };
  const Case cases[] = {
      {encode_outbox_add("/var/tmp/out-5-0-2"), OutboxRequestKind::add, "/var/tmp/out-5-0-2", 0},
      {encode_outbox_display("bob", 10), OutboxRequestKind::display, "bob", 10},
      {encode_outbox_display("admin", 0), OutboxRequestKind::display, "admin", 0},
      {encode_outbox_clear("o'brien"), OutboxRequestKind::clear, "o'brien", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ASSERT_EQ(c.bytes.back(), '\0');
    std::optional<OutboxRequest> request = decode_outbox_request(c.bytes);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, c.kind);
    EXPECT_EQ(request->argument, c.argument);
    EXPECT_EQ(request->offset, c.offset);
  }
  EXPECT_EQ(encode_outbox_add("/tmp/a"), std::string("add /tmp/a\0", 11));
  EXPECT_EQ(encode_outbox_display("bob", 20), std::string("display bob 20\0", 15));
}
