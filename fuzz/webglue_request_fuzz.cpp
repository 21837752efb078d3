// Any page query, form body and start page through the glue's decisions: no
// crash, and nothing ever runs for a session of another address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "web_request.h"

using namespace zept::web;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Three parts split at the first two newlines: query, body, start page.
  size_t first = input.find('\n');
  std::string_view query = input.substr(0, first);
  std::string_view rest = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
  size_t second = rest.find('\n');
  std::string_view body = rest.substr(0, second);
  std::string_view start_page = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

  const std::vector<zept::SessionRecord> sessions{{"127.0.0.1", "admin", 4242, 0}, {"127.0.0.2", "bob", 5151, 0}};
  const char* client = "127.0.0.2";

  PageQuery parsed = parse_page_query(query);
  if (parsed.usable)
    for (const std::string& argument : parsed.arguments)
      if (argument.find('\0') != std::string::npos) std::abort();
  is_template_name(query);
  for (std::string_view page : {"/home.html", "/index.html"}) {
    PageDecision page_decision = decide_page(page, parsed, sessions, client, start_page);
    if (page_decision.session && page_decision.session->ip != client) std::abort();
  }
  PostDecision post = decide_post(form_facts(body), sessions, client);
  if (post.session && post.session->ip != client) std::abort();
  if (post.answer == PostAnswer::kSession && !post.session) std::abort();
  return 0;
}
