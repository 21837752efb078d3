/*
 * Gathers command replies into one message and builds the small HTML document that shows it and
 * moves the browser to the next page. Messages and page names travel as raw text and are escaped
 * only while redirect_document puts them into its scripts, so callers must not escape them
 * beforehand.
 */
#include "answer_page.h"

#include <cstdio>

namespace zept::formgate {
namespace {

// Two characters, a backslash and the letter n, not a newline byte; the browser's script turns the
// pair into a line break.
constexpr std::string_view kLineBreak = "\\n";

bool begins(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Cuts the text to the room left: with 1020 characters held, 3 more are taken. The size is tested
// first because the unsigned subtraction would wrap for a message already over the limit.
void append_limited(std::string& message, std::string_view text) {
  if (message.size() < kMaxMessage) message.append(text.substr(0, kMaxMessage - message.size()));
}

}  // namespace

void add_reply_to_message(std::string& message, std::string_view reply) {
  size_t colon = reply.find(':');
  if (colon == std::string_view::npos) return;
  // The prefix is written once for the whole run: "E:bad name" and then "E:no port" give
  // "ERROR:bad name", the joiner and "no port".
  if (message.empty()) {
    message = "ERROR:";
  } else {
    append_limited(message, kLineBreak);
  }
  append_limited(message, reply.substr(colon + 1));
}

std::string script_string(std::string_view text, bool line_breaks) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, are not taken for control characters
    // and pass unchanged.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (line_breaks && text.substr(i, kLineBreak.size()) == kLineBreak) {
      out += kLineBreak;
      // Steps onto the n, which the loop's own increment then passes, so the pair is copied once.
      ++i;
    } else if (c == '\\' || c == '\'' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7f || c == '<' || c == '>') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string redirect_document(std::string_view page, std::string_view message, const AnswerContext& context,
                              bool id_attached) {
  const std::string id = std::to_string(context.userid);
  const std::string name = script_string(page);
  std::string target;
  if (message == "1") {
    if (begins(page, "smsGroups.html?0&1")) {
      target = "/smsGroups.html?" + id + "&0&1";
    } else if (begins(page, "smsSent.html")) {
      target = "/" + name + "&1";
    } else {
      target = "/" + name;
    }
  } else if (begins(page, "ip_redirection.html")) {
    // The one absolute target: the browser goes to the address and port given in the form, not
    // back to the host it posted to.
    target = "http://" + script_string(context.address) + ":" + script_string(context.port) +
             "/ip_redirection.html?" + id;
  } else if (begins(page, "netCellmodem.html")) {
    target = "/" + name;
  } else if (begins(page, "smsGroups.html?0&1")) {
    target = "/smsGroups.html?" + id + "&0&1";
  } else if (id_attached) {
    target = "/" + name;
  } else {
    target = "/" + name + "?" + id;
  }

  std::string document = "<html><head>";
  size_t colon = message.find(':');
  if (colon != std::string_view::npos) {
    document += "<script> alert('" + script_string(message.substr(colon + 1), true) + "'); </script>";
  }
  // Follows the alert's script, since alert() holds the browser until the user closes the box.
  document += "<script> window.location = '" + target + "'; </script>";
  document += "</head><body></body></html>";
  return document;
}

std::string page_with_userid(std::string_view page, int userid) {
  if (userid == 0) return std::string(page);
  const std::string id = std::to_string(userid);
  size_t question = page.find('?');
  if (question == std::string_view::npos) return std::string(page) + "?" + id;
  if (contains(page, "netCellmodem") || contains(page, "smsGroups")) return std::string(page);
  // The id goes ahead of the arguments: "a.html?x=1" with id 3000 becomes "a.html?3000&x=1".
  return std::string(page.substr(0, question)) + "?" + id + "&" + std::string(page.substr(question + 1));
}

std::string final_message(std::string_view page, std::string_view message) {
  if (!contains(page, "smsGroups.html")) return std::string(message);
  return contains(message, "Group Already exists with the name") ? std::string(message) : "1";
}

}  // namespace zept::formgate
