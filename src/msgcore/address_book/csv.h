// CSV import ("CSVFILE") and export ("CSVEXPORT") of the address book.
//
// The form handler leaves the uploaded file in /var/run/AddressBook.csv and
// the column layout (four lines: the 1-based columns of first name, last
// name, phone number and description, -1 for none) in /var/run/csv_frmt.dat.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "address_book.h"

namespace zept::msgcore {

namespace csv_paths {
inline constexpr std::string_view import_file = "/var/run/AddressBook.csv";
inline constexpr std::string_view layout_file = "/var/run/csv_frmt.dat";
inline constexpr std::string_view empty_field_marker = "/var/tmp/csv_empty_err";
inline constexpr std::string_view bad_field_marker = "/var/tmp/csv_lsp_err";
inline constexpr std::string_view export_file = "/var/run/ZT_Address_Book.csv";
inline constexpr std::string_view export_location_file = "/var/run/csv_export_file_location_file";
inline constexpr std::string_view http_timeout = "/var/config/httptimeout";
inline constexpr std::string_view saved_http_timeout = "/var/config/tmp_httptimeout";
inline constexpr std::string_view archive_tool = "/sbin/create_address_book_tar";
}  // namespace csv_paths

// Longest line the import accepts (the rest of such a file is refused).
inline constexpr size_t kMaxCsvLineLength = 1999;

struct CsvLayout {
  // 1-based columns; -1 when the file has no such column.
  int first_name = -1;
  int last_name = -1;
  int phone = -1;
  int description = -1;
};

// The layout of the four lines, or none when a line is not a column number
// (a positive number or -1) or the first name and phone columns are missing.
std::optional<CsvLayout> parse_csv_layout(std::string_view text);

struct CsvFields {
  std::string first_name;  // at most 49 characters, longer text is cut
  std::string last_name;   // 49
  std::string phone;       // 49
  std::string description; // 199
};

// Splits one line (without its line end) into the wanted columns. A field
// that begins with a double quote runs to its closing quote, commas
// included; "" inside it is one quote. False for a quote that never closes.
bool parse_csv_line(std::string_view line, const CsvLayout& layout, CsvFields& fields);

// What an import did, for logs and tests.
struct CsvImportReport {
  bool ran = false;  // layout and file were there
  int added = 0;
  int skipped = 0;   // lines without a digit in the number, or refused by the store
  std::string refusal;  // why the whole file was refused, "" when it was not
};

// "CSVFILE": imports the file into the store, leaves the marker files the
// form handler reads, then empties the CSV file and removes the layout.
CsvImportReport csv_import(AddressBook& book);
// The reply of "CSVFILE": an empty text.
std::string handle_csv_import_command(std::string_view command_text);

// "CSVEXPORT": the export path, or "" when the export was abandoned.
std::string csv_export(const AddressBook& book);
std::string handle_csv_export_command(std::string_view command_text);

}  // namespace zept::msgcore
