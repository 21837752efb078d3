/*
 * Decides what becomes of a page request or form post, working only on text and session records
 * handed in by the caller. Raw input is first reduced to facts: parse_page_query for an address,
 * form_facts for a body, start_page_session for the start page. decide_page and decide_post then
 * weigh those facts against the session list through session_for, which ties an id to the client's
 * address. The session in their decision is what user_id_file and session_info_file turn into
 * text. No state is shared, so the caller has to pass the same client throughout one request.
 */
#include "web_request.h"

#include <cstdint>

namespace zept::web {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A whole decimal number that fits a signed 32-bit integer.
std::optional<int> whole_id(std::string_view text) {
  // Ten digits are enough for INT32_MAX (2147483647) and cannot overflow the 64-bit sum, so the
  // range test can wait until after the loop. Signs and blanks are refused, but leading zeros
  // pass: "0042" gives 42.
  if (text.empty() || text.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

// Returns at least one piece, even for empty text, and keeps empty pieces: "a&&b" gives "a", ""
// and "b". The pieces are views into text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char delimiter) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  while (true) {
    size_t end = text.find(delimiter, at);
    parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return parts;
}

std::string cut_at_nul(std::string text) {
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

bool name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Decoded output is not scanned again, so "%2541" becomes "%41" and not "A". A "%" too close
    // to the end, as in "%4", is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

PageQuery parse_page_query(std::string_view query) {
  PageQuery result;
  if (query.empty()) return result;
  std::vector<std::string_view> values = split(query, '&');
  // The id is read without percent decoding, unlike the arguments after it, so "%34" is no id
  // here.
  result.id = whole_id(values.front());
  for (size_t i = 1; i < values.size(); ++i) {
    std::string argument = percent_decode(values[i]);
    if (argument.find('\0') != std::string::npos) result.usable = false;
    result.arguments.push_back(std::move(argument));
  }
  return result;
}

bool is_template_name(std::string_view script_name) {
  constexpr std::string_view kSuffix = ".html";
  // The shortest name accepted is one character before the suffix: "/a.html" has 7 characters,
  // while "/.html" has 6 and is refused.
  if (script_name.size() <= 1 + kSuffix.size() || script_name.front() != '/') return false;
  std::string_view name = script_name.substr(1);
  if (name.substr(name.size() - kSuffix.size()) != kSuffix) return false;
  if (name.find("..") != std::string_view::npos || name.front() == '.') return false;
  for (char c : name)
    if (!name_character(c)) return false;
  return true;
}

FormFacts form_facts(std::string_view body) {
  FormFacts facts;
  if (body.empty()) return facts;
  std::vector<std::string_view> entries = split(body, '&');
  if (entries.size() > kMaxFormEntries) entries.resize(kMaxFormEntries);
  for (std::string_view entry : entries) {
    std::string text(entry);
    // Blanks are put in before percent decoding; the other way round, a plus sign sent as "%2B"
    // would turn into a blank too.
    for (char& c : text)
      if (c == '+') c = ' ';
    text = percent_decode(text);
    // The name ends at the first '=' of the decoded text, so one sent as "%3D" separates as well.
    // Without any '=', the whole entry is the name and its value is empty.
    size_t equals = text.find('=');
    std::string name = cut_at_nul(text.substr(0, equals));
    std::string value = equals == std::string::npos ? "" : cut_at_nul(text.substr(equals + 1));
    if (name == "userid") facts.userids.push_back(value);
    if (name == "fileName") facts.file_name = value;
  }
  return facts;
}

std::optional<int> start_page_session(std::string_view index_html) {
  for (std::string_view line : split(index_html, '\n')) {
    size_t url = line.find("url=");
    // The first line holding "url=" decides; later ones are not looked at, even when this one
    // carries no id.
    if (url == std::string_view::npos) continue;
    std::string_view target = line.substr(url + 4);
    if (!target.empty() && (target.front() == '"' || target.front() == '\'')) target.remove_prefix(1);
    size_t end = target.find_first_of("\"' ;>");
    target = target.substr(0, end);
    size_t question = target.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    std::string_view id = target.substr(question + 1);
    id = id.substr(0, id.find('&'));
    std::optional<int> number = whole_id(id);
    if (number && *number == 0) return std::nullopt;
    return number;
  }
  return std::nullopt;
}

// Only the first record with this id counts. If its address differs, the answer is none, even when
// a later record repeats the id with the client's address.
std::optional<SessionRecord> session_for(const std::vector<SessionRecord>& sessions, int id,
                                         std::string_view client) {
  if (id == 0 || client.empty()) return std::nullopt;
  for (const SessionRecord& session : sessions) {
    // The first record of an id is the one the command client checks.
    if (session.id != id) continue;
    if (session.ip == client) return session;
    return std::nullopt;
  }
  return std::nullopt;
}

PageDecision decide_page(std::string_view page, const PageQuery& query,
                         const std::vector<SessionRecord>& sessions, std::string_view client,
                         std::string_view start_page) {
  // These two pages are where refused requests are redirected, so they must be let through before
  // the id checks; otherwise the redirect would lead to another redirect.
  if (page == kLoginPage || page == kAccessErrorPage) return {PageAnswer::kRenderPublic, std::nullopt};
  if (page == kStartPageName) {
    // One start page serves every browser; it may lead on only the client
    // whose login it points at.
    std::optional<int> id = start_page_session(start_page);
    if (!id) return {PageAnswer::kRenderPublic, std::nullopt};
    std::optional<SessionRecord> session = session_for(sessions, *id, client);
    if (!session) return {PageAnswer::kToLogin, std::nullopt};
    return {PageAnswer::kRender, session};
  }
  // A missing, malformed or zero id counts as not logged in and leads to the login page; only a
  // nonzero id that fails the session check leads to the error page.
  if (!query.id || *query.id == 0) return {PageAnswer::kToLogin, std::nullopt};
  std::optional<SessionRecord> session = session_for(sessions, *query.id, client);
  if (!session) return {PageAnswer::kToAccessError, std::nullopt};
  return {PageAnswer::kRender, session};
}

PostDecision decide_post(const FormFacts& form, const std::vector<SessionRecord>& sessions,
                         std::string_view client) {
  bool any_id = false;
  // An empty userid or a plain "0" stands for no login. Once another value turns up, the loop
  // below checks these as well, so a form with both "4242" and "0" is refused.
  for (const std::string& value : form.userids)
    if (!value.empty() && value != "0") any_id = true;
  if (!any_id) {
    // The login form is the one form posted before a session exists.
    if (form.file_name == "index.html") return {PostAnswer::kLogin, std::nullopt};
    return {PostAnswer::kRefused, std::nullopt};
  }
  // Every userid the form carries must be this client's session, so that
  // whichever the handler takes, it is the sender's own.
  std::optional<SessionRecord> session;
  for (const std::string& value : form.userids) {
    std::optional<int> id = whole_id(value);
    if (!id) return {PostAnswer::kRefused, std::nullopt};
    // The same id may be repeated, and its session is looked up just once. A second, different id
    // is refused by the next line, even if it also belongs to this client.
    if (session && session->id == *id) continue;
    if (session) return {PostAnswer::kRefused, std::nullopt};
    session = session_for(sessions, *id, client);
    if (!session) return {PostAnswer::kRefused, std::nullopt};
  }
  return {PostAnswer::kSession, session};
}

std::string user_id_file(const std::optional<SessionRecord>& session) {
  return "id=" + std::to_string(session ? session->id : 0) + "\n";
}

std::string session_info_file(const std::optional<SessionRecord>& session, std::string_view client) {
  return "RADDR=" + std::string(client) + "\nusername=" + (session ? session->user : std::string()) + "\n";
}

}  // namespace zept::web
