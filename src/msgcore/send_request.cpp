/*
 * Turns an SMS request into a job file in two steps that must run in this order. convert_request
 * parses the text form and rewrites it in binary under the same name. expand_request decodes that,
 * resolves numbers, contact names and groups into one recipient set, writes the job file, files an
 * outbox record naming it and deletes the request. The set holds what is dialled, the record what
 * the request asked for. The distribution calls only pass through to the outbox handover.
 */
#include "send_request.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "address_book.h"
#include "api_status.h"
#include "datagram.h"
#include "wire/job_file.h"
#include "outbox_handover.h"
#include "wire/outbox_record.h"
#include "recipient_set.h"
#include "wire/request_file.h"
#include "request_name.h"
#include "shell.h"
#include "system_log.h"
#include "temp_files.h"
#include "unique_fd.h"
#include "unit_path.h"

namespace zept::msgcore {
namespace {

// Longest number, in characters, taken from a request; the rest of a longer item is dropped.
constexpr size_t kMaxNumberItem = 50;

// The job file: the header, the text up to its first NUL, the numbers in
// the set's order.
std::string encode_job(const SendRequest &request, const RecipientSet &set) {
  // Cut before the header is filled in, because text_length must count exactly the bytes appended
  // below. Without a NUL, find gives npos and substr keeps the whole text.
  const std::string_view text =
      std::string_view(request.text).substr(0, request.text.find('\0'));
  JobFileHeader header;
  header.recipient_count = static_cast<int32_t>(set.size());
  header.encoding = request.encoding;
  header.text_length = static_cast<int32_t>(text.size());
  std::string bytes = encode_job_header(header);
  bytes.reserve(bytes.size() + text.size() + set.size() * kJobRecipientSize);
  bytes += text;
  for (const std::string &number : set.numbers())
    bytes += encode_recipient(number);
  return bytes;
}

// Keeps references to the address book and the status recorder, so both must outlive it.
class RequestExpander : public SendRequestExpander {
public:
  RequestExpander(const AddressBook &book, StatusRecorder &status)
      : book_(book), status_(status) {}

  bool convert_request(const std::string &request_path) override;
  ExpandResult expand_request(const std::string &command, int to_lb) override;
  void complete_distribution(int distribution_value) override;
  void discard_distribution() override;

private:
  void add_book_numbers(RecipientSet &set) const;
  void add_group_members(const ContactGroup &group, RecipientSet &set) const;
  bool add_name(std::string_view name, RecipientSet &set) const;

