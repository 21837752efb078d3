// The log viewer: a log name from the page picks one file of a fixed table
// (the argument never becomes part of a path), shown escaped inside PRE.
#include <optional>
#include <string>
#include <string_view>

#include "page_output.h"
#include "send_status_views.h"
#include "statistics_pages.h"
#include "whole_number.h"
#include "wire/endpoints.h"

namespace zept::pagefill {
namespace {

enum class LogFile { fixed, per_modem, send_history, send_failures };

struct LogView {
  std::string_view name;
  bool prefix;            // the name only begins the page's word
  LogFile kind;
  const char* path;       // fixed: the file; per modem: the part after "modem<N>"
};

// The per-modem files are "/var/log/modem0_sent.log" to "/var/log/modem7_sent.log"
// and the like, as the log filing names them.
constexpr LogView kLogViews[] = {
    {"smssent", false, LogFile::per_modem, "_sent.log"},
    {"spreaderlog", true, LogFile::fixed, "/var/log/spreader_live.log"},
    {"smsinbox", false, LogFile::per_modem, "_recv.log"},
    {"livelog", false, LogFile::per_modem, "_live.log"},
    {"smsfailure", false, LogFile::per_modem, "_fail.log"},
    {"httprecvfailurelog", false, LogFile::fixed, "/var/log/recv_api_fail.log"},
    {"httprecvlog", false, LogFile::fixed, "/var/log/recv_api_live.log"},
    {"systemlog", false, LogFile::fixed, "/var/log/system.log"},
    {"httpsentlog", false, LogFile::send_history, nullptr},
    {"httpsendfailurelog", false, LogFile::send_failures, nullptr},
    {"httpsentlivelog", false, LogFile::fixed, "/var/log/send_http_api_live.log"},
    {"tcpsentlivelog", false, LogFile::fixed, "/var/log/send_tcp_api_live.log"},
};

const LogView* find_log_view(std::string_view name) {
  for (const LogView& view : kLogViews) {
    if (view.prefix ? name.substr(0, view.name.size()) == view.name : name == view.name) return &view;
  }
  return nullptr;
}

}  // namespace

void logs(const TagTokens& tokens, PageContext& page) {
  const LogView* view = find_log_view(token_at(tokens, 2));
  if (!view) return;
  switch (view->kind) {
    case LogFile::fixed:
      print_file_escaped(page.out, view->path);
      return;
    case LogFile::per_modem: {
      std::optional<int> modem = parse_whole_number<int>(token_at(tokens, 3));
      if (!modem || *modem < 1 || *modem > endpoints::kMaxModems) return;
      print_file_escaped(page.out, "/var/log/modem" + std::to_string(*modem - 1) + view->path);
      return;
    }
    case LogFile::send_history:
      show_send_status_view(page.out, SendStatusView::history);
      return;
    case LogFile::send_failures:
      show_send_status_view(page.out, SendStatusView::failures);
      return;
  }
}

}  // namespace zept::pagefill
