// What one page run knows: the unit's model, the page parameter string, the
// current user, and the page text being written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model_record.h"
#include "unit_clients.h"

namespace zept::pagefill {

// A tag split into words: token 0 the tag kind ("webscript"), token 1 the tag
// name, then the tag's own words and the page arguments. At most 10 are kept.
using TagTokens = std::vector<std::string>;
inline constexpr size_t kMaxTagTokens = 10;

// The tag text cut at its first newline and split at spaces.
TagTokens split_tag_tokens(std::string_view text);

// Token `index`, "" when the tag has fewer.
const std::string& token_at(const TagTokens& tokens, size_t index);

// The daemons a page asks, as functions so that tests can answer for them.
struct DaemonClients {
  std::function<std::optional<std::string>(std::string_view text)> cfgd = query_cfgd;
  std::function<std::optional<std::string>(std::string_view command)> gui = send_gui_request;
  std::function<StoreReply(const std::string& reply_socket, const std::string& store_socket,
                           std::string_view request)>
      store = query_store;
};

class PageContext {
 public:
  PageContext(ModelRecord model, bool wifi_independent_subnet)
      : model(std::move(model)), wifi_independent_subnet(wifi_independent_subnet) {}

  // The page text written so far (the run writes it to standard output).
  std::string out;
  DaemonClients clients;

  ModelRecord model;
  bool wifi_independent_subnet = false;
  // Appended to every tag's text: each page argument after one space, then
  // a space (" [null] 1 5 ").
  std::string parameters;

  // Key "id" of /var/run/user_id as a number (0 when missing).
  int user_id();
  // The text after "username=" in /var/run/tmp_ses_file ("" when missing).
  const std::string& user_name();
  // The administrator is exactly the user "admin".
  bool is_admin() { return user_name() == "admin"; }
  // 8, 4 or 1, from the model text of /var/run/model-no.
  int modem_count();

 private:
  std::optional<int> user_id_;
  std::optional<std::string> user_name_;
  std::optional<int> modem_count_;
};

}  // namespace zept::pagefill
