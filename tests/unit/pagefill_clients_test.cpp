// Reading what the daemons leave for a page: response files and page files.
#include <gtest/gtest.h>

#include <string>

#include "process_unit_root.h"
#include "unit_clients.h"

namespace zept::pagefill {
namespace {

using zept::test::unit_exists;
using zept::test::write_unit;

// Checks how a page takes in the files left for it, using files written under a unit root. Reading
// a response file stops at the first item it cannot parse and keeps the entries before it. A page
// file is consumed: a successful take returns its content and deletes it. Both readers refuse a
// path that climbs with "..".
class PageFiles : public zept::test::UnitRootTest {
 protected:
  PageFiles() : UnitRootTest({"/var/run", "/var/tmp", "/var/config"}) {}
};

// The length counts the three delimiter bytes as well as the text, so Ann becomes 6^|^Ann and no
// valid length is below 3.
std::string item(const std::string& text) { return std::to_string(text.size() + 3) + "^|^" + text; }

TEST_F(PageFiles, ResponseFileItems) {
  // MAX_ELEMENTS travels as an item of its own but is lifted out, so three items leave two
  // entries. The delimiter after the last field adds no fourth field, while Bob's empty third
  // field is kept.
  write_unit("/var/run/RESPONSE_FILE",
             item("Ann^|^+4477001^|^friend^|^") + item("Bob^|^+4477002^|^^|^") + item("MAX_ELEMENTS=25"));
  ResponseFile response = read_response_file("/var/run/RESPONSE_FILE");
  ASSERT_TRUE(response.opened);
  ASSERT_EQ(response.items.size(), 2u);
  EXPECT_EQ(entry_fields(response.items[0]), (std::vector<std::string>{"Ann", "+4477001", "friend"}));
  EXPECT_EQ(entry_fields(response.items[1]), (std::vector<std::string>{"Bob", "+4477002", ""}));
  EXPECT_EQ(response.max_elements, 25);
}

TEST_F(PageFiles, GarbledResponseFilesEndTheReading) {
  struct Case {
    std::string content;
    size_t items;
  } cases[] = {
      {"", 0},
      {"garbage", 0},
      {item("Ann^|^1^|^") + "x^|^more", 1},
      {item("Ann^|^1^|^") + "2^|^", 1},                 // a length below the delimiter's
      {item("Ann^|^1^|^") + "99999^|^short", 2},        // cut at the end of the file
      {"-5^|^" + item("Ann"), 0},
  };
  for (const auto& c : cases) {
    write_unit("/var/run/RESPONSE_FILE", c.content);
    EXPECT_EQ(read_response_file("/var/run/RESPONSE_FILE").items.size(), c.items) << c.content;
  }
  EXPECT_FALSE(read_response_file("/var/run/none").opened);
  for (const char* refused : {"var/run/RESPONSE_FILE", "/var/run/../run/RESPONSE_FILE", ""}) {
    EXPECT_FALSE(read_response_file(refused).opened) << refused;
  }
}

TEST_F(PageFiles, PageFilesAreTakenOnlyFromTheTemporaryDirectories) {
  write_unit("/var/tmp/inbox_pageABC", "rows");
  write_unit("/var/config/api.conf", "x=1\n");
  EXPECT_EQ(take_page_file("/var/tmp/inbox_pageABC"), "rows");
  EXPECT_FALSE(unit_exists("/var/tmp/inbox_pageABC"));
  EXPECT_FALSE(take_page_file("/var/config/api.conf"));
  EXPECT_FALSE(take_page_file("/var/tmp/../config/api.conf"));
  // A refused path must also leave its file in place, since a successful take would have deleted
  // it.
  EXPECT_TRUE(unit_exists("/var/config/api.conf"));
  EXPECT_FALSE(take_page_file("/var/tmp/missing"));
}

}  // namespace
}  // namespace zept::pagefill
