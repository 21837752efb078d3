#include "send_request.h"

#include "request_name.h"
#include "system_log.h"

namespace zept::msgcore {
namespace {

// Stands in until request expansion is built: no job is made; the request
// file is removed as an expansion would, so nothing piles up.
class UnexpandedRequests : public SendRequestExpander {
 public:
  bool convert_request(const std::string&) override { return true; }
  ExpandResult expand_request(const std::string& command, int to_lb) override {
    RequestCommand request = parse_request_command(command);
    log_printf(LOG_INFO, "send request not expanded (to_lb %d): %s", to_lb, request.path.c_str());
    remove_request_file(request.path);
    return {};
  }
  void api_process_trigs(const std::string& command) override {
    std::string_view text(command);
    size_t at = text.find("api");
    std::string path = at == std::string_view::npos || at + 5 > text.size() ? "" : std::string(text.substr(at + 5));
    log_printf(LOG_INFO, "interface trigger request not run: %s", path.c_str());
    remove_request_file(path);
  }
  void complete_distribution(int) override {}
  void discard_distribution() override {}
};

}  // namespace

std::unique_ptr<SendRequestExpander> make_send_request_expander() {
  return std::make_unique<UnexpandedRequests>();
}

}  // namespace zept::msgcore
