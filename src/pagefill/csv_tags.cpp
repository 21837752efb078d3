// The tags of the CSV import and export pages: marker files left by the
// form handler and msgcore, and the preview of an uploaded file.
#include <unistd.h>

#include <fstream>
#include <string>

#include "address_book_pages.h"
#include "address_book_support.h"
#include "file_write.h"
#include "page_output.h"
#include "unit_path.h"

namespace zept::pagefill {

using namespace address_book;

namespace {

constexpr const char* kExportMarker = "/var/run/csv_export";
constexpr const char* kExportArchive = "/var/run/ab_csv.tar.gz";
constexpr const char* kFormatMarker = "/var/run/csv_format";
constexpr const char* kPreviewFile = "/var/run/max_filled_row";
constexpr const char* kPreviewTrace = "/var/run/hp_trg";
// The preview file is read in lines of at most this many characters.
constexpr size_t kPreviewLine = 1999;

void remove_unit_file(const char* unit_file) { ::unlink(unit_path(unit_file).c_str()); }

}  // namespace

void get_csv_file(const TagTokens&, PageContext&) {
  if (unit_file_exists(kExportMarker)) remove_unit_file(kExportMarker);
}

void get_csv_file_name(const TagTokens&, PageContext& page) {
  page.out += std::string("csvFileflag = \"") + (unit_file_exists(kExportMarker) ? "1" : "0") + "\";\n";
  page.out += std::string("csvFileName = \"") + (unit_file_exists(kExportArchive) ? "1" : "0") + "\";\n";
}

void csv_format_file(const TagTokens&, PageContext& page) {
  std::ifstream file(unit_path(kPreviewFile), std::ios::binary);
  if (!file) return;
  std::string trace;
  std::string line;
  while (std::getline(file, line)) {
    // A longer line goes on as the next line, as a line buffer reads it.
    for (size_t piece = 0; piece < line.size() || piece == 0; piece += kPreviewLine) {
      std::string_view part = std::string_view(line).substr(piece, kPreviewLine);
      if (part.find_first_not_of('\r') == std::string_view::npos) break;
      for (const std::string& cell : split_csv_preview_line(part)) {
        // Always a string literal: a cell holding quotes is text, not script.
        page.out += "selarr[i++]=\"" + script_string_escape(cell) + "\";";
        trace += "target - " + cell + "\n";
      }
    }
  }
  page.out += "\n";
  replace_file_whole(kPreviewTrace, trace);
  remove_unit_file(kPreviewFile);
}

void csv_format_file_status(const TagTokens&, PageContext& page) {
  bool marked = unit_file_exists(kFormatMarker);
  hidden_field(page.out, "csvfrmt", marked ? "1" : "0");
  if (marked) remove_unit_file(kFormatMarker);
}

}  // namespace zept::pagefill
