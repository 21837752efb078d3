// CSV import and export: layouts, quoting, the marker files, damaged files.
#include <gtest/gtest.h>

#include "address_book_test_root.h"
#include "csv.h"

using namespace zept::msgcore;
namespace root = zept::msgcore::test_root;

namespace {

// Puts the layout and the uploaded file where the importer looks for them, then runs it on the
// shared book. Both are written anew for each call because an import uses them up.
CsvImportReport import(const std::string& layout, const std::string& csv) {
  root::write("/var/run/csv_frmt.dat", layout);
  root::write("/var/run/AddressBook.csv", csv);
  return csv_import(address_book());
}

// Lists contacts as key|value|description in traversal order, so one comparison checks content,
// order and key mode. The callback returns true to go on to the next contact.
std::vector<std::string> contacts(const AddressBook& book) {
  std::vector<std::string> out;
  book.tree().traverse([&](const Contact& c) {
    out.push_back(std::string(c.key()) + "|" + std::string(c.value()) + "|" + std::string(c.description()));
    return true;
  });
  return out;
}

}  // namespace

TEST(CsvLine, LayoutsAndQuotes) {
  // The four numbers are the columns of first name, last name, phone and description, counted from
  // 1.
  CsvLayout straight{1, 2, 3, 4};
  CsvFields f;
  ASSERT_TRUE(parse_csv_line("John,Smith,0171,friend", straight, f));
  EXPECT_EQ(f.first_name, "John");
  EXPECT_EQ(f.last_name, "Smith");
  EXPECT_EQ(f.phone, "0171");
  EXPECT_EQ(f.description, "friend");

  // First name comes from column 3, last name from 1 and phone from 2. With -1 there is no
  // description column, so the fourth column is dropped and the field, still "friend" from the
  // line before, must be cleared.
  CsvLayout shuffled{3, 1, 2, -1};
  ASSERT_TRUE(parse_csv_line("Smith,0171,John,ignored", shuffled, f));
  EXPECT_EQ(f.first_name, "John");
  EXPECT_EQ(f.last_name, "Smith");
  EXPECT_EQ(f.phone, "0171");
  EXPECT_EQ(f.description, "");

  // A comma inside quotes belongs to the field, and a doubled quote inside quotes stands for one
  // quote character.
  ASSERT_TRUE(parse_csv_line("\"Smith, Jr\",0171,\"Jo \"\"J\"\"\"", shuffled, f));
  EXPECT_EQ(f.last_name, "Smith, Jr");
  EXPECT_EQ(f.first_name, "Jo \"J\"");
  ASSERT_TRUE(parse_csv_line("a", straight, f));  // missing columns are empty
  EXPECT_EQ(f.phone, "");
  EXPECT_FALSE(parse_csv_line("\"never closed,0171,x,y", straight, f));
  // Overlong fields are cut, not refused: 300 characters become 49 for a name and 199 for a
  // description.
  ASSERT_TRUE(parse_csv_line(std::string(300, 'n') + ",b,1," + std::string(300, 'd'), straight, f));
  EXPECT_EQ(f.first_name.size(), 49u);
  EXPECT_EQ(f.description.size(), 199u);
}

// Four numbers are needed, one on each line. Zero is refused because columns count from 1, while
// -1 is accepted for a column that is absent.
TEST(CsvLayoutFile, ColumnNumbers) {
  auto layout = parse_csv_layout("3\n1\n2\n-1\n");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->first_name, 3);
  EXPECT_EQ(layout->description, -1);
  EXPECT_FALSE(parse_csv_layout("1\n2\n3\n"));
  EXPECT_FALSE(parse_csv_layout("1\nx\n3\n4\n"));
  EXPECT_FALSE(parse_csv_layout("0\n1\n2\n3\n"));
}

TEST_F(AddressBookTest, ImportAddsContactsAndCleansUp) {
  CsvImportReport report = import("1\n2\n3\n4\n",
                                   "Firstname,Lastname,Phone,Description\r\n"
                                   "John,Smith,0171,\"friend, old\"\r\n"
                                   "Mary,,0172,\"say \"\"hi\"\"\"\r\n"
                                   "\r\n"
                                   "John,Smith,0171,dup\r\n");
  // Five lines follow from the file, but the blank one counts neither as added nor as skipped.
  EXPECT_EQ(report.added, 2);
  EXPECT_EQ(report.skipped, 2);  // the header and the duplicate
  // First and last name are joined by a blank, and Mary without a last name gets none at the end.
  // Quotes inside a description are stored as blanks, so say "hi" gains a second blank before hi
  // and one after it.
  EXPECT_EQ(contacts(book()),
            (std::vector<std::string>{"John Smith|0171|friend, old", "Mary|0172|say  hi "}));
  EXPECT_EQ(root::read("/var/run/AddressBook.csv"), "");
  EXPECT_FALSE(root::exists("/var/run/csv_frmt.dat"));
  EXPECT_FALSE(root::exists("/var/tmp/csv_empty_err"));
}

// In number mode the phone number becomes the key and the joined name the value.
TEST_F(AddressBookTest, ImportInNumberModeKeysByNumber) {
  ASSERT_EQ(address_book().ab_switch_sort("1"), "SUCCESS");
  import("3\n1\n2\n-1\n", "Smith,0171,John\n");
  EXPECT_EQ(contacts(book()), std::vector<std::string>{"0171|John Smith|"});
}

