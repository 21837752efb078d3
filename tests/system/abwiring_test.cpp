// The address book, groups and CSV through msgcore's real GUI port: msgcore
// runs in a sandboxed unit root with the stand-in transceiver, and each
// command goes as the length datagram and the command datagram the pages send.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "datagram.h"
#include "msgcore_fixture.h"
#include "test_support.h"

using namespace zept;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kResponse = "/var/run/RESPONSE_FILE";

// One command from a client of its own; the reply, or nullopt on time-out.
std::optional<std::string> gui(const std::string& command) { return test::gui_command(command, 20); }

// A listing record: length, then name, number and description.
std::string record(const std::string& name, const std::string& number, const std::string& description) {
  return std::to_string(name.size() + number.size() + description.size() + 12) + "^|^" + name + "^|^" +
         number + "^|^" + description + "^|^";
}

std::string trailer(int total) {
  std::string text = "^|^MAX_ELEMENTS=" + std::to_string(total);
  return std::to_string(text.size()) + text;
}

class AbWiringTest : public test::MsgcoreWithStandIn {
 protected:
  std::string ask(const std::string& command) {
    std::optional<std::string> reply = gui(command);
    EXPECT_TRUE(reply) << "no reply to [" << command << "]";
    return reply.value_or("<no reply>");
  }
  // A listing command: its reply must name the response file; its content.
  std::string listing(const std::string& command) {
    EXPECT_EQ(ask(command), kResponse) << command;
    return read(kResponse);
  }
  std::string read(const std::string& unit_path) { return test::read_file(root_ / unit_path); }
  void write(const std::string& unit_path, const std::string& text) { test::write_file(root_ / unit_path, text); }
  std::string total_contacts() { return ask("get-sms total-entries phone_book^|^"); }

  // Three contacts, two groups: "friends" holds Ann and Bob, "work" holds Bob.
  void add_sample() {
    ASSERT_EQ(ask("add-sms groups friends^|^[null]^|^"), "SUCCESS");
    ASSERT_EQ(ask("add-sms groups work^|^"), "SUCCESS");
    ASSERT_EQ(ask("add-sms phone_book Ann Lee^|^0171^|^neighbour^|^friends^|^"), "SUCCESS");
    ASSERT_EQ(ask("add-sms phone_book Bob^|^0172^|^^|^friends^|^work^|^"), "SUCCESS");
    ASSERT_EQ(ask("add-sms phone_book Cy^|^0173^|^two\nlines^|^"), "SUCCESS");
  }
  std::string whole_book() {
    return listing("get-sms phone_book 1^|^") + "|" + listing("get-sms groups 1^|^") + "|" +
           listing("get-sms group friends^|^1^|^") + "|" + listing("get-sms group work^|^1^|^");
  }
};

TEST_F(AbWiringTest, AddListSearchCountAndGroups) {
  start();
  EXPECT_EQ(listing("get-sms phone_book 1^|^"), trailer(0));
  EXPECT_EQ(trailer(0).size(), 19u);  // "17" and the 17 characters
  add_sample();
  EXPECT_EQ(total_contacts(), "3");
  EXPECT_EQ(ask("get-sms total-entries groups^|^"), "2");
  EXPECT_EQ(listing("get-sms phone_book 0^|^"),
            record("Ann Lee", "0171", "neighbour") + record("Bob", "0172", "") +
                record("Cy", "0173", "two\nlines") + trailer(3));
  // Prefix search, case folded in name mode, with its own total.
  EXPECT_EQ(listing("get-sms phone_book b^|^1^|^"), record("Bob", "0172", "") + trailer(1));
  EXPECT_EQ(ask("get-sms phone_book Bz^|^1^|^"), "ERROR:Search is Unsuccesful.");
  EXPECT_EQ(ask("get-sms phone_book Q^|^1^|^"), "ERROR");
  EXPECT_EQ(listing("get-sms phone_number 0172^|^"), "Bob^|^0172^|^^|^\n");
  EXPECT_EQ(listing("get-sms groups 1^|^"), "friends\nwork\nMAX_ELEMENTS=2\n");
  EXPECT_EQ(listing("get-sms group friends^|^1^|^"),
            record("Ann Lee", "0171", "neighbour") + record("Bob", "0172", "") + trailer(2));
  // Members added and removed through the port.
  EXPECT_EQ(ask("add-sms group work^|^Cy^|^0173^|^"), "SUCCESS");
  EXPECT_EQ(ask("add-sms group work^|^Cy^|^0173^|^"), "ERROR:Contact is already in  the group");
  EXPECT_EQ(ask("del-sms group work^|^Bob^|^0172^|^"), "SUCCESS");
  EXPECT_EQ(listing("get-sms group work^|^1^|^"), record("Cy", "0173", "two\nlines") + trailer(1));
  // Edit, rename, delete.
  EXPECT_EQ(ask("edit-sms phone_book Cy^|^0173^|^Cyd^|^0174^|^moved^|^"), "SUCCESS");
  EXPECT_EQ(listing("get-sms group work^|^1^|^"), record("Cyd", "0174", "moved") + trailer(1));
  EXPECT_EQ(ask("edit-sms groups work^|^office^|^"), "SUCCESS");
  EXPECT_EQ(ask("del-sms phone_book Bob^|^0172^|^"), "SUCCESS");
  EXPECT_EQ(listing("get-sms group friends^|^1^|^"), record("Ann Lee", "0171", "neighbour") + trailer(1));
  EXPECT_EQ(ask("del-sms groups office^|^"), "ERROR");  // the pages expect it after a deletion
  EXPECT_EQ(listing("get-sms groups 1^|^"), "friends\nMAX_ELEMENTS=1\n");
  EXPECT_EQ(total_contacts(), "2");
}

