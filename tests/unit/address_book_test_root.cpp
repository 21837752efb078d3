/*
 * Forwards unit paths to the process-wide test root and puts disk and in-memory book back to one
 * known state. The book is global, so a test that skips reset() sees the contacts left by the test
 * before it.
 */
#include "address_book_test_root.h"

#include <filesystem>

#include "process_unit_root.h"

namespace zept::msgcore::test_root {

namespace fs = std::filesystem;

const std::string& path() { return zept::test::process_root(); }
std::string host(const std::string& unit_path) { return zept::test::host(unit_path); }
std::string read(const std::string& unit_path) { return zept::test::read_unit(unit_path); }
void write(const std::string& unit_path, const std::string& content) {
  zept::test::write_unit(unit_path, content);
}
bool exists(const std::string& unit_path) { return zept::test::unit_exists(unit_path); }

void reset() {
  zept::test::fresh_unit_dirs({"/var/AddressBook", "/var/run", "/var/tmp", "/var/config", "/sbin"});
  // A missing file makes remove return false, not throw, so a reset with no archive present
  // passes.
  fs::remove(host("/var/AddressBook.tar"));
  fs::remove(host("/var/AddressBook.tar.rejected"));
  address_book().load_from_text(KeyMode::by_name, "", "");
  address_book().status() = "Invalid String to Parse";
}

}  // namespace zept::msgcore::test_root
