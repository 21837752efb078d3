// The spreader program on its own: its start-up checks, LB_UP and LB_OK to a
// stand-in for msgcore on 20207, the reload on SIGUSR1 (a changed slave, the
// last slave switched off) and the end on SIGTERM.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "datagram.h"
#include "shared_memory.h"
#include "test_support.h"
#include "wire/endpoints.h"

using namespace std::chrono_literals;
using zept::test::path_exists;
using zept::test::read_file;
using zept::test::wait_until;
using zept::test::write_file;

namespace {

constexpr double kScale = 0.01;

class SpreaderProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(root / "/var/run/model-no", "ZTQUA-X\n");
    write_file(root / "/var/config/lb_conf", "master enable\nslave1 enable u p 10.0.0.2 2040\nslave2 enable u p 10.0.0.300 2040\n");
    modems = zept::SharedSegment::create(zept::endpoints::kModemStatusKey, 4, 0666);
    ASSERT_TRUE(modems.valid());
    std::memset(modems.bytes(), '0', 4);
    msgcore = zept::bind_udp_loopback(zept::endpoints::kLoadBalancerPort);
    ASSERT_TRUE(msgcore);
  }
  void TearDown() override { modems.remove(); }

  zept::test::Process start() {
    return zept::test::Process({root / "/bin/spreader"}, root.env(kScale), root / "/var/log/spreader");
  }
  // The next datagram to msgcore ("" when none comes).
  std::string next_message(double unit_seconds = 300) {
    if (zept::wait_readable(msgcore.get(), unit_seconds) != 1) return "";
    zept::Datagram datagram;
    if (zept::receive_datagram(msgcore.get(), 128, datagram) < 0) return "";
    last = datagram;
    return datagram.bytes;
  }

  zept::test::UnitRoot root;
  zept::SharedSegment modems;
  zept::UniqueFd msgcore;
  zept::Datagram last;
};

TEST_F(SpreaderProgram, AnnouncesAsksReloadsAndEnds) {
  zept::test::Process spreader = start();
  // The first round finds room on every modem of the model, then none usable.
  EXPECT_EQ(next_message(), "LB_UP");
  EXPECT_EQ(next_message(), "LB_OK");
  zept::send_reply(msgcore.get(), last, zept::with_nul("NOJOBS"));
  std::string table = read_file(root / "/var/run/load_table_file");
  EXPECT_NE(table.find("IP Address: 10.0.0.2\n"), std::string::npos);
  EXPECT_EQ(table.find("10.0.0.300"), std::string::npos);  // not used: no IPv4 address

  write_file(root / "/var/tmp/lb_mod_conf", "slave1 enable u p 10.0.0.9 2040\n");
  spreader.signal(SIGUSR1);
  EXPECT_TRUE(wait_until([&] {
    return read_file(root / "/var/run/load_table_file").find("IP Address: 10.0.0.9\n") != std::string::npos;
  }));
  EXPECT_TRUE(spreader.running());

  // The last enabled slave switched off: the balancer ends.
  write_file(root / "/var/tmp/lb_mod_conf", "slave1 disable u p 10.0.0.9 2040\n");
  spreader.signal(SIGUSR1);
  EXPECT_EQ(spreader.wait(10s), 0);
}

TEST_F(SpreaderProgram, EndsOnSigtermAndRemovesItsTable) {
  zept::test::Process spreader = start();
  ASSERT_EQ(next_message(), "LB_UP");
  ASSERT_TRUE(path_exists(root / "/var/run/load_table_file"));
  spreader.signal(SIGTERM);
  EXPECT_EQ(spreader.wait(10s), 0);
  EXPECT_FALSE(path_exists(root / "/var/run/load_table_file"));
}

TEST_F(SpreaderProgram, StartUpRefusals) {
  struct Case {
    const char* name;
    const char* lb_conf;  // nullptr: no file
    const char* model;
    int status;
  };
  const Case cases[] = {
      {"no settings", nullptr, "ZTQUA-X\n", 0},
      {"master off", "master disable\nslave1 enable u p 10.0.0.2 2040\n", "ZTQUA-X\n", 0},
      {"no slave usable", "master enable\nslave1 enable u p 10.0.0.2 0\n", "ZTQUA-X\n", 0},
      {"one-modem model", "master enable\nslave1 enable u p 10.0.0.2 2040\n", "ZT-UNOX\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((root / "/var/config/lb_conf").c_str());
    if (c.lb_conf) write_file(root / "/var/config/lb_conf", c.lb_conf);
    write_file(root / "/var/run/model-no", c.model);
    zept::test::Process spreader = start();
    EXPECT_EQ(spreader.wait(10s), c.status);
    EXPECT_EQ(next_message(0.1), "");
  }
}

}  // namespace
