#include "page_requests.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "big_endian.h"
#include "unique_fd.h"
#include "unit_path.h"

namespace zept::rxvault {
namespace {

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<int> modem_number(std::string_view text) {
  if (!all_digits(text) || text.size() > 2) return std::nullopt;
  int modem = std::stoi(std::string(text));
  if (modem < 1 || modem > 8) return std::nullopt;
  return modem;
}

}  // namespace

std::optional<PageRequest> parse_page_request(std::string_view text) {
  PageRequest request;
  if (text.starts_with("display ")) {
    text.remove_prefix(8);
    size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::optional<int> modem = modem_number(text.substr(0, blank));
    std::string_view start = text.substr(blank + 1);
    if (!modem || !all_digits(start) || start.size() > 9) return std::nullopt;
    request.kind = PageRequest::Kind::display;
    request.modem = *modem;
    request.start = std::stoll(std::string(start));
    if (request.start < 1) request.start = 1;
    return request;
  }
  if (text.starts_with("clear ")) {
    std::optional<int> modem = modem_number(text.substr(6));
    if (!modem) return std::nullopt;
    request.kind = PageRequest::Kind::clear;
    request.modem = *modem;
    return request;
  }
  return std::nullopt;
}

std::string page_record(const std::vector<std::string>& columns) {
  std::string joined;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) joined += "^|^";
    joined += columns[i];
  }
  std::string record;
  append_be32(record, static_cast<int32_t>(joined.size()));
  record += joined;
  return record;
}

std::string write_page_file(const std::vector<std::vector<std::string>>& rows) {
  std::string host = unit_path("/var/tmp/inbox_pageXXXXXX");
  UniqueFd fd(mkostemp(host.data(), O_CLOEXEC));
  if (!fd) return "";
  std::string content;
  for (const auto& row : rows) content += page_record(row);
  size_t written = 0;
  while (written < content.size()) {
    ssize_t n = ::write(fd.get(), content.data() + written, content.size() - written);
    if (n <= 0) {
      unlink(host.c_str());
      return "";
    }
    written += static_cast<size_t>(n);
  }
  return unit_path_of_host(host);
}

}  // namespace zept::rxvault