// One bad line rejects the whole file. All cases but one put a good line first, so a count of 0
// shows that John was not kept either. Empty needed fields leave one marker; leading blanks, an
// open quote and an overlong line leave the other.
TEST_F(AddressBookTest, DamagedFilesImportNothing) {
  struct Case {
    std::string csv, marker;
  } cases[] = {
      {"John,Smith,0171,x\nMary,Lee,,y\n", "/var/tmp/csv_empty_err"},
      {"John,Smith,0171,x\n,Lee,0172,y\n", "/var/tmp/csv_empty_err"},
      {"John,Smith,0171,x\n Mary,Lee,0172,y\n", "/var/tmp/csv_lsp_err"},
      {"John,Smith, 0171,x\n", "/var/tmp/csv_lsp_err"},
      {"John,Smith,0171,x\n\"Mary,Lee,0172,y\n", "/var/tmp/csv_lsp_err"},
      {"John,Smith,0171,x\n" + std::string(5000, 'a') + ",b,1,c\n", "/var/tmp/csv_lsp_err"},
  };
  for (const Case& c : cases) {
    // The reset comes before the import, so neither contacts nor a marker from the case before can
    // decide this one.
    root::reset();
    CsvImportReport report = import("1\n2\n3\n4\n", c.csv);
    EXPECT_FALSE(report.refusal.empty()) << c.csv.substr(0, 40);
    EXPECT_EQ(book().contact_count(), 0) << c.csv.substr(0, 40);
    EXPECT_TRUE(root::exists(c.marker)) << c.csv.substr(0, 40);
    EXPECT_EQ(root::read("/var/run/AddressBook.csv"), "");
  }
}

// A missing layout and an unreadable one both stop the import before any contact is added. The
// second case shows it in the report, whose ran flag stays false.
TEST_F(AddressBookTest, ImportWithoutLayoutOrFileDoesNothing) {
  root::write("/var/run/AddressBook.csv", "John,Smith,0171,x\n");
  EXPECT_EQ(handle_csv_import_command("CSVFILE"), "");
  EXPECT_EQ(book().contact_count(), 0);
  EXPECT_FALSE(import("1\nzz\n3\n4\n", "John,Smith,0171,x\n").ran);
  EXPECT_EQ(book().contact_count(), 0);
}

TEST_F(AddressBookTest, ExportWritesHeaderLinesAndTimeout) {
  // The stored name is split at the blank into two columns. Each of the two line break characters
  // becomes a blank, which keeps the record on one line, and the comma in Mary's description makes
  // the field quoted.
  book().ab_insert("John Smith", "0171", "two\r\nlines");
  book().ab_insert("Mary", "0172", "a, b");
  root::write("/var/config/httptimeout", "600");
  // A small script takes the place of the packing tool. It creates a file named after itself with
  // .ran added, which proves below that the export started it.
  root::write("/sbin/create_address_book_tar", "#!/bin/sh\ntouch \"$0.ran\"\n");
  std::filesystem::permissions(root::host("/sbin/create_address_book_tar"),
                               std::filesystem::perms::owner_all);
  EXPECT_EQ(handle_csv_export_command("CSVEXPORT"), "/var/run/ZT_Address_Book.csv");
  EXPECT_EQ(root::read("/var/run/ZT_Address_Book.csv"),
            "Firstname,Lastname,Description,Phone-Number\r\n"
            "John,Smith,two  lines,0171\r\n"
            "Mary,,\"a, b\",0172\r\n");
  // The old time-out is copied aside before 3600 takes its place, so it can be restored later.
  EXPECT_EQ(root::read("/var/config/tmp_httptimeout"), "600");
  EXPECT_EQ(root::read("/var/config/httptimeout"), "3600");
  EXPECT_EQ(root::read("/var/run/csv_export_file_location_file"), "/var/run/ZT_Address_Book.csv\n");
  EXPECT_TRUE(root::exists("/sbin/create_address_book_tar.ran"));
  // A second export before the time-out was restored keeps 3600 as the old value.
  csv_export(book());
  EXPECT_EQ(root::read("/var/config/tmp_httptimeout"), "3600");
}

// The export writes the description before the phone number, so the layout for reading it back
// gives phone as column 4 and description as column 3. The header line must not turn into a
// contact.
TEST_F(AddressBookTest, ExportedFileImportsBack) {
  book().ab_insert("John Smith", "0171", "a, b");
  book().ab_insert("Mary", "0172", "");
  csv_export(book());
  std::string exported = root::read("/var/run/ZT_Address_Book.csv");
  root::reset();
  import("1\n2\n4\n3\n", exported);
  EXPECT_EQ(contacts(book()), (std::vector<std::string>{"John Smith|0171|a, b", "Mary|0172|"}));
}

TEST_F(AddressBookTest, ExportAbandonedWhenTheSavedTimeoutCannotBeWritten) {
  root::write("/var/config/httptimeout", "600");
  // A directory at the path of the saved time-out makes writing a file there fail. The export then
  // has to stop before it changes the time-out, because the old value would be lost.
  std::filesystem::create_directories(root::host("/var/config/tmp_httptimeout"));
  EXPECT_EQ(csv_export(book()), "");
  EXPECT_EQ(root::read("/var/config/httptimeout"), "600");
}