  const AddressBook &book_;
  StatusRecorder &status_;
};

// True means the file at request_path now holds the binary form. Once the move has succeeded, a
// later failure leaves no request behind, since the scratch file is deleted as well.
bool RequestExpander::convert_request(const std::string &request_path) {
  if (!is_request_file_path(request_path)) {
    log_printf(LOG_WARNING,
               "send request refused: [%s] is not a temporary file",
               printable_for_log(request_path).c_str());
    return false;
  }
  const std::string host_request = unit_path(request_path);
  // One fixed scratch name serves every request, so one conversion must finish before another
  // starts.
  const std::string host_scratch = unit_path(kRequestScratchFile);
  struct stat info;
  // lstat does not follow a symbolic link, so a link is refused by the regular-file test below
  // instead of its target being read.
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
    // rename cannot cross file systems and reports EXDEV; only then is "mv" tried. Other errors
    // end the conversion at once. Both paths are quoted because a shell parses the command.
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
  // Deleted before the result is looked at, so no failure below leaves the scratch file behind.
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
  // The move above freed the original name, so the binary form can be created there as a new file.
  if (!create_new_file(host_request, encode_binary_request(*request))) {
    log_printf(LOG_WARNING, "send request %s cannot be rewritten: %s",
               request_path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

void RequestExpander::add_book_numbers(RecipientSet &set) const {
  book_.tree().traverse([&](const Contact &contact) {
    return set.add_looked_up(book_.number_of(contact));
  });
}

void RequestExpander::add_group_members(const ContactGroup &group,
                                        RecipientSet &set) const {
  // A false from add_looked_up ends this group; numbers already added stay in the set.
  for (const Contact *member : group.members)
    if (!set.add_looked_up(book_.number_of(*member)))
      return;
}

// The numbers of every contact with this name; false when there is none.
bool RequestExpander::add_name(std::string_view name, RecipientSet &set) const {
  bool found = false;
  // In by_name mode the key is the name and the value the number, so one lookup finds the node and
  // its linked contacts share that name. In the other mode the roles are swapped, and the whole
  // tree has to be walked.
  if (book_.mode() == KeyMode::by_name) {
    const ContactNode *node = book_.tree().find_key(name);
    for (const Contact *contact = node ? node->contacts : nullptr; contact;
         contact = contact->next) {
      found = true;
      if (!set.add_looked_up(contact->value()))
        break;
    }
    return found;
  }
  book_.tree().traverse([&](const Contact &contact) {
    // Returning true for a contact with another name keeps the walk going; `found` is set even if
    // the set then declines the number.
    if (!equal_folded(contact.value(), name))
      return true;
    found = true;
    return set.add_looked_up(contact.key());
  });
  return found;
}

// An empty job_path in the result means that no job was made. A refused or unreadable request file
// is left in place; after a successful read, every way out removes it. invalid_recipient is only a
// flag: the job still goes to the recipients that were found.
ExpandResult RequestExpander::expand_request(const std::string &command,
                                             int to_lb) {
  ExpandResult result;
  RequestCommand request = parse_request_command(command);
  if (!is_request_file_path(request.path)) {
    log_printf(LOG_WARNING,
               "send request refused: [%s] is not a temporary file",
               printable_for_log(request.path).c_str());
    return result;
  }
  const RequestNameFields fields = parse_request_name(request.path);
  std::string bytes;
  if (!read_regular_file(unit_path(request.path), kBinaryRequestMaxBytes, bytes,
                         true)) {
    log_printf(LOG_WARNING, "send request %s cannot be opened",
               request.path.c_str());
    return result;
  }
  std::optional<SendRequest> decoded = decode_binary_request(bytes);
  if (!decoded) {
    log_printf(LOG_WARNING,
               "send request %s is not a converted request; nothing sent",
               request.path.c_str());
    remove_request_file(request.path);
    return result;
  }
  const SendRequest &sending = *decoded;

  char suffix[48];
  // Interface jobs carry the message id in their name, others do not: id 17, modem 0, priority 2
  // gives "-17-0-2" or "-0-2". With 32-bit numbers the longest suffix has 35 characters, so the
  // buffer holds it.
  if (request.interface_job)
    std::snprintf(suffix, sizeof suffix, "-%u-%d-%d", fields.message_id,
                  fields.modem, fields.priority);
  else
    std::snprintf(suffix, sizeof suffix, "-%d-%d", fields.modem,
                  fields.priority);
  const std::string job_path = new_suffixed_name("file", suffix);
  if (job_path.empty()) {
    log_printf(LOG_ERR, "no temporary name for a job file: %s",
               std::strerror(errno));
    remove_request_file(request.path);
    return result;
  }

  // Only interface jobs have a status kept under their message id; for the others the record's
  // msgid is 0.
  if (request.interface_job)
    status_.set_status(fields.message_id, kStatusInProgress);

  OutboxRecord record;
  record.handler = to_lb;
  record.enc_type = sending.encoding;
  record.msgid = request.interface_job ? fields.message_id : 0;
  record.text = sending.text;
  record.user = sending.user;
  // Each item gets a comma in front, the first one too: "555" and "Ann" give ",555,Ann". Items
  // appear as requested, not as the numbers they resolve to.
  auto show = [&](std::string_view item) {
    record.recipients += ',';
    record.recipients += item;
  };

  RecipientSet set;
  struct ListField {
    const std::string *list;
    enum { numbers, names, groups } kind;
  };
  const ListField lists[] = {{&sending.numbers, ListField::numbers},
                             {&sending.names, ListField::names},
                             {&sending.groups, ListField::groups}};
  // The order matters: a keyword found in one list ends the loop, so later lists are ignored while
  // recipients from earlier lists stay. The keywords are accepted in any of the three lists.
  for (const ListField &field : lists) {
    const std::string &list = *field.list;
    if (list.empty())
      continue;
    if (list == "__ALL__") {
      add_book_numbers(set);
      show("__ALL__");
      // Leaves the loop over the lists, as this test stands outside the switch.
      break;
    }
    if (list == "__GALL__") {
      for (const auto &group : book_.groups().groups())
        add_group_members(*group, set);
      show("__GALL__");
      break;
    }
    switch (field.kind) {
    case ListField::numbers:
      for (std::string_view item : split_request_list(list)) {
        item = item.substr(0, kMaxNumberItem);
        set.add_named(item);
        show(item);
      }
      break;
    case ListField::names: {
      std::vector<std::string_view> items = split_request_list(list, true);
      // Items come in pairs. "0" and "Ann" look Ann up in the address book; "555" and "Bob" add
      // 555 directly and show it as Bob. An odd last item gets an empty second half.
      for (size_t i = 0; i < items.size(); i += 2) {
        std::string_view first = items[i];
        std::string_view second =
            i + 1 < items.size() ? items[i + 1] : std::string_view();
        if (first == "0") {
          if (second.empty())
            continue;
          // A name without a contact is flagged for interface jobs only, whereas a missing group
          // below is flagged for both kinds. Either way the name is shown in the record.
          bool found = add_name(second, set);
          if (!found && request.interface_job)
            result.invalid_recipient = true;
          show(second);
        } else if (!first.empty()) {
          set.add_named(first.substr(0, kMaxNumberItem));
          show(second.empty() ? first : second);
        }
      }
      break;
    }
    case ListField::groups:
      for (std::string_view name : split_request_list(list)) {
        const ContactGroup *group = book_.groups().find(name);
        if (group)
          add_group_members(*group, set);
        else
          result.invalid_recipient = true;
        show(name);
      }
      break;
    }
  }

  // Written before the record is filed, because the record refers to this path. A set without
  // numbers still produces a job, with a recipient count of 0.
  if (!create_new_file(unit_path(job_path), encode_job(sending, set))) {
    log_printf(LOG_ERR, "cannot write job file %s: %s", job_path.c_str(),
               std::strerror(errno));
    remove_request_file(request.path);
    return {};
  }
  if (result.invalid_recipient)
    log_printf(LOG_WARNING,
               "send request %s names a recipient that does not exist",
               request.path.c_str());

  // The request goes last, once the job file exists and has been handed over.
  outbox_handover().file_record(record, to_lb, job_path);
  remove_request_file(request.path);
  result.job_path = job_path;
  return result;
}

void RequestExpander::complete_distribution(int distribution_value) {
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
  // Static because the expander only keeps a reference: the recorder is created on the first call,
  // shared by later expanders and lives until the program ends.
  static std::unique_ptr<StatusRecorder> recorder = make_status_recorder();
  return make_send_request_expander(address_book(), *recorder);
}

} // namespace zept::msgcore
