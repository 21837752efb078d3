/*
 * Turns a send request into a job file and an outbox record in two calls. convert_request rewrites
 * the text request in binary form under the same path, and expand_request then parses that form,
 * resolves its lists into numbers and writes the job. Conversion has to come first, because
 * parsing removes a file that does not decode. The message id, modem and priority travel in the
 * request file's name and go from there into the job file's name. What remains between calls, the
 * record kept for the load balancer, lives in the process-wide outbox hand-over.
 */
#include "send_request.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "address_book.h"
#include "api_status.h"
#include "file_write.h"
#include "outbox_handover.h"
#include "recipient_set.h"
#include "request_name.h"
#include "shell.h"
#include "system_log.h"
#include "temp_files.h"
#include "unit_path.h"
#include "wire/job_file.h"
#include "wire/job_reference.h"
#include "wire/outbox_record.h"
#include "wire/request_file.h"

namespace zept::msgcore {
namespace {

// In bytes. A longer number in a request is cut to this length, not refused; numbers from the
// address book are not cut here.
constexpr size_t kMaxNumberItem = 50;

// A "send-sms" command with the converted request file it names.
struct ParsedRequest {
  RequestCommand command;
  JobNameFields name;
  SendRequest request;
};

// The numbers of a request's recipients, the list its outbox record shows
// (",a,b"), and whether it named a recipient or group that does not exist.
struct ResolvedRecipients {
  // The set holds unique numbers in sorted order, while the shown list keeps the request's own
  // items and order. A group of 30 members can add 30 numbers to the set but adds one item to the
  // list.
  RecipientSet set;
  std::string shown;
  bool invalid_recipient = false;
};

// Holds no data of a single request: the stages are const and pass their results on as values, so
// one expander serves any number of requests in turn.
class RequestExpander : public SendRequestExpander {
public:
  RequestExpander(const AddressBook &book, StatusRecorder &status)
      : book_(book), status_(status) {}

  bool convert_request(const std::string &request_path) override;
  ExpandResult expand_request(const std::string &command,
                              JobDestination destination) override;
  void complete_distribution(int distribution_value) override;
  void discard_distribution() override;

private:
  std::optional<ParsedRequest> parse_request(const std::string &command) const;
  ResolvedRecipients resolve_recipients(const ParsedRequest &parsed) const;
  ExpandResult write_job(const ParsedRequest &parsed,
                         ResolvedRecipients recipients,
                         JobDestination destination) const;

  void add_book_numbers(RecipientSet &set) const;
  void add_group_members(const ContactGroup &group, RecipientSet &set) const;
  bool add_name(std::string_view name, RecipientSet &set) const;

