// Three units on a private network (scripts/cluster): a master whose own
// modem is off and two slaves with their modems and send interfaces. The
// master's load balancer, switched on through cfgd, hands every queued
// message to a slave's modem exactly once and records where each went; with
// one slave's cable pulled its share goes to the other, and the first comes
// back once its cable is in and its back-off is over.
//
// About 13 s: three units start, then 40-odd messages go through two
// modems, a back-off has to pass.
#include <signal.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "spreader_fake_slave.h"
#include "test_support.h"
#include "wire/api_status_record.h"

using namespace std::chrono_literals;
using zept::test::path_exists;
using zept::test::read_file;
using zept::test::wait_until;
using zept::test::write_file;

namespace {

constexpr double kScale = 0.02;
constexpr uint32_t kFirstId = 100;
constexpr uint32_t kLastId = 199;
const std::map<std::string, std::string> kAddress = {{"slave1", "10.77.0.2"}, {"slave2", "10.77.0.3"}};

std::string number_of(uint32_t id) { return "+49170000" + std::to_string(id); }

class Cluster : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!path_exists(zept::test::bin_dir() + "/sendapi")) GTEST_SKIP() << "the send interface is not built";
    cluster = zept::test::Process({zept::test::source_dir() + "/scripts/cluster", "--here", "--no-lb", "--scale",
                                   std::to_string(kScale), dir.path()},
                                  {{"ZEPT_BIN_DIR", zept::test::bin_dir()}}, dir / "cluster");
    ASSERT_TRUE(wait_until([&] { return path_exists(dir / "cluster.pids"); }, 60s)) << cluster.stderr_text();
    for (const char* unit : {"master", "slave1", "slave2"})
      ASSERT_TRUE(wait_until([&] { return path_exists(root(unit) + "/var/run/cluster-started"); }, 30s));
    std::string pids = read_file(dir / "cluster.pids");
    for (const char* unit : {"master", "slave1", "slave2"}) {
      size_t at = pids.find(std::string(unit) + " ");
      ASSERT_NE(at, std::string::npos);
      pid[unit] = pids.substr(at + std::string(unit).size() + 1, pids.find('\n', at) - at - std::string(unit).size() - 1);
    }
    log = std::make_unique<zept::spreader::test::LogCollector>(root("master") + "/dev/log");
    // The status records the master's send interface would have made.
    std::string status(4, '\0');
    for (uint32_t id = kFirstId; id <= kLastId; ++id) {
      zept::ApiStatusRecord record;
      record.message_id = id;
      record.code = 1;
      status += zept::encode_api_status_record(record);
    }
    write_file(root("master") + zept::kApiStatusFile, status);
    // Both slaves' send interfaces listen.
    for (const char* unit : {"slave1", "slave2"})
      ASSERT_TRUE(wait_until([&] { return in_unit(unit, {"ss", "-Hltn", "sport = :2040"}).out.find("2040") !=
                                          std::string::npos; },
                             20s, 50ms));
  }
  void TearDown() override {
    if (cluster.pid() > 0) {
      cluster.signal(SIGTERM);
      cluster.wait(20s);
    }
  }

  std::string root(const std::string& unit) { return dir / unit; }
  zept::test::RunResult in_unit(const std::string& unit, std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"nsenter", "-t", pid[unit], "--net"});
    return zept::test::run(argv, {{"ZEPT_ROOT", root(unit)}, {"ZEPT_TIME_SCALE", std::to_string(kScale)}});
  }
  std::string cfgd(const std::string& command) {
    return in_unit("master", {zept::test::bin_dir() + "/cfgd-cmd", command}).out;
  }
  void send(uint32_t id) {
    zept::test::RunResult r = in_unit("master", {zept::test::bin_dir() + "/zept-send", "--api", std::to_string(id),
                                                 "--to", number_of(id), "--text", "job " + std::to_string(id)});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // The numbers a slave's modem sent to, as often as it sent to each.
  std::multiset<std::string> submitted(const std::string& unit) {
    std::multiset<std::string> out;
    std::string reply = zept::test::modemsim_control(root(unit) + "/var/run/modemsim.ctl", "submitted");
    for (size_t start = 0; start < reply.size();) {
      size_t end = reply.find('\n', start);
      std::string line = reply.substr(start, end - start);
      start = end == std::string::npos ? reply.size() : end + 1;
      size_t number = line.find(" number=");
      if (!line.starts_with("message ") || number == std::string::npos) continue;
      out.insert(line.substr(number + 8, line.find(' ', number + 8) - number - 8));
    }
    return out;
  }
  size_t sent_in_all() { return submitted("slave1").size() + submitted("slave2").size(); }
  std::optional<zept::ApiStatusRecord> status(uint32_t id) {
    std::string bytes = read_file(root("master") + zept::kApiStatusFile);
    size_t at = zept::api_status_record_offset(kFirstId, id);
    if (bytes.size() < at + 72) return std::nullopt;
    return zept::decode_api_status_record(bytes.substr(at));
  }
  // The address of the slave that took a message: in the record itself, or,
  // when the slave's answer came as a list of ids, in the record's entries of
  // the slave id file.
  std::string slave_address_of(const zept::ApiStatusRecord& record) {
    uint32_t address = record.slave_address;
    if (address == 0 && record.slave_entry_count > 0) {
      std::string bytes = read_file(root("master") + zept::kApiSlaveIdFile);
      auto header = zept::decode_api_slave_id_header(bytes);
      if (header && record.first_slave_entry >= header->first_present) {
        size_t at = zept::kApiSlaveIdHeaderSize +
                    static_cast<size_t>(record.first_slave_entry - header->first_present) * zept::kApiSlaveIdEntrySize;
        if (bytes.size() >= at + zept::kApiSlaveIdEntrySize) {
          auto entry = zept::decode_api_slave_id_entry(bytes.substr(at, zept::kApiSlaveIdEntrySize));
          if (entry) address = entry->slave_address;
        }
      }
    }
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 255, (address >> 8) & 255,
                  address & 255);
    return text;
  }
  // The slave a record names as having taken the message ("" when none).
  std::string distributed_to(uint32_t id) {
    std::optional<zept::ApiStatusRecord> record = status(id);
    if (!record || record->code != 6) return "";
    return "slave" + std::to_string(record->slave_number);
  }
  // The load table's block of a slave.
  std::string table_entry(int slave) {
    std::string table = read_file(root("master") + "/var/run/load_table_file");
    size_t at = table.find("*********Slave " + std::to_string(slave) + "*");
    return at == std::string::npos ? "" : table.substr(at, table.find(std::string(41, '*'), at) - at);
  }
  void link(const std::string& unit, const char* state) {
    ASSERT_EQ(zept::test::run({"ip", "link", "set", "v-" + unit, state}).status, 0);
  }

  zept::test::TempDir dir;
  zept::test::Process cluster;
  std::map<std::string, std::string> pid;
  std::unique_ptr<zept::spreader::test::LogCollector> log;
};

