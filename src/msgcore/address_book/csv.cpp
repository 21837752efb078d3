/*
 * Imports contacts from an uploaded CSV file into the address book and exports the book to a CSV
 * file. An import reads the layout, checks every line with it and only then inserts, so a
 * malformed line leaves the book untouched. Whatever the outcome, the upload is emptied and the
 * layout removed. A refused line is reported through a marker file and the log, because the
 * command's reply is empty either way. An export sets the HTTP timeout, writes the CSV and then
 * runs the archive tool.
 */
#include "csv.h"

#include <algorithm>
#include <vector>

#include "file_write.h"
#include "unit_files.h"
#include "shell.h"
#include "system_log.h"
#include "unit_path.h"

namespace zept::msgcore {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Accepts -1 or 1 to 9999. The four-character limit keeps the sum far from overflow, and any sign
// other than in the exact text "-1" fails the digit test.
std::optional<int> column_number(std::string_view text) {
  text = trim(text);
  if (text == "-1") return -1;
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1) return std::nullopt;
  return value;
}

void keep_cut(std::string& buffer, std::string_view text, size_t limit) {
  buffer.assign(text.substr(0, limit));
}

}  // namespace

std::optional<CsvLayout> parse_csv_layout(std::string_view text) {
  int columns[4];
  size_t pos = 0;
  for (int& column : columns) {
    // Four lines are required, though the last may lack its newline; further lines are not looked
    // at. A -1 matches no column, so its field stays empty.
    if (pos >= text.size()) return std::nullopt;
    size_t eol = text.find('\n', pos);
    std::string_view line = text.substr(pos, eol == std::string_view::npos ? eol : eol - pos);
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    auto number = column_number(line);
    if (!number) return std::nullopt;
    column = *number;
  }
  return CsvLayout{columns[0], columns[1], columns[2], columns[3]};
}

bool parse_csv_line(std::string_view line, const CsvLayout& layout, CsvFields& fields) {
  fields = CsvFields{};
  int highest = std::max({layout.first_name, layout.last_name, layout.phone, layout.description});
  size_t pos = 0;
  // Columns past the highest wanted one are not read, so an unclosed quote there does not fail the
  // line. Allowing pos to equal the size yields the empty field after a final comma: in "a," the
  // second column starts at 2, the line's length.
  for (int column = 1; column <= highest && pos <= line.size(); ++column) {
    std::string text;
    if (pos < line.size() && line[pos] == '"') {
      size_t at = pos + 1;
      bool closed = false;
      while (at < line.size()) {
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            text += '"';
            at += 2;
            continue;
          }
          // A quote ends the field only before a comma or at the line's end; a lone one elsewhere
          // is ordinary text. So "Lee ""Bo"", Jr",555 gives Lee "Bo", Jr and then 555.
          if (at + 1 == line.size() || line[at + 1] == ',') {
            closed = true;
            break;
          }
        }
        text += line[at++];
      }
      if (!closed) return false;
      pos = at + 2;  // past the quote and its comma
    } else {
      size_t comma = line.find(',', pos);
      size_t end = comma == std::string_view::npos ? line.size() : comma;
      text = line.substr(pos, end - pos);
      pos = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
    }
    if (column == layout.first_name) keep_cut(fields.first_name, text, 49);
    if (column == layout.last_name) keep_cut(fields.last_name, text, 49);
    if (column == layout.phone) keep_cut(fields.phone, text, 49);
    if (column == layout.description) keep_cut(fields.description, text, kMaxDescriptionLength);
  }
  return true;
}

