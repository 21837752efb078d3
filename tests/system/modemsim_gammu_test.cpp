// A third-party client, gammu, against the simulated modem: it identifies
// the modem, sends messages and reads one the network delivered.
#include <gtest/gtest.h>

#include "modemsim_harness.h"

using namespace zept;
using modemsim_test::RunningModem;

namespace {

class ModemsimGammu : public ::testing::Test {
 protected:
  // A modem fresh from its maker: no indications selected.
  ModemsimGammu() : modem({"--wind-mask", "0"}) {
    // The modem is already up when this body runs, since its constructor waits for the SIM, so
    // gammu can open the configured device at once.
    test::write_file(dir / "gammurc", "[gammu]\ndevice = " + modem.tty() +
                                          "\nconnection = at115200\nlogfile = " + (dir / "gammu.log") +
                                          "\nlogformat = textall\n");
  }
  test::RunResult gammu(std::vector<std::string> args) {
    // HOME points into the temporary directory as well, which keeps whatever gammu looks for or
    // leaves in a home directory apart from the user's own.
    args.insert(args.begin(), {"gammu", "-c", dir / "gammurc"});
    auto result = test::run(args, {{"HOME", dir.path()}}, std::chrono::seconds(40));
    // Records the failure with gammu's log but does not end the test; the caller still gets the
    // result and decides whether to go on.
    if (result.status != 0) ADD_FAILURE() << "gammu log:\n" << test::read_file(dir / "gammu.log");
    return result;
  }
  // Members are destroyed in reverse order, so the modem ends while the directory still exists.
  test::TempDir dir;
  RunningModem modem;
};

TEST_F(ModemsimGammu, IdentifiesSendsAndReads) {
  auto identify = gammu({"identify"});
  ASSERT_EQ(identify.status, 0) << identify.out << identify.err;
  EXPECT_NE(identify.out.find("Manufacturer         : ZEPT"), std::string::npos)
      << identify.out << identify.err << test::read_file(dir / "gammu.log");
  EXPECT_NE(identify.out.find("356938035643809"), std::string::npos) << identify.out;

  auto plain = gammu({"sendsms", "TEXT", "+4912345678", "-text", "Hello from gammu"});
  EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
  // Every character of this text also exists in the GSM alphabet or its extension, so the ucs2
  // expected below results from the -unicode option, not from the text.
  auto unicode = gammu({"sendsms", "TEXT", "004917012345", "-unicode", "-text", "Grüße €"});
  EXPECT_EQ(unicode.status, 0) << unicode.out << unicode.err;
  auto sent = modem.submitted();
  // Must be an ASSERT, as the lines below index both entries.
  ASSERT_EQ(sent.size(), 2u) << modem.control("submitted");
  EXPECT_EQ(sent[0].number, "+4912345678");
  EXPECT_EQ(sent[0].encoding, "gsm7");
  EXPECT_EQ(sent[0].text, "Hello from gammu");
  EXPECT_EQ(sent[1].number, "+4917012345") << "gammu writes the 00 prefix as an international number";
  EXPECT_EQ(sent[1].encoding, "ucs2");
  EXPECT_EQ(sent[1].text, "Grüße €");

  // route=store keeps the message in the SIM's memory, where getallsms looks. The replies name the
  // slots, 1 and then 2.
  ASSERT_EQ(modem.control("inject +4998765 route=store -- Network says hi"), "OK stored SM 1\n");
  ASSERT_EQ(modem.control("inject +4998765 route=store enc=ucs2 -- Ünïcödé"), "OK stored SM 2\n");
  auto read = gammu({"getallsms"});
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  EXPECT_NE(read.out.find("Remote number        : \"+4998765\""), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("Network says hi"), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("Ünïcödé"), std::string::npos) << read.out;
  // Both messages fit into a single part, so parts and sequences are equal in number.
  EXPECT_NE(read.out.find("2 SMS parts in 2 SMS sequences"), std::string::npos) << read.out;
}

}  // namespace
