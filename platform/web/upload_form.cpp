/*
 * Takes a multipart form post apart in memory and, separately, picks a sample row out of CSV text.
 * The boundary that multipart_boundary reads from the content type goes to multipart_parts without
 * its leading dashes, which the latter adds itself; both use header_parameter to find their
 * values. The CSV half stands alone: preview_row cuts the text into lines and ranks them by
 * csv_cell_count. Nothing is kept between calls, and a multipart body that breaks off gives no
 * parts at all rather than a partial list.
 */
#include "upload_form.h"

#include <cctype>

namespace zept::web {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The value of `key="..."` (or key=token) in a header's parameters.
std::optional<std::string> header_parameter(std::string_view header, std::string_view key) {
  // The search runs on a lowered copy, so key has to be given in lower case. Lowering keeps every
  // byte position, so the value can be cut from the original header with its case intact.
  std::string lowered = lower(header);
  std::string wanted = std::string(key) + "=";
  size_t at = 0;
  while ((at = lowered.find(wanted, at)) != std::string::npos) {
    // A whole parameter name: "name=" must not match inside "filename=".
    if (at > 0 && lowered[at - 1] != ' ' && lowered[at - 1] != ';' && lowered[at - 1] != '\t') {
      at += wanted.size();
      continue;
    }
    std::string_view rest = header.substr(at + wanted.size());
    if (!rest.empty() && rest.front() == '"') {
      size_t end = rest.find('"', 1);
      if (end == std::string_view::npos) return std::nullopt;
      return std::string(rest.substr(1, end - 1));
    }
    return std::string(rest.substr(0, rest.find_first_of("; \t\r\n")));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> multipart_boundary(std::string_view content_type) {
  std::string lowered = lower(content_type);
  if (lowered.rfind("multipart/form-data", 0) != 0) return std::nullopt;
  std::optional<std::string> boundary = header_parameter(content_type, "boundary");
  if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
  return boundary;
}

std::optional<std::vector<FormPart>> multipart_parts(std::string_view body, std::string_view boundary) {
  const std::string delimiter = "--" + std::string(boundary);
  if (body.substr(0, delimiter.size()) != delimiter) return std::nullopt;
  // Later boundaries are searched together with the line break before them, so that break counts
  // as part of the boundary and stays out of the part's value.
  const std::string next_delimiter = "\r\n" + delimiter;
  std::vector<FormPart> parts;
  size_t at = delimiter.size();
  while (true) {
    // After a boundary: "--" ends the body, a line end starts a part.
    if (body.substr(at, 2) == "--") return parts;
    if (body.substr(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    size_t header_end = body.find("\r\n\r\n", at);
    if (header_end == std::string_view::npos) return std::nullopt;
    std::string_view headers = body.substr(at, header_end - at);
    size_t content = header_end + 4;
    // A boundary line is the boundary followed by a line end or "--";
    // the same letters followed by anything else are content.
    size_t end = content;
    while (true) {
      end = body.find(next_delimiter, end);
      if (end == std::string_view::npos) return std::nullopt;
      std::string_view after = body.substr(end + next_delimiter.size(), 2);
      if (after == "--" || after == "\r\n") break;
      ++end;
    }
    FormPart part;
    size_t line_at = 0;
    while (line_at <= headers.size()) {
      size_t line_end = headers.find("\r\n", line_at);
      std::string_view line = headers.substr(line_at, line_end == std::string_view::npos ? line_end : line_end - line_at);
      if (lower(line.substr(0, 20)) == "content-disposition:") {
        part.name = header_parameter(line, "name").value_or("");
        part.file_name = header_parameter(line, "filename");
      }
      if (line_end == std::string_view::npos) break;
      line_at = line_end + 2;
    }
    part.value = std::string(body.substr(content, end - content));
    parts.push_back(std::move(part));
    // Stops right behind the boundary letters, where the tests at the top of the loop tell the end
    // of the body from another part.
    at = end + next_delimiter.size();
  }
}

size_t csv_cell_count(std::string_view line) {
  size_t cells = 1;
  bool quoted = false;
  for (char c : line) {
    // A doubled quote inside a quoted cell flips the state twice and so leaves it unchanged. The
    // line "Doe, J",555 counts 2 cells, not 3.
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) ++cells;
  }
  return cells;
}

std::string preview_row(std::string_view csv) {
  std::string_view best;
  size_t best_cells = 0;
  size_t looked_at = 0;
  size_t at = 0;
  while (at < csv.size() && looked_at < kPreviewLines) {
    size_t end = csv.find('\n', at);
    std::string_view line = csv.substr(at, end == std::string_view::npos ? end : end - at);
    at = end == std::string_view::npos ? csv.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines are passed over before looked_at grows, so they use up none of the
    // kPreviewLines.
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    ++looked_at;
    // Cut before counting, so cells beyond the limit cannot make a line win.
    line = line.substr(0, kMaxCsvLine);
    size_t cells = csv_cell_count(line);
    if (cells > best_cells) {
      best = line;
      best_cells = cells;
    }
  }
  // A counted line has at least one cell, so zero means that no line qualified.
  if (best_cells == 0) return "";
  return std::string(best) + "\n";
}

}  // namespace zept::web
