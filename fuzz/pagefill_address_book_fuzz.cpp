// Any response file, group list or CSV preview through the address book
// generators, with the tag's words taken from the input's first line: no
// crash, and a preview cell never leaves its script string.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "address_book_pages.h"
#include "model_record.h"
#include "page_context.h"

using namespace zept::pagefill;

namespace {

std::string root;

void write_file(const std::string& unit_file, std::string_view bytes) {
  std::ofstream file(root + unit_file, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every run writes its files: memory-backed when the host has it.
  char shm_pattern[] = "/dev/shm/pagefill-book-fuzz-XXXXXX";
  char tmp_pattern[] = "/tmp/pagefill-book-fuzz-XXXXXX";
  const char* made = mkdtemp(shm_pattern);
  if (made == nullptr) made = mkdtemp(tmp_pattern);
  if (made == nullptr) std::abort();
  root = made;
  setenv("ZEPT_ROOT", root.c_str(), 1);
  std::filesystem::create_directories(root + "/var/run");
  std::filesystem::create_directories(root + "/var/config");
  std::filesystem::create_directories(root + "/var/AddressBook");
  std::atexit([] { std::filesystem::remove_all(root); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t line = input.find('\n');
  if (line == std::string_view::npos) return 0;
  std::string words(input.substr(0, line));
  std::string_view body = input.substr(line + 1);
  write_file("/var/run/RESPONSE_FILE", body);
  write_file("/var/run/max_filled_row", body);
  write_file("/var/config/user-sms", body);
  std::filesystem::remove(root + "/var/run/mypagefill");

  PageContext page(ModelRecord{}, false);
  page.clients.gui = [](std::string_view) { return std::optional<std::string>("/var/run/RESPONSE_FILE"); };
  TagTokens tokens = split_tag_tokens("webscript tag " + words);
  for (auto generator : {phone_book, phone_book_display, phone_book_list, phone_book_name, phone_book_edit,
                         group_list, group_display, group, sms_users}) {
    generator(tokens, page);
  }
  if (page.out.size() > 64 * (size + 4096)) __builtin_trap();

  PageContext preview(ModelRecord{}, false);
  csv_format_file(tokens, preview);
  // The preview is statements of the one form, each cell inside its quotes.
  std::string_view rest = preview.out;
  constexpr std::string_view head = "selarr[i++]=\"";
  while (rest.substr(0, head.size()) == head) {
    size_t close = rest.find('"', head.size());
    if (close == std::string_view::npos || rest.substr(close, 2) != "\";") __builtin_trap();
    if (rest.substr(head.size(), close - head.size()).find_first_of("<>\n'") != std::string_view::npos)
      __builtin_trap();
    rest.remove_prefix(close + 2);
  }
  if (rest != "" && rest != "\n") __builtin_trap();
  return 0;
}