CsvImportReport csv_import(AddressBook& book) {
  CsvImportReport report;
  auto finish = [] {
    // The existence test keeps the cleanup from creating an upload file that was not there.
    if (unit_file_exists(csv_paths::import_file)) recreate_file(csv_paths::import_file, "", 0644);
    remove_unit_file(csv_paths::layout_file);
  };
  auto layout_text = read_unit_file(csv_paths::layout_file);
  auto csv_text = read_unit_file(csv_paths::import_file);
  if (!layout_text || !csv_text) {
    finish();
    return report;
  }
  auto layout = parse_csv_layout(*layout_text);
  if (!layout) {
    log_text(LOG_WARNING, "csv import: the column layout is not four column numbers");
    finish();
    return report;
  }
  report.ran = true;

  // First pass: the whole file is checked before anything is added.
  std::vector<CsvFields> rows;
  std::string_view text = *csv_text;
  size_t pos = 0;
  int line_number = 0;
  std::string_view marker;
  while (pos < text.size() && report.refusal.empty()) {
    size_t eol = text.find('\n', pos);
    std::string_view line = text.substr(pos, eol == std::string_view::npos ? eol : eol - pos);
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    // Blank lines count too, so the number in a refusal is the line's real place in the file.
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    CsvFields fields;
    if (line.size() > kMaxCsvLineLength) {
      report.refusal = "line " + std::to_string(line_number) + " is longer than 1999 characters";
      marker = csv_paths::bad_field_marker;
    } else if (!parse_csv_line(line, *layout, fields)) {
      report.refusal = "line " + std::to_string(line_number) + " has a quote that never closes";
      marker = csv_paths::bad_field_marker;
    } else if (fields.first_name.empty() || fields.phone.empty()) {
      report.refusal = "line " + std::to_string(line_number) + " has an empty name or number";
      marker = csv_paths::empty_field_marker;
    } else if (fields.first_name[0] == ' ' || fields.phone[0] == ' ') {
      report.refusal = "line " + std::to_string(line_number) + " has a name or number beginning with a blank";
      marker = csv_paths::bad_field_marker;
    } else {
      rows.push_back(std::move(fields));
    }
  }
  if (!report.refusal.empty()) {
    recreate_file(marker, "", 0644);
    log_printf(LOG_WARNING, "csv import: nothing imported, %s", report.refusal.c_str());
    finish();
    return report;
  }

  // Second pass: every line with a digit in its number becomes a contact.
  auto blank_out = [](std::string& s) {
    for (char& c : s)
      if (c == '\n' || c == '\r' || c == '"') c = ' ';
  };
  for (CsvFields& row : rows) {
    // Unlike the faults above, a number without digits costs only its own row: a heading such as
    // "Phone" gets through the first pass and drops out here.
    if (std::none_of(row.phone.begin(), row.phone.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
      ++report.skipped;
      continue;
    }
    std::string name = row.first_name;
    if (!row.last_name.empty()) name += ' ' + row.last_name;
    // Each part was cut to 49, so the joined name can reach 49 + 1 + 49 = 99 characters and is cut
    // again to the key limit.
    if (name.size() > kMaxKeyLength) name.resize(kMaxKeyLength);
    blank_out(name);
    blank_out(row.phone);
    blank_out(row.description);
    auto [key, value] = book.key_value(name, row.phone);
    // A refused insert leaves the earlier ones in place; added and skipped together equal the
    // number of rows.
    if (book.ab_insert(key, value, row.description))
      ++report.added;
    else
      ++report.skipped;
  }
  log_printf(LOG_INFO, "csv import: %d contacts added, %d lines skipped", report.added,
             report.skipped);
  finish();
  return report;
}

std::string handle_csv_import_command(std::string_view) {
  csv_import(address_book());
  return "";
}

std::string csv_export(const AddressBook& book) {
  if (unit_file_exists(csv_paths::http_timeout)) {
    std::string old = read_first_line(csv_paths::http_timeout, 127).value_or("");
    // The old timeout is saved before it is overwritten; if that fails, the export stops while the
    // current file still holds its value.
    if (!replace_file_whole(csv_paths::saved_http_timeout, old)) {
      log_printf(LOG_ERR, "csv export: cannot write %s, export abandoned",
                 unit_path(csv_paths::saved_http_timeout).c_str());
      return "";
    }
  }
  replace_file_whole(csv_paths::http_timeout, "3600");
  recreate_file(csv_paths::export_location_file, std::string(csv_paths::export_file) + "\n", 0644);
  book.ab_export_csv(csv_paths::export_file);
  // The location file and the CSV are written before the tool starts. A failing tool is only
  // logged, and the path is still returned.
  int rc = run_program({unit_path(csv_paths::archive_tool)});
  if (rc != 0)
    log_printf(LOG_WARNING, "csv export: %s ended with status %d",
               unit_path(csv_paths::archive_tool).c_str(), rc);
  return std::string(csv_paths::export_file);
}

std::string handle_csv_export_command(std::string_view) { return csv_export(address_book()); }

}  // namespace zept::msgcore
