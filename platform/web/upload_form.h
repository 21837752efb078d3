// The address book's file transfers through the web server: the upload of a
// CSV file to import (a multipart form, which the form handler does not
// read) and the download of the exported file. Pure functions here;
// address_book_files.cpp does the request, the session and the files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zept::web {

// Largest CSV file the unit takes (20,000 contacts fit with room to spare).
inline constexpr size_t kMaxCsvUpload = 1024 * 1024;
// Lines of an upload looked at for the preview row.
inline constexpr size_t kPreviewLines = 20;
// The import reads lines of at most this many characters.
inline constexpr size_t kMaxCsvLine = 1999;

// The boundary of a "multipart/form-data; boundary=..." content type, or
// none for any other type.
std::optional<std::string> multipart_boundary(std::string_view content_type);

struct FormPart {
  std::string name;
  std::optional<std::string> file_name;  // set for a file field
  std::string value;
};

// The parts of a multipart body, or none when the body does not follow the
// form (no first boundary, a part without its header end, no closing
// boundary).
std::optional<std::vector<FormPart>> multipart_parts(std::string_view body, std::string_view boundary);

// The cells of a CSV line: commas inside double quotes belong to the cell.
size_t csv_cell_count(std::string_view line);

// The preview the format page shows: the line with the most cells among the
// first kPreviewLines non-empty lines (the first of equals, so a heading line
// wins), cut to kMaxCsvLine characters and ended by a newline; "" when the
// file has no such line.
std::string preview_row(std::string_view csv);

}  // namespace zept::web
