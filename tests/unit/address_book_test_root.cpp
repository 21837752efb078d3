#include "address_book_test_root.h"

#include <cstdlib>
#include <filesystem>

#include "test_support.h"

namespace zept::msgcore::test_root {

namespace fs = std::filesystem;

const std::string& path() {
  // Made on first use, before anything asks for the unit root.
  static zept::test::TempDir dir;
  static bool exported = [] {
    setenv("ZEPT_ROOT", dir.path().c_str(), 1);
    return true;
  }();
  (void)exported;
  return dir.path();
}

std::string host(const std::string& unit_path) { return path() + unit_path; }
std::string read(const std::string& unit_path) { return zept::test::read_file(host(unit_path)); }
void write(const std::string& unit_path, const std::string& content) {
  zept::test::write_file(host(unit_path), content);
}
bool exists(const std::string& unit_path) { return fs::exists(host(unit_path)); }

void reset() {
  for (const char* dir : {"/var/AddressBook", "/var/run", "/var/tmp", "/var/config", "/sbin"}) {
    fs::remove_all(host(dir));
    fs::create_directories(host(dir));
  }
  fs::remove(host("/var/AddressBook.tar"));
  fs::remove(host("/var/AddressBook.tar.rejected"));
  address_book().load_from_text(KeyMode::by_name, "", "");
  address_book().status() = "Invalid String to Parse";
}

}  // namespace zept::msgcore::test_root