TEST_F(AbWiringTest, SavedBookComesBackAfterARestartAndFromTheArchive) {
  start();
  add_sample();
  // Memberships by position; a key-mode switch and back keeps them.
  EXPECT_EQ(ask("sort-address-book 1^|^"), "SUCCESS");
  EXPECT_EQ(ask("sort-address-book 1^|^"), "ERROR");
  EXPECT_EQ(ask("sort-address-book 0^|^"), "SUCCESS");
  std::string before = whole_book();
  EXPECT_EQ(ask("save-address-book ^|^"), "SUCCESS");
  EXPECT_EQ(read("/var/AddressBook/groups"), "friends\nwork\n");
  EXPECT_EQ(read("/var/AddressBook/sort_bootup"), "0\n");
  stop();

  start();
  EXPECT_EQ(total_contacts(), "3");
  EXPECT_EQ(whole_book(), before);
  // The load leaves the book in memory only, and the marker gone.
  EXPECT_FALSE(fs::exists(root_ / "/var/AddressBook/Address_Book"));
  EXPECT_FALSE(fs::exists(root_ / "/var/run/init_address_book"));

  // The archive the platform makes of /var/AddressBook is unpacked at start.
  EXPECT_EQ(ask("save-address-book ^|^"), "SUCCESS");
  stop();
  ASSERT_EQ(test::run({"tar", "-C", root_ / "/var", "-cf", root_ / "/var/AddressBook.tar", "AddressBook"}).status, 0);
  fs::remove_all(root_ / "/var/AddressBook");
  start();
  EXPECT_EQ(whole_book(), before);
  EXPECT_FALSE(fs::exists(root_ / "/var/AddressBook.tar"));

  // An archive tar cannot read is kept aside; the server starts empty.
  stop();
  fs::remove_all(root_ / "/var/AddressBook");
  write("/var/AddressBook.tar", "not an archive");
  start();
  EXPECT_EQ(total_contacts(), "0");
  EXPECT_EQ(read("/var/AddressBook.tar.rejected"), "not an archive");
}

TEST_F(AbWiringTest, TheTwentyThousandthContactIsTheLast) {
  std::string saved;
  for (int i = 0; i < 19999; ++i) saved += "c" + std::to_string(i) + "^|^" + std::to_string(100000 + i) + "^|^^|^^|^\n";
  write("/var/AddressBook/Address_Book", saved);
  start();
  EXPECT_EQ(total_contacts(), "19999");
  EXPECT_EQ(ask("add-sms phone_book Last^|^1^|^^|^"), "SUCCESS");
  EXPECT_EQ(ask("add-sms phone_book Over^|^2^|^^|^"),
            "ERROR:Maximum of 20,000 entries in Address Book has reached");
  EXPECT_EQ(total_contacts(), "20000");
  // The last page: ten records and the trailer.
  std::string last_page = listing("get-sms phone_book 19991^|^");
  EXPECT_TRUE(last_page.ends_with(record("Last", "1", "") + trailer(20000))) << last_page;
  size_t delimiters = 0;
  for (size_t at = last_page.find("^|^"); at != std::string::npos; at = last_page.find("^|^", at + 3)) ++delimiters;
  EXPECT_EQ(delimiters, 10u * 4 + 1);
  EXPECT_EQ(ask("del-sms phone_book c0^|^100000^|^"), "SUCCESS");
  EXPECT_EQ(ask("add-sms phone_book Over^|^2^|^^|^"), "SUCCESS");
}

