// Outside input of the address book: CSV files for the import, and the
// saved Address_Book and groups files read at start-up.
//
// First byte: bit 0 picks the CSV parser (0) or the saved-file loader (1);
// bit 1 the key mode. CSV: the next four bytes are the column layout, the
// rest the file. Loader: the groups file, a NUL, the contacts file. A loaded
// store must keep its invariants and survive a save and reload unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "address_book.h"
#include "address_book_records.h"
#include "csv.h"

using namespace zept::msgcore;

namespace {

void fuzz_csv(std::string_view input) {
  if (input.size() < 4) return;
  CsvLayout layout;
  int* columns[] = {&layout.first_name, &layout.last_name, &layout.phone, &layout.description};
  for (int i = 0; i < 4; ++i) {
    int column = static_cast<unsigned char>(input[i]) % 7;
    *columns[i] = column == 0 ? -1 : column;
  }
  std::string_view text = input.substr(4);
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    std::string_view line = text.substr(pos, eol == std::string_view::npos ? eol : eol - pos);
    CsvFields fields;
    if (parse_csv_line(line, layout, fields)) {
      if (fields.first_name.size() > 49 || fields.last_name.size() > 49 ||
          fields.phone.size() > 49 || fields.description.size() > kMaxDescriptionLength)
        std::abort();
    }
    if (eol == std::string_view::npos) break;
    pos = eol + 1;
  }
  parse_csv_layout(text);
}

std::string all_records(const AddressBook& book) {
  std::string out;
  for (const std::string& r : book.saved_records(false)) out += r;
  return out;
}

void fuzz_loader(std::string_view input, KeyMode mode) {
  size_t split = input.find('\0');
  std::string_view groups = split == std::string_view::npos ? "" : input.substr(0, split);
  std::string_view records = split == std::string_view::npos ? input : input.substr(split + 1);
  static AddressBook book;
  static AddressBook again;
  book.load_from_text(mode, groups, records);
  if (!book.tree().check_invariants()) std::abort();
  if (book.groups().group_count() > kMaxGroups || book.contact_count() > kMaxContacts) std::abort();
  std::string saved = all_records(book);
  again.load_from_text(mode, book.groups().groups_file_text(), saved);
  if (again.contact_count() != book.contact_count()) std::abort();
  if (all_records(again) != saved) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    fuzz_loader(input, data[0] & 2 ? KeyMode::by_number : KeyMode::by_name);
  else
    fuzz_csv(input);
  return 0;
}