  const AddressBook &book_;
  StatusRecorder &status_;
};

bool RequestExpander::convert_request(const std::string &request_path) {
  // Checked before the path is used, because the file at this path is moved away and a new one is
  // created there.
  if (!is_request_file_path(request_path)) {
    log_printf(LOG_WARNING,
               "send request refused: [%s] is not a temporary file",
               printable_for_log(request_path).c_str());
    return false;
  }
  const std::string host_request = unit_path(request_path);
  const std::string host_scratch = unit_path(kRequestScratchFile);
  struct stat info;
  // lstat does not follow a symbolic link, so a link fails the regular-file test below instead of
  // leading to its target.
  if (lstat(host_request.c_str(), &info) != 0) {
    log_printf(LOG_WARNING, "send request %s: %s", request_path.c_str(),
               std::strerror(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    log_printf(LOG_WARNING, "send request %s refused: not a regular file",
               request_path.c_str());
    return false;
  }
  // The request moves to the scratch name; across file systems through a
  // quoted "mv".
  if (rename(host_request.c_str(), host_scratch.c_str()) != 0) {
    // Only EXDEV, a move across file systems, leads on to "mv"; with any other error the || stops
    // before the shell is run.
    if (errno != EXDEV ||
        run_shell("mv -f " + shell_quote(host_request) + " " +
                  shell_quote(host_scratch) + " >/dev/null 2>&1") != 0) {
      log_printf(LOG_WARNING, "send request %s cannot be moved: %s",
                 request_path.c_str(), std::strerror(errno));
      return false;
    }
  }
  std::string text;
  bool read = read_regular_file(host_scratch, kRequestReadLimit, text, false);
  // Removed before the content is judged, so no later return leaves the scratch file behind. Its
  // name is one fixed path, so two conversions must not overlap.
  unlink(host_scratch.c_str());
  if (!read || text.empty()) {
    log_printf(LOG_WARNING, "send request %s is empty or unreadable",
               request_path.c_str());
    return false;
  }
  std::optional<SendRequest> request = parse_text_request(text);
  if (!request) {
    log_printf(LOG_WARNING,
               "send request %s is malformed (fields or lengths); nothing sent",
               request_path.c_str());
    return false;
  }
  // The move above freed this name. It has to be the same one, since parse_request later reads the
  // message id, modem and priority from it.
  if (!create_new_file(request_path, encode_binary_request(*request))) {
    log_printf(LOG_WARNING, "send request %s cannot be rewritten: %s",
               request_path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

void RequestExpander::add_book_numbers(RecipientSet &set) const {
  book_.tree().traverse([&](const Contact &contact) {
    // The result goes back to the traversal: false once the set holds 20,000 numbers.
    return set.add_looked_up(book_.number_of(contact));
  });
}

void RequestExpander::add_group_members(const ContactGroup &group,
                                        RecipientSet &set) const {
  for (const Contact *member : group.members)
    if (!set.add_looked_up(book_.number_of(*member)))
      return;
}

// The numbers of every contact with this name; false when there is none.
bool RequestExpander::add_name(std::string_view name, RecipientSet &set) const {
  bool found = false;
  // In this mode the key is the name and the value the number, so one search finds the chain of
  // contacts sharing the name. Otherwise the key is the number and the name is the value, which
  // takes a pass over the whole tree.
  if (book_.mode() == KeyMode::by_name) {
    const ContactNode *node = book_.tree().find_key(name);
    for (const Contact *contact = node ? node->contacts : nullptr; contact;
         contact = contact->next) {
      // Set before the number is added, so a name that exists counts as found even when the set is
      // already full.
      found = true;
      if (!set.add_looked_up(contact->value()))
        break;
    }
    return found;
  }
  book_.tree().traverse([&](const Contact &contact) {
    if (!equal_folded(contact.value(), name))
      return true;
    found = true;
    return set.add_looked_up(contact.key());
  });
  return found;
}

// The command's request file in its converted form; none (and a malformed
// file removed) when there is nothing to send.
std::optional<ParsedRequest>
RequestExpander::parse_request(const std::string &command) const {
  ParsedRequest parsed;
  parsed.command = parse_request_command(command);
  const std::string &path = parsed.command.path;
  if (!is_request_file_path(path)) {
    log_printf(LOG_WARNING,
               "send request refused: [%s] is not a temporary file",
               printable_for_log(path).c_str());
    return std::nullopt;
  }
  parsed.name = parse_job_name(path);
  std::string bytes;
  if (!read_regular_file(unit_path(path), kBinaryRequestMaxBytes, bytes,
                         true)) {
    log_printf(LOG_WARNING, "send request %s cannot be opened", path.c_str());
    return std::nullopt;
  }
  std::optional<SendRequest> decoded = decode_binary_request(bytes);
  if (!decoded) {
    log_printf(LOG_WARNING,
               "send request %s is not a converted request; nothing sent",
               path.c_str());
    remove_request_file(path);
    return std::nullopt;
  }
  parsed.request = std::move(*decoded);
  return parsed;
}

// The NUMBER, NAME and GROUP lists through the address book. "__ALL__"
// (every contact) and "__GALL__" (every group member) end the lists.
ResolvedRecipients
RequestExpander::resolve_recipients(const ParsedRequest &parsed) const {
  ResolvedRecipients out;
  auto show = [&](std::string_view item) {
    out.shown += ',';
    out.shown += item;
  };
  const SendRequest &request = parsed.request;
  struct ListField {
    const std::string *list;
    enum { numbers, names, groups } kind;
  };
  // The order matters, since a wildcard ends the loop. With NUMBER "123", NAME "__ALL__" and a
  // GROUP list, the set gets 123 and the whole book, the shown list is ",123,__ALL__", and the
  // groups are not looked at.
  const ListField lists[] = {{&request.numbers, ListField::numbers},
                             {&request.names, ListField::names},
                             {&request.groups, ListField::groups}};
  for (const ListField &field : lists) {
    const std::string &list = *field.list;
    if (list.empty())
      continue;
    // The wildcard must be the entire list, and it counts in whichever of the three fields it
    // stands.
    if (list == "__ALL__") {
      add_book_numbers(out.set);
      show("__ALL__");
      // Leaves the loop over the fields; the breaks inside the switch below end only the switch.
      break;
    }
    if (list == "__GALL__") {
      for (const auto &group : book_.groups().groups())
        add_group_members(*group, out.set);
      show("__GALL__");
      break;
    }
    switch (field.kind) {
    case ListField::numbers:
      for (std::string_view item : split_request_list(list)) {
        // Cut before both uses, so the set and the shown list get the same number.
        item = item.substr(0, kMaxNumberItem);
        out.set.add_named(item);
        show(item);
      }
      break;
    case ListField::names: {
      // The items come in pairs. After "0" the second item is a name to look up; otherwise the
      // first is the number itself and the second its display name. The items 0, A, 555, B look up
      // A, add 555 and show ",A,B".
      std::vector<std::string_view> items = split_request_list(list, true);
      for (size_t i = 0; i < items.size(); i += 2) {
        std::string_view first = items[i];
        // With an odd count the last item has no partner and gets an empty second half.
        std::string_view second =
            i + 1 < items.size() ? items[i + 1] : std::string_view();
        if (first == "0") {
          if (second.empty())
            continue;
          bool found = add_name(second, out.set);
          // An unknown name sets the flag for interface jobs only, whereas an unknown group below
          // sets it for every request. Both are still shown.
          if (!found && parsed.command.interface_job)
            out.invalid_recipient = true;
          show(second);
        } else if (!first.empty()) {
          out.set.add_named(first.substr(0, kMaxNumberItem));
          show(second.empty() ? first : second);
        }
      }
      break;
    }
    case ListField::groups:
      for (std::string_view name : split_request_list(list)) {
        const ContactGroup *group = book_.groups().find(name);
        if (group)
          add_group_members(*group, out.set);
        else
          out.invalid_recipient = true;
        show(name);
      }
      break;
    }
  }
  return out;
}

// The job file (the text up to its first NUL, the numbers in the set's
// order) and its outbox record; the request file is removed.
ExpandResult RequestExpander::write_job(const ParsedRequest &parsed,
                                        ResolvedRecipients recipients,
                                        JobDestination destination) const {
  const RequestCommand &command = parsed.command;
  const SendRequest &request = parsed.request;
  // Only an interface job has an id to report on; for other jobs the job name is built without one
  // and the outbox record carries 0.
  const std::optional<uint32_t> message_id =
      command.interface_job ? std::optional<uint32_t>(parsed.name.message_id)
                            : std::nullopt;
  const std::string job_path = new_suffixed_name(
      "file",
      job_name_suffix(message_id, parsed.name.modem, parsed.name.priority));
  if (job_path.empty()) {
    log_printf(LOG_ERR, "no temporary name for a job file: %s",
               std::strerror(errno));
    // The request is given up here, so its file goes too. The empty job path in the result tells
    // the caller that nothing is to be sent.
    remove_request_file(command.path);
    return {};
  }

  JobFile file;
  file.encoding = request.encoding;
  // Without a NUL, find returns npos and substr keeps the whole text.
  file.text = request.text.substr(0, request.text.find('\0'));
  // Empties the set, so anything that needs the numbers has to come before this line.
  recipients.set.move_numbers_to(file.recipients);
  if (!create_new_file(job_path, encode_job_file(file))) {
    log_printf(LOG_ERR, "cannot write job file %s: %s", job_path.c_str(),
               std::strerror(errno));
    remove_request_file(command.path);
    return {};
  }
  // Only a warning: the job still goes to the recipients that were resolved, and the flag reaches
  // the caller in the result.
  if (recipients.invalid_recipient)
    log_printf(LOG_WARNING,
               "send request %s names a recipient that does not exist",
               command.path.c_str());

  OutboxRecord record;
  record.recipients = std::move(recipients.shown);
  record.handler = outbox_handler_for(destination);
  record.enc_type = request.encoding;
  record.msgid = message_id.value_or(0);
  record.text = request.text;
  record.user = request.user;
  // Filed before the job path is returned, so the caller cannot hand over the job ahead of this
  // step. A record that cannot be written does not stop the job. For the load balancer this also
  // replaces a record still kept from an earlier job.
  outbox_handover().file_record(record, destination, job_path);
  remove_request_file(command.path);

  ExpandResult result;
  result.job_path = job_path;
  result.invalid_recipient = recipients.invalid_recipient;
  return result;
}

ExpandResult RequestExpander::expand_request(const std::string &command,
                                             JobDestination destination) {
  std::optional<ParsedRequest> parsed = parse_request(command);
  if (!parsed)
    return {};
  // Set only after the request has decoded, and before the lookups and the file writing begin; a
  // request refused in parsing does not touch the status.
  if (parsed->command.interface_job)
    status_.set_status(parsed->name.message_id, kStatusInProgress);
  return write_job(*parsed, resolve_recipients(*parsed), destination);
}

void RequestExpander::complete_distribution(int distribution_value) {
  // The kept record belongs to the whole process, so the answer applies to the latest one kept,
  // whichever code filed it.
  outbox_handover().complete_distribution(distribution_value);
}

void RequestExpander::discard_distribution() {
  outbox_handover().discard_distribution();
}

} // namespace

std::unique_ptr<SendRequestExpander>
make_send_request_expander(const AddressBook &book, StatusRecorder &status) {
  return std::make_unique<RequestExpander>(book, status);
}

std::unique_ptr<SendRequestExpander> make_send_request_expander() {
  // Static because the expander stores only a reference, which would dangle if the recorder ended
  // with this call. Later calls share the same recorder.
  static std::unique_ptr<StatusRecorder> recorder = make_status_recorder();
  return make_send_request_expander(address_book(), *recorder);
}

} // namespace zept::msgcore
