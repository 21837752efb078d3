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
#include "job_file.h"
#include "outbox_record.h"
#include "recipient_set.h"
#include "request_file.h"
#include "request_name.h"
#include "shell.h"
#include "system_log.h"
#include "unique_fd.h"
#include "unit_path.h"

namespace zept::msgcore {
namespace {

constexpr size_t kMaxNumberItem = 50;

// Printable form of a name from outside, for the log.
std::string printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 200))
    out += (c >= 0x20 && c < 0x7f) ? c : '?';
  return out;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Reads at most `limit` bytes of the regular file at a host path, never
// following a symbolic link and never waiting on a pipe.
bool read_regular_file(const std::string &host_path, size_t limit,
                       std::string &out, bool whole_only) {
  UniqueFd fd(
      open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid())
    return false;
  struct stat info;
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  if (whole_only && static_cast<size_t>(info.st_size) > limit)
    return false;
  out.assign(limit, '\0');
  size_t got = 0;
  while (got < limit) {
    ssize_t n = ::read(fd.get(), out.data() + got, limit - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    if (n == 0)
      break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return true;
}

// Creates a new file at a host path (never over an existing name or link).
bool create_new_file(const std::string &host_path, std::string_view bytes) {
  UniqueFd fd(open(host_path.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid())
    return false;
  if (!write_all(fd.get(), bytes)) {
    unlink(host_path.c_str());
    return false;
  }
  return true;
}

// A new temporary name under /var/tmp (the file is made, empty); "" on failure.
std::string new_temporary_name(const char *stem) {
  std::string pattern = unit_path(std::string("/var/tmp/") + stem + "XXXXXX");
  int fd = mkstemp(pattern.data());
  if (fd < 0)
    return "";
  close(fd);
  return unit_path_of_host(pattern);
}

// The job file: the header, the text up to its first NUL, the numbers in
// the set's order.
std::string encode_job(const SendRequest &request, const RecipientSet &set) {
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

class RequestExpander : public SendRequestExpander {
public:
  RequestExpander(const AddressBook &book, StatusRecorder &status)
      : book_(book), status_(status) {}
  ~RequestExpander() override { discard_distribution(); }

  bool convert_request(const std::string &request_path) override;
  ExpandResult expand_request(const std::string &command, int to_lb) override;
  void api_process_trigs(const std::string &command) override;
  void complete_distribution(int distribution_value) override;
  void discard_distribution() override;

private:
  void add_book_numbers(RecipientSet &set) const;
  void add_group_members(const ContactGroup &group, RecipientSet &set) const;
  bool add_name(std::string_view name, RecipientSet &set) const;
  bool hand_to_outbox(const std::string &record_path);

  const AddressBook &book_;
  StatusRecorder &status_;
  UniqueFd outbox_fd_;
  std::string kept_record_; // waiting for the load balancer's answer
};

bool RequestExpander::convert_request(const std::string &request_path) {
  if (!is_request_file_path(request_path)) {
    log_printf(LOG_WARNING,
               "send request refused: [%s] is not a temporary file",
               printable(request_path).c_str());
    return false;
  }
  const std::string host_request = unit_path(request_path);
  const std::string host_scratch = unit_path(kRequestScratchFile);
  struct stat info;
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
  for (const Contact *member : group.members)
    if (!set.add_looked_up(book_.number_of(*member)))
      return;
}

// The numbers of every contact with this name; false when there is none.
bool RequestExpander::add_name(std::string_view name, RecipientSet &set) const {
  bool found = false;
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
    if (!equal_folded(contact.value(), name))
      return true;
    found = true;
    return set.add_looked_up(contact.key());
  });
  return found;
}

ExpandResult RequestExpander::expand_request(const std::string &command,
                                             int to_lb) {
  ExpandResult result;
  RequestCommand request = parse_request_command(command);
  if (!is_request_file_path(request.path)) {
    log_printf(LOG_WARNING,
               "send request refused: [%s] is not a temporary file",
               printable(request.path).c_str());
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

  std::string base = new_temporary_name("file");
  if (base.empty()) {
    log_printf(LOG_ERR, "no temporary name for a job file: %s",
               std::strerror(errno));
    remove_request_file(request.path);
    return result;
  }
  char suffix[48];
  if (request.interface_job)
    std::snprintf(suffix, sizeof suffix, "-%u-%d-%d", fields.message_id,
                  fields.modem, fields.priority);
  else
    std::snprintf(suffix, sizeof suffix, "-%d-%d", fields.modem,
                  fields.priority);
  const std::string job_path = base + suffix;
  unlink(unit_path(base).c_str());

  if (request.interface_job)
    status_.set_status(fields.message_id, kStatusInProgress);

  OutboxRecord record;
  record.handler = to_lb;
  record.enc_type = sending.encoding;
  record.msgid = request.interface_job ? fields.message_id : 0;
  record.text = sending.text;
  record.user = sending.user;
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
  for (const ListField &field : lists) {
    const std::string &list = *field.list;
    if (list.empty())
      continue;
    if (list == "__ALL__") {
      add_book_numbers(set);
      show("__ALL__");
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
      for (size_t i = 0; i < items.size(); i += 2) {
        std::string_view first = items[i];
        std::string_view second =
            i + 1 < items.size() ? items[i + 1] : std::string_view();
        if (first == "0") {
          if (second.empty())
            continue;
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

  std::string record_path = new_temporary_name(to_lb == 1 ? "lbout" : "out");
  if (record_path.empty() || !write_outbox_record_file(record_path, record)) {
    log_printf(LOG_WARNING, "cannot write the outbox record of %s",
               job_path.c_str());
    if (!record_path.empty())
      unlink(unit_path(record_path).c_str());
    record_path.clear();
  }
  remove_request_file(request.path);

  if (!record_path.empty()) {
    if (to_lb == 1) {
      discard_distribution(); // an earlier record the balancer never answered
                              // for
      kept_record_ = record_path;
    } else {
      hand_to_outbox(record_path);
    }
  }
  result.job_path = job_path;
  return result;
}

bool RequestExpander::hand_to_outbox(const std::string &record_path) {
  if (!outbox_fd_.valid())
    outbox_fd_ = unbound_unix_datagram();
  if (outbox_fd_.valid() && send_unix(outbox_fd_.get(), kOutboxAddSocket,
                                      with_nul("add " + record_path)))
    return true;
  log_printf(LOG_WARNING, "outbox record %s not handed to the outbox; removed",
             record_path.c_str());
  unlink(unit_path(record_path).c_str());
  return false;
}

void RequestExpander::complete_distribution(int distribution_value) {
  if (kept_record_.empty())
    return;
  std::string record_path = std::move(kept_record_);
  kept_record_.clear();
  if (!set_outbox_record_handler(record_path, distribution_value)) {
    log_printf(LOG_WARNING,
               "kept outbox record %s cannot be completed; removed",
               record_path.c_str());
    unlink(unit_path(record_path).c_str());
    return;
  }
  hand_to_outbox(record_path);
}

void RequestExpander::discard_distribution() {
  if (kept_record_.empty())
    return;
  unlink(unit_path(kept_record_).c_str());
  kept_record_.clear();
}

// Interface trigger requests belong to the trigger actions; until they are
// built the request is logged and its file removed.
void RequestExpander::api_process_trigs(const std::string &command) {
  std::string_view text(command);
  size_t at = text.find("api");
  std::string path = at == std::string_view::npos || at + 5 > text.size()
                         ? ""
                         : std::string(text.substr(at + 5));
  log_printf(LOG_INFO, "interface trigger request not run: %s",
             printable(path).c_str());
  remove_request_file(path);
}

} // namespace

std::unique_ptr<SendRequestExpander>
make_send_request_expander(const AddressBook &book, StatusRecorder &status) {
  return std::make_unique<RequestExpander>(book, status);
}

std::unique_ptr<SendRequestExpander> make_send_request_expander() {
  static std::unique_ptr<StatusRecorder> recorder = make_status_recorder();
  return make_send_request_expander(address_book(), *recorder);
}

} // namespace zept::msgcore