TEST_F(AbWiringTest, SaveSignalSavesTheBookAndRemovesTheFlagFile) {
  start();
  add_sample();
  write("/var/run/save_flag_file", std::to_string(server_->pid()));
  server_->signal(SIGUSR1);
  ASSERT_TRUE(test::wait_until([&] { return !fs::exists(root_ / "/var/run/save_flag_file"); }, 20s));
  std::string saved = read("/var/AddressBook/Address_Book");
  EXPECT_EQ(saved,
            "Ann Lee^|^0171^|^neighbour^|^1,^|^\n"
            "Bob^|^0172^|^^|^1,2,^|^\n"
            "Cy^|^0173^|^two\nlines^|^^|^\n");
  EXPECT_EQ(read("/var/AddressBook/groups"), "friends\nwork\n");
  EXPECT_EQ(total_contacts(), "3");
}

TEST_F(AbWiringTest, CsvImportAndExportThroughTheLoop) {
  start();
  write("/var/run/csv_frmt.dat", "3\n1\n2\n-1\n");
  write("/var/run/AddressBook.csv",
        "Last,Phone,First\n"
        "\"Smith, Jr\",0171,John\n"
        "Jones,0172,Mary\n");
  EXPECT_EQ(ask("CSVFILE"), "");
  EXPECT_EQ(total_contacts(), "2");
  EXPECT_EQ(listing("get-sms phone_book 1^|^"),
            record("John Smith, Jr", "0171", "") + record("Mary Jones", "0172", "") + trailer(2));
  EXPECT_EQ(read("/var/run/AddressBook.csv"), "");
  EXPECT_FALSE(fs::exists(root_ / "/var/run/csv_frmt.dat"));

  EXPECT_EQ(ask("CSVEXPORT"), "/var/run/ZT_Address_Book.csv");
  EXPECT_EQ(read("/var/run/ZT_Address_Book.csv"),
            "Firstname,Lastname,Description,Phone-Number\r\n"
            "John,\"Smith, Jr\",,0171\r\n"
            "Mary,Jones,,0172\r\n");
  EXPECT_NE(read("/var/log/standins.log").find("/sbin/create_address_book_tar"), std::string::npos);

  // A field holding the delimiter would break the saved file: that line is
  // skipped, the others are added.
  write("/var/run/csv_frmt.dat", "1\n2\n3\n4\n");
  write("/var/run/AddressBook.csv", "Al^|^x,B,0175,x\nAl,B,0175,x\n");
  EXPECT_EQ(ask("CSVFILE"), "");
  EXPECT_EQ(total_contacts(), "3");
  EXPECT_EQ(ask("get-sms phone_number 0175^|^"), kResponse);
  EXPECT_EQ(read(kResponse), "Al B^|^0175^|^x^|^\n");

  // A file with a quote that never closes adds nothing.
  write("/var/run/csv_frmt.dat", "1\n2\n3\n4\n");
  write("/var/run/AddressBook.csv", "Di,B,0177,x\n\"Never,closed,0176,y\n");
  EXPECT_EQ(ask("CSVFILE"), "");
  EXPECT_EQ(total_contacts(), "3");
  EXPECT_TRUE(fs::exists(root_ / "/var/tmp/csv_lsp_err"));
}

