/*
 * Takes one decoded post through its checks and steps to the answer documents. The size, session
 * and rights checks come first, and each refusal writes its own document and returns before any
 * command is sent. After that the next page and the message are handed from step to step, and each
 * step may change them. Some pages get a document before the commands run, so one post can write
 * two.
 */
#include "form_handler.h"

#include <initializer_list>
#include <optional>
#include <string>

#include "answer_page.h"
#include "cgi_common_api.h"
#include "csv_steps.h"
#include "login.h"
#include "post_rights.h"
#include "send_form.h"
#include "system_log.h"
#include "whole_number.h"

namespace zept::formgate {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (contains(text, part)) return true;
  }
  return false;
}

void log_entries(const std::vector<FormEntry>& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    log_printf(LOG_DEBUG, "debug: formgate: handle_post: entries[%zu].name:[%s]", i,
               printable_for_log(entries[i].name).c_str());
    log_printf(LOG_DEBUG, "debug: formgate: handle_post: entries[%zu].val: [%s]", i,
               value_for_log(entries[i]).c_str());
  }
}

}  // namespace

void handle_post(const PostedForm& form, std::string_view remote_address, const CommandSender& send,
                 const AnswerWriter& write) {
  // The blank line ends the CGI header, so this has to go out ahead of every document, refusals
  // included.
  write("Content-Type: text/html\n\n");
  const std::vector<FormEntry>& entries = form.entries;
  log_entries(entries);

  AnswerContext context;
  // A user id that does not parse becomes 0, and 0 is not accepted as a session below.
  context.userid = parse_whole_number<int>(last_value(entries, "userid")).value_or(0);
  context.address = last_value(entries, "ipAddress");
  context.port = last_value(entries, "httpPort");
  const std::string page = last_value(entries, "fileName");
  const bool restart_page =
      contains_any(page, {"save_restartLoading.html", "wizardsetupLoading.html", "adminFactoryLoading.html"});
  // A page that counts as a restart page is left out here, so at most one document is written
  // ahead of the commands.
  const bool early_page = !restart_page && contains_any(page, {"statsTextwell.html", "smsInbox.html",
                                                               "statsLogtraces.html", "trigSmsedit.html",
                                                               "smsSent.html", "lbdetails.html"});
  const bool login_page = contains(page, "index.html");
  const int userid = context.userid;
  // Only the client that logged in may act under its session id.
  const bool authorised = userid != 0 && session_of_client(userid, remote_address);

  if (form.too_large) {
    log_printf(LOG_WARNING, "formgate: a form larger than %zu bytes from %s refused", kMaxFormBytes,
               printable_for_log(remote_address, 49).c_str());
    std::string next = authorised ? page_with_userid(page, userid) : "login.html";
    write(redirect_document(next, "ERROR:The form is too large", context, true));
    return;
  }
  // The login page passes without a session, but the commands and page steps below still ask for
  // authorised, so such a post reaches only handle_login.
  if (!authorised && !login_page) {
    log_printf(LOG_NOTICE, "formgate: post for user id %d from %s has no session there; sent to the login page",
               userid, printable_for_log(remote_address, 49).c_str());
    write(redirect_document("login.html", "", context, true));
    return;
  }

  if (authorised) {
    // The session says who posts; a name in the form counts for nothing.
    std::string user;
    get_username_for_userid(userid, user);
    // The check is given all entries at once and comes before the first send, so a refused post is
    // not carried out in part.
    if (std::optional<std::string> refused = refused_part(user, page, entries)) {
      log_printf(LOG_WARNING, "formgate: user %s (id %d) from %s may not post %s; nothing was sent",
                 printable_for_log(user, 49).c_str(), userid, printable_for_log(remote_address, 49).c_str(),
                 refused->c_str());
      write(redirect_document(page_with_userid(page_after_refusal(user, page), userid), kNotAllowedMessage, context,
                              true));
      return;
    }
  }

  const bool no_wait = contains_any(page, {"ip_redirection.html", "adminFactoryLoading.html"});
  // Written before the commands run, so the browser can already move on; the message is still
  // empty at this point.
  if (restart_page) write(redirect_document(page, "", context));
  if (early_page) write(redirect_document(page, "1", context));

  std::string message;
  std::string next = page;
  if (authorised) {
    run_commands(entries, userid, no_wait, send, message);
    if (contains(next, "smsSend.html")) add_reply_to_message(message, send_form(entries, userid, send));
    // Starts from the commands' message: a step that sets its own text replaces their errors, one
    // that does not keeps them.
    StepOutcome outcome{next, message};
    if (contains(next, "ieImportfmt.html")) csv_import_format(entries, userid, send, outcome);
    // From here the page left by the step before is tested, not the page that was posted.
    if (contains(outcome.page, "ieImport_temp.html")) csv_upload_check(outcome);
    if (contains(outcome.page, "ieExport.html")) csv_export(entries, userid, send);
    next = outcome.page;
    message = outcome.message;
  }
  // Runs with or without a session, and its result replaces any message the commands left.
  if (contains(next, "index.html")) message = handle_login(entries, remote_address);
  if (authorised) {
    StepOutcome outcome{next, message};
    port_conflicts(outcome);
    // Only the page is taken over, as port_conflicts sets no message.
    next = outcome.page;
  }
  // The document for this page is already out, so errors collected since then are not shown.
  if (restart_page) return;
  next = page_with_userid(next, userid);
  // For user id 0 page_with_userid adds nothing and id_attached is false, so redirect_document
  // appends the id itself: "index.html" with an empty message leads to "/index.html?0".
  write(redirect_document(next, final_message(next, message), context, userid != 0));
}

}  // namespace zept::formgate
