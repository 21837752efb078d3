// The GUI port's pairs of length and command, kept apart per client: the
// pairs of other clients may come between a client's two datagrams.
#include <gtest/gtest.h>

#include <netinet/in.h>

#include <cstring>
#include <optional>
#include <string>

#include "datagram.h"
#include "gui_pairing.h"
#include "wire/gui_frame.h"

using namespace zept;
using namespace zept::msgcore;

namespace {

Datagram from_port(uint16_t port, const std::string& bytes) {
  Datagram datagram;
  datagram.bytes = bytes;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::memcpy(&datagram.from, &address, sizeof address);
  datagram.from_length = sizeof address;
  return datagram;
}

Datagram length_of(uint16_t port, const std::string& command) {
  return from_port(port, *encode_gui_length(command));
}

TEST(GuiPairing, EachClientsCommandFollowsItsOwnLength) {
  // A sends its length, B its whole pair, A its command; C's command is
  // longer than it announced.
  GuiPairing pairing;
  struct Step {
    Datagram datagram;
    std::optional<std::string> command;
  } steps[] = {
      {length_of(1001, "for A"), std::nullopt},
      {length_of(1002, "for B"), std::nullopt},
      {from_port(1002, "for B"), "for B"},
      {from_port(1003, "3"), std::nullopt},
      {from_port(1001, "for A"), "for A"},
      {from_port(1003, "cut here"), "cut"},
      {from_port(1004, "not a length"), std::nullopt},
      {length_of(1004, "after"), std::nullopt},
      {from_port(1004, "after"), "after"},
  };
  for (const Step& step : steps)
    EXPECT_EQ(pairing.take(step.datagram, 0), step.command) << step.datagram.bytes;
  EXPECT_EQ(pairing.waiting(), 0u);
}

TEST(GuiPairing, ALengthWhoseCommandNeverCameIsForgotten) {
  GuiPairing pairing;
  const double lifetime = GuiPairing::kLengthLifetime;  // unit time 1 in unit tests
  EXPECT_FALSE(pairing.take(length_of(1001, "late"), 0));
  EXPECT_FALSE(pairing.take(length_of(1002, "in time"), lifetime / 2));
  pairing.forget_stale(lifetime / 2 + 0.1);
  EXPECT_EQ(pairing.waiting(), 2u) << "both may still come";
  pairing.forget_stale(lifetime + 0.1);
  EXPECT_EQ(pairing.waiting(), 1u);
  // The late command is read as a length now, and it is none.
  EXPECT_FALSE(pairing.take(from_port(1001, "late"), lifetime + 0.2));
  EXPECT_EQ(pairing.take(from_port(1002, "in time"), lifetime + 0.2), "in time");
  EXPECT_EQ(pairing.waiting(), 0u);
}

TEST(GuiPairing, OnlySoManyLengthsWaitTheOldestGoesFirst) {
  GuiPairing pairing;
  for (uint16_t port = 0; port <= GuiPairing::kMaxWaitingLengths; ++port)
    EXPECT_FALSE(pairing.take(length_of(2000 + port, "x"), port));
  EXPECT_EQ(pairing.waiting(), GuiPairing::kMaxWaitingLengths);
  EXPECT_FALSE(pairing.take(from_port(2000, "x"), 100)) << "the oldest was dropped";
  EXPECT_EQ(pairing.take(from_port(2001, "x"), 100), "x");
}

}  // namespace