TEST_F(AbWiringTest, BadInputGetsAClearReplyAndChangesNothing) {
  start();
  add_sample();
  std::string before = whole_book();
  const std::string long_name(50, 'n');
  struct Case {
    std::string command, reply;
  } cases[] = {
      // Words and sub-words.
      {"save-address-book", "Invalid String to Parse"},
      {"get-sms", "Invalid String to Parse"},
      {"get-sms phone_book", "Invalid String to Parse"},
      {"get-sms no_such_list 1^|^", "ERROR"},
      {"add-sms nothing ^|^", "ERROR"},
      {"frobnicate ^|^", "ERROR"},
      {"", "Invalid String to Parse"},
      // The trigger rows answer from their tables.
      {"get-sms trigger sms^|^", "/var/config/trigger_broadcast"},
      {"get-sms total-entries trigger^|^sms^|^", "0"},
      // The server's other rows refuse what they cannot read.
      {"get-sms total-entries ", "ERROR"},
      {"sms-modem-reset one", "ERROR"},
      {"set-sms-http set-sms-nothing 30 ", "ERROR"},
      // Missing, empty, overlong fields and the delimiter inside one.
      {"add-sms phone_book Dan^|^0180^|^", "Invalid String to Parse"},
      {"add-sms phone_book ^|^0180^|^^|^", "ERROR:Name and number must not be empty"},
      {"add-sms phone_book Dan^|^^|^^|^", "ERROR:Name and number must not be empty"},
      {"add-sms phone_book " + long_name + "^|^0180^|^^|^", "ERROR:Name or number longer than 49 characters"},
      {"add-sms phone_book Dan^|^0180^|^" + std::string(200, 'd') + "^|^",
       "ERROR:Description longer than 199 characters"},
      {"add-sms phone_book Dan^|^0180^|^", "Invalid String to Parse"},
      {"add-sms phone_book Ann Lee^|^0171^|^again^|^", "ERROR:Duplicates exits already"},
      {"add-sms groups ^|^", "ERROR:Group name is empty"},
      {"add-sms groups " + long_name + "^|^", "ERROR:Group name longer than 49 characters"},
      {"add-sms groups friends^|^", "ERROR:Group Already exists with the name"},
      {"edit-sms phone_book Ann Lee^|^0171^|^Bob^|^0172^|^x^|^", "ERROR:Edit Failed"},
      {"edit-sms phone_book Ann Lee^|^0171^|^", "ERROR"},
      {"edit-sms groups friends^|^", "Invalid String to Parse"},
      {"edit-sms groups friends^|^work^|^", "ERROR:Group Already exists with the name"},
      {"del-sms phone_book Nobody^|^9^|^", "ERROR:Element Not Found"},
      {"del-sms phone_book ", "Invalid String to Parse"},
      {"del-sms group nosuch^|^Bob^|^0172^|^", "ERROR:Search is Insucessfull"},
      // Starts that are not numbers.
      {"get-sms phone_book x1^|^", "ERROR:Invalid start position"},
      {"get-sms phone_book -3^|^", "ERROR:Invalid start position"},
      {"get-sms phone_book 99999999999999^|^", "ERROR:Invalid start position"},
      {"get-sms phone_book A^|^one^|^", "ERROR:Invalid start position"},
      {"get-sms groups ten^|^", "ERROR:Invalid start position"},
      {"get-sms group friends^|^1e3^|^", "ERROR:Invalid start position"},
      {"sort-address-book 2^|^", "ERROR"},
      {"sort-address-book ^|^", "ERROR"},
  };
  for (const Case& c : cases) EXPECT_EQ(ask(c.command), c.reply) << "[" << c.command << "]";
  EXPECT_EQ(whole_book(), before);
  EXPECT_EQ(total_contacts(), "3");
  EXPECT_TRUE(server_->running());
}

TEST_F(AbWiringTest, EveryListingStartsWithAnEmptyResponseFile) {
  start();
  add_sample();
  EXPECT_NE(listing("get-sms phone_book 1^|^"), "");
  // Failed listings, and listings of other parts, leave no old answer behind.
  for (const char* command : {"get-sms phone_book Q^|^1^|^", "get-sms trigger sms^|^", "get-sms phone_book x^|^",
                              "get-sms total-entries phone_book^|^"}) {
    write(kResponse, "stale");
    ask(command);
    EXPECT_EQ(read(kResponse), "") << command;
  }
  // The status text is reset for every command.
  EXPECT_EQ(ask("add-sms phone_book Ann Lee^|^0171^|^x^|^"), "ERROR:Duplicates exits already");
  EXPECT_EQ(ask("get-sms phone_book"), "Invalid String to Parse");
}

}  // namespace