TEST_F(Cluster, TheMasterQueueGoesToTheSlaves) {
  for (const auto& [slave, address] : kAddress)
    ASSERT_EQ(cfgd("set lb-conf-set " + slave + " enable admin admin " + address + " 2040"), "success\n");
  ASSERT_EQ(cfgd("set lb-conf-set master enable"), "success\n");
  // Started by cfgd; once msgcore has said it has nothing, requests queue for it.
  ASSERT_TRUE(log->has("debug: NOJOBS from msgcore") ||
              wait_until([&] { return log->has("debug: NOJOBS from msgcore"); }, 20s))
      << log->all().substr(0, 3000);

  for (uint32_t id = kFirstId; id < kFirstId + 30; ++id) send(id);
  ASSERT_TRUE(wait_until([&] { return sent_in_all() >= 30; }, 60s)) << sent_in_all();
  std::multiset<std::string> all = submitted("slave1");
  std::multiset<std::string> second = submitted("slave2");
  EXPECT_FALSE(all.empty());
  EXPECT_FALSE(second.empty());
  all.insert(second.begin(), second.end());
  std::multiset<std::string> expected;
  for (uint32_t id = kFirstId; id < kFirstId + 30; ++id) expected.insert(number_of(id));
  EXPECT_EQ(all, expected);
  // Each status record names the slave whose modem sent the message.
  ASSERT_TRUE(wait_until([&] {
    for (uint32_t id = kFirstId; id < kFirstId + 30; ++id)
      if (distributed_to(id).empty()) return false;
    return true;
  }, 20s));
  for (uint32_t id = kFirstId; id < kFirstId + 30; ++id) {
    std::string slave = distributed_to(id);
    EXPECT_EQ(submitted(slave).count(number_of(id)), 1u) << id;
    zept::ApiStatusRecord record = *status(id);
    EXPECT_EQ(slave_address_of(record), kAddress.at(slave)) << id;
  }
  EXPECT_NE(table_entry(1).find("IP Address: 10.77.0.2\n"), std::string::npos);
  EXPECT_NE(table_entry(2).find("IP Address: 10.77.0.3\n"), std::string::npos);

  // Slave 1's cable pulled: its part goes to slave 2.
  link("slave1", "down");
  size_t slave1_before = submitted("slave1").size();
  for (uint32_t id = kFirstId + 30; id < kFirstId + 40; ++id) send(id);
  ASSERT_TRUE(wait_until([&] { return sent_in_all() >= 40; }, 60s)) << sent_in_all();
  EXPECT_EQ(submitted("slave1").size(), slave1_before);
  for (uint32_t id = kFirstId + 30; id < kFirstId + 40; ++id) EXPECT_EQ(submitted("slave2").count(number_of(id)), 1u) << id;
  EXPECT_TRUE(log->has("lblog: ERROR(10.77.0.2): \nFailed to Connect"));
  EXPECT_NE(table_entry(1).find("Error Status:-1\n"), std::string::npos) << table_entry(1);

  // Cable back in: after its back-off slave 1 takes work again.
  link("slave1", "up");
  uint32_t id = kFirstId + 40;
  bool back = false;
  for (; id <= kLastId && !back; ++id) {
    send(id);
    back = wait_until([&] { return submitted("slave1").size() > slave1_before; }, 500ms);
  }
  EXPECT_TRUE(back) << table_entry(1);
  ASSERT_TRUE(wait_until([&] { return sent_in_all() >= 40 + (id - kFirstId - 40); }, 30s));
  EXPECT_TRUE(wait_until([&] { return table_entry(1).find("Error Status:0\n") != std::string::npos; }, 10s));
}

}  // namespace
