// GUI commands of the address book through msgcore's command table, as the
// pages (or anyone on the GUI port) may send them: NUL-separated commands run
// one after the other on one store. After each input the store keeps its
// invariants and limits, and its saved form loads back unchanged.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "address_book.h"
#include "gui_commands.h"
#include "msgcore_server.h"

using namespace zept::msgcore;

namespace {

struct FuzzRoot {
  std::string path;
  FuzzRoot() {
    char dir[] = "/tmp/abwiring_fuzz.XXXXXX";
    path = mkdtemp(dir);
    setenv("ZEPT_ROOT", path.c_str(), 1);
    for (const char* sub : {"/var/AddressBook", "/var/run", "/var/tmp", "/var/config"})
      std::filesystem::create_directories(path + sub);
  }
  ~FuzzRoot() { std::filesystem::remove_all(path); }
};

std::string all_records(const AddressBook& book) {
  std::string out;
  for (const std::string& r : book.saved_records(false)) out += r;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzRoot root;
  static GuiCommands commands = [] {
    GuiCommands table;
    register_address_book_commands(table);
    return table;
  }();
  AddressBook& book = address_book();
  book.load_from_text(KeyMode::by_name, "", "");

  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  while (pos <= input.size()) {
    size_t end = input.find('\0', pos);
    std::string_view command = input.substr(pos, end == std::string_view::npos ? end : end - pos);
    std::string reply = commands.dispatch(command);
    if (reply.empty()) std::abort();  // every address-book row answers something
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }

  if (!book.tree().check_invariants()) std::abort();
  if (book.contact_count() > kMaxContacts || book.groups().group_count() > kMaxGroups) std::abort();
  static AddressBook again;
  std::string saved = all_records(book);
  again.load_from_text(book.mode(), book.groups().groups_file_text(), saved);
  if (again.contact_count() != book.contact_count()) std::abort();
  if (again.groups().group_count() != book.groups().group_count()) std::abort();
  if (all_records(again) != saved) std::abort();
  return 0;
}
