// Links planted in the directories everyone may write: every file msgcore
// makes under /var/run, /var/tmp and /tmp is made afresh or replaced whole,
// never written through a link somebody else left at its name. msgcore runs
// with the stand-in transceiver; each link points outside the unit root.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "msgcore_fixture.h"
#include "test_support.h"
#include "wire/request_file.h"

using namespace zept;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The names, and what makes msgcore write each.
const std::vector<std::string> kStartupFiles = {
    "/var/run/wirelessmodems", "/var/run/mlink_pid_file", "/var/run/init_address_book",
    "/var/run/trig_stat",      "/var/run/job_stats_file",
};
const std::vector<std::string> kCommandFiles = {
    "/var/run/RESPONSE_FILE",               // a listing
    "/var/tmp/csv_empty_err",               // an import with an empty number
    "/var/tmp/csv_lsp_err",                 // an import with a number after a blank
    "/var/run/AddressBook.csv",             // emptied after an import
    "/var/run/ZT_Address_Book.csv",         // the export
    "/var/run/csv_export_file_location_file",
    "/var/run/file_to_mlink",               // a request read at once
    "/var/run/handed_jobs",                 // the job handed to the transceiver
    "/var/run/query",                       // a request queued while a job is out
    "/var/run/test_file",                   // trigger tables kept in step with the book
    "/var/run/save_flg_file",               // the save signal's trace
};

struct Victim {
  std::string path;  // outside the root
  std::string content;
  timespec modified{};
};

timespec modified_at(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mtim;
}

class PlantedLinks : public test::MsgcoreWithStandIn {
 protected:
  // A link at `unit_path` to a file outside the root, and one to a name
  // outside that does not exist yet.
  void plant(const std::string& unit_path) {
    std::string name = fs::path(unit_path).filename().string();
    Victim victim{outside_ / ("kept-" + name), "precious " + name + "\n"};
    test::write_file(victim.path, victim.content);
    victim.modified = modified_at(victim.path);
    fs::remove(root_ / unit_path);
    fs::create_symlink(victim.path, root_ / unit_path);
    victims_[unit_path] = victim;
  }
  void plant_dangling(const std::string& unit_path) {
    fs::remove(root_ / unit_path);
    fs::create_symlink(outside_ / ("made-" + fs::path(unit_path).filename().string()), root_ / unit_path);
  }

  std::string ask(const std::string& command) { return test::gui_command(command, 20).value_or("<no reply>"); }
  void write(const std::string& unit_path, const std::string& text) { test::write_file(root_ / unit_path, text); }
  std::string request(const std::string& name, const std::string& text) {
    SendRequest request;
    request.user = "admin";
    request.text = text;
    request.numbers = "+4917000001";
    write("/var/tmp/" + name, encode_text_request(request));
    return "/var/tmp/" + name;
  }

  void check_untouched() {
    for (const auto& [unit_path, victim] : victims_) {
      EXPECT_EQ(test::read_file(victim.path), victim.content) << "written through " << unit_path;
      timespec now = modified_at(victim.path);
      EXPECT_TRUE(now.tv_sec == victim.modified.tv_sec && now.tv_nsec == victim.modified.tv_nsec)
          << "touched through " << unit_path;
    }
    std::vector<std::string> made;
    for (const fs::directory_entry& entry : fs::directory_iterator(outside_.path()))
      if (entry.path().filename().string().starts_with("made-")) made.push_back(entry.path().filename());
    EXPECT_TRUE(made.empty()) << "created outside the root: " << testing::PrintToString(made);
  }

  test::TempDir outside_;
  std::map<std::string, Victim> victims_;
};

TEST_F(PlantedLinks, StartUpWritesNoFileThroughALink) {
  for (const std::string& name : kStartupFiles) plant(name);
  start();
  ASSERT_TRUE(test::wait_until([&] { return !fs::is_symlink(root_ / "/var/run/job_stats_file"); }, 10s));
  check_untouched();
}

TEST_F(PlantedLinks, StartUpCreatesNothingThroughADanglingLink) {
  for (const std::string& name : kStartupFiles) plant_dangling(name);
  start();
  ASSERT_TRUE(test::wait_until([&] { return !fs::is_symlink(root_ / "/var/run/job_stats_file"); }, 10s));
  check_untouched();
}

TEST_F(PlantedLinks, CommandsWriteNoFileThroughALink) {
  start();
  for (const std::string& name : kCommandFiles) plant(name);
  ASSERT_EQ(ask("add-sms phone_book Ann^|^0171^|^^|^"), "SUCCESS");
  ASSERT_EQ(ask("add-sms phone_book Bob^|^0172^|^^|^"), "SUCCESS");
  EXPECT_EQ(ask("get-sms phone_book 1^|^"), "/var/run/RESPONSE_FILE");

  // Two refused imports (each marker), then an export.
  for (const char* csv : {"Cy,,x\n", "Cy, 0173,x\n"}) {
    write("/var/run/csv_frmt.dat", "1\n-1\n2\n-1\n");
    fs::remove(root_ / "/var/run/AddressBook.csv");
    write("/var/run/AddressBook.csv", csv);
    EXPECT_EQ(ask("CSVFILE"), "");
  }
  EXPECT_TRUE(fs::exists(root_ / "/var/tmp/csv_empty_err"));
  EXPECT_TRUE(fs::exists(root_ / "/var/tmp/csv_lsp_err"));
  plant("/var/run/AddressBook.csv");
  write("/var/run/csv_frmt.dat", "1\n-1\n2\n-1\n");
  EXPECT_EQ(ask("CSVFILE"), "");
  EXPECT_EQ(ask("CSVEXPORT"), "/var/run/ZT_Address_Book.csv");

  // The first request goes to the transceiver at once, the second waits.
  EXPECT_EQ(ask("send-sms " + request("first-0-0-2", "first")), "");
  EXPECT_EQ(ask("send-sms " + request("second-0-0-2", "second")), "OK");

  // A broadcast trigger names Ann: deleting her rewrites the trigger table.
  EXPECT_EQ(ask("add-sms trigger auth-list Ann^|^0171^|^"), "SUCCESS");
  EXPECT_EQ(ask("add-sms trigger sms enc=0^|^2^|^PARTY^|^Party at 8^|^Ann]|[0171^|^NO^|^^|^"), "SUCCESS");
  EXPECT_EQ(ask("del-sms phone_book Ann^|^0171^|^"), "SUCCESS");

  write("/var/run/save_flag_file", std::to_string(server_->pid()));
  server_->signal(SIGUSR1);
  ASSERT_TRUE(test::wait_until([&] { return !fs::exists(root_ / "/var/run/save_flag_file"); }, 20s));

  for (const std::string& name : kCommandFiles) EXPECT_FALSE(fs::is_symlink(root_ / name)) << name << " never written";
  check_untouched();
}

}  // namespace
