// The web login (the form posted with the next page "index.html"): checks
// the administrator or a web user, opens a session under a fresh random id,
// tells the web server and points the start page at the user's first page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form_decoding.h"

namespace zept::formgate {

// The login form takes names and passwords of at most this many characters.
inline constexpr size_t kLongestLoginField = 39;
// Session ids start here and fit in a signed 32-bit integer.
inline constexpr int32_t kFirstSessionId = 2985;

// An unpredictable id no session holds; none when the system's random
// source fails.
std::optional<int32_t> draw_session_id();

// Handles the login form posted from `remote_address` and returns the
// message of the answer (an alert text after ':', or "").
std::string handle_login(const std::vector<FormEntry>& entries, std::string_view remote_address);

}  // namespace zept::formgate
