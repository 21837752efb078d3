// What the web server does for one request of the administration pages:
// which template run or form post it becomes, and whether the client may
// have it. Pure functions; web_glue.cpp does the files and the processes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/session_record.h"

namespace zept::web {

// Where the pages live on the unit and where forms are posted.
inline constexpr std::string_view kTemplateDir = "/var/xscale";
inline constexpr std::string_view kFormPath = "/cgi-bin/formgate";
inline constexpr std::string_view kLoginPage = "/login.html";
inline constexpr std::string_view kAccessErrorPage = "/accessError.html";
inline constexpr std::string_view kStartPageName = "/index.html";
// Only the first entries of a form reach the form handler.
inline constexpr size_t kMaxFormEntries = 70;
// No page posts anywhere near this much.
inline constexpr size_t kMaxPostBytes = 1024 * 1024;

// "%XY" turned into that byte; a "%" without two hexadecimal digits stays.
std::string percent_decode(std::string_view text);

// A page address's query: the user id first, then the page arguments
// ("12345&[null]&1&5"). `id` is empty when the first value is no plain
// decimal number that fits a session id. `usable` is false when an
// argument decodes to a NUL, which no program argument can carry.
struct PageQuery {
  std::optional<int> id;
  std::vector<std::string> arguments;
  bool usable = true;
};
PageQuery parse_page_query(std::string_view query);

// True for a page name this server renders: "/" and a file name ending in
// ".html", made of letters, digits, '_', '-' and '.' (no second '/', no
// "..").
bool is_template_name(std::string_view script_name);

// What a posted form says about who sent it, read as the form handler
// reads it (the first kMaxFormEntries entries, '+' a blank, "%XY" a byte, a
// name or value ending at a NUL).
struct FormFacts {
  std::vector<std::string> userids;  // every "userid" value, in order
  std::string file_name;             // the last "fileName" value
};
FormFacts form_facts(std::string_view body);

// The session id the start page sends the browser on with: the id after
// '?' in its "url=" line ("url=\"home.html?4242\""); none when it points at
// a page without one (the login page).
std::optional<int> start_page_session(std::string_view index_html);

// The session of `id` when it was recorded for `client`; none otherwise.
std::optional<SessionRecord> session_for(const std::vector<SessionRecord>& sessions, int id,
                                         std::string_view client);

// The answer to a page request.
enum class PageAnswer {
  kRender,          // run the template for `session`
  kRenderPublic,    // run the template without a session (login, error page)
  kToLogin,         // send the browser to the login page
  kToAccessError,   // an id that is no session of this client
};
struct PageDecision {
  PageAnswer answer = PageAnswer::kToLogin;
  std::optional<SessionRecord> session;
};
// `page` is the script name ("/home.html"); `start_page` the current text
// of the start page (read only for "/index.html").
PageDecision decide_page(std::string_view page, const PageQuery& query,
                         const std::vector<SessionRecord>& sessions, std::string_view client,
                         std::string_view start_page);

// The answer to a form post.
enum class PostAnswer {
  kLogin,        // the login form ("fileName" is "index.html"): no session yet
  kSession,      // a form of a logged-in user of this client
  kRefused,      // a userid that is no session of this client, or no userid
};
struct PostDecision {
  PostAnswer answer = PostAnswer::kRefused;
  std::optional<SessionRecord> session;
};
PostDecision decide_post(const FormFacts& form, const std::vector<SessionRecord>& sessions,
                         std::string_view client);

// The per-request files the page generators read: /var/run/user_id and
// /var/run/tmp_ses_file. Without a session: id 0 and no user name.
std::string user_id_file(const std::optional<SessionRecord>& session);
std::string session_info_file(const std::optional<SessionRecord>& session, std::string_view client);

}  // namespace zept::web
