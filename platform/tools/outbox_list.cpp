// outbox-list: the outbox of a running unit, for a person at a terminal.
//
//   outbox-list [USER] [--offset N] [--all]   list USER's sent messages
//                                             (default admin: every user's)
//   outbox-list add --to LIST --text TEXT [--user USER] [--msgid N]
//               [--handler N] [--enc N]       store a row by hand
//   outbox-list clear [USER]                  delete USER's rows
//
// With ZEPT_ROOT set it talks to the unit in that root.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "datagram.h"
#include "unit_path.h"
#include "whole_number.h"
#include "wire/endpoints.h"
#include "wire/outbox_page.h"
#include "wire/outbox_record.h"
#include "wire/outbox_request.h"

namespace {

namespace endpoints = zept::endpoints;

// Rows in a full page. Listing steps the offset by this number and takes a shorter page for the
// last one, so it has to agree with the page size txvault uses.
constexpr int kPageRows = 10;

// Returns the exit status 2, so a caller can end with "return usage()"; failures at run time give
// 1 instead.
int usage() {
  std::fprintf(stderr,
               "usage: outbox-list [USER] [--offset N] [--all]\n"
               "       outbox-list add --to LIST --text TEXT [--user USER] [--msgid N] "
               "[--handler N] [--enc N]\n"
               "       outbox-list clear [USER]\n"
               "LIST: recipients separated by commas. USER defaults to admin (all users).\n");
  return 2;
}

// Four hexadecimal digits per character (encoding 2 and above) as UTF-8, or
// the text itself when it is not such a text.
std::string readable_text(const std::string& text, const std::string& encoding) {
  // Only a non-empty text made of whole groups of four characters can be in the hexadecimal form;
  // the rest is shown as stored.
  if (zept::leading_number_or_zero(encoding) < 2 || text.size() % 4 != 0 || text.empty())
    return text;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    char* end = nullptr;
    std::string digits = text.substr(i, 4);
    unsigned long code = std::strtoul(digits.c_str(), &end, 16);
    // The conversion must use up all four characters. One bad group gives back the whole original
    // text, dropping what was already converted, so a row is never half decoded.
    if (end != digits.c_str() + 4) return text;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xc0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      // Four digits reach at most FFFF, so three bytes are enough: 20AC becomes E2 82 AC.
      out += static_cast<char>(0xe0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    }
  }
  return out;
}

// Works on its own copy and swaps each line break or tab for a space, which keeps a table row on
// one line of the terminal.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return text;
}

// Asks for one page; the count, or -1 when txvault did not answer.
long fetch_page(const std::string& user, long offset, std::vector<zept::OutboxPageRow>& rows) {
  // The reply socket is bound before the request goes out, since the answer is a separate datagram
  // that needs an address to arrive at.
  zept::UniqueFd reply = zept::bind_unix_datagram(endpoints::kOutboxPageReplySocket);
  if (!reply) {
    std::perror("outbox-list: cannot bind /var/run/SQL_HTML_CM_TEMP");
    return -1;
  }
  // Stays -1 through every failure below. Those branches do not return early, so the socket's path
  // is removed at the end whatever happened.
  long count = -1;
  if (!zept::send_unix(reply.get(), endpoints::kOutboxPageSocket,
                       zept::encode_outbox_display(user, offset))) {
    std::fprintf(stderr, "outbox-list: txvault is not running (no /var/run/SQL_HTML_CM)\n");
  } else if (zept::wait_readable(reply.get(), 20) != 1) {
    std::fprintf(stderr, "outbox-list: no answer from txvault within 20 seconds\n");
  } else {
    zept::Datagram answer;
    zept::receive_datagram(reply.get(), zept::kOutboxPageReplyMaxBytes, answer);
    std::optional<zept::OutboxPageReply> page = zept::decode_page_reply(answer.bytes);
    // The path in the answer is opened and then deleted further down, so an answer whose path does
    // not pass this check is only reported.
    if (!page || !zept::is_request_file_path(page->page_path)) {
      std::fprintf(stderr, "outbox-list: unexpected answer: %s\n",
                   std::string(answer.text()).c_str());
    } else {
      // From here the call counts as answered: a page file that cannot be opened or that ends
      // inside a row still returns the count.
      count = page->count;
      std::string host = zept::unit_path(page->page_path);
      std::string bytes;
      if (FILE* file = std::fopen(host.c_str(), "rbe")) {
        char buffer[8192];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
        std::fclose(file);
      }
      if (!zept::decode_outbox_page(bytes, rows))
        std::fprintf(stderr, "outbox-list: the page file ends inside a row\n");
      ::unlink(host.c_str());
    }
  }
  ::unlink(zept::unit_path(endpoints::kOutboxPageReplySocket).c_str());
  return count;
}

void print_row(const zept::OutboxPageRow& row) {
  std::string date = row.d_time, time;
  // Only the first colon divides date from time, as the time has colons of its own:
  // "24/05/01:10:20:30" gives "24/05/01" and "10:20:30". Without a colon the whole value is shown
  // as the date.
  if (size_t colon = row.d_time.find(':'); colon != std::string::npos) {
    date = row.d_time.substr(0, colon);
    time = row.d_time.substr(colon + 1);
  }
  std::printf("%-7s %-10s %-8s %-15s %-12s %-20s %s\n", row.msgid.c_str(), date.c_str(),
              time.c_str(), row.hdled.c_str(), row.user.c_str(), one_line(row.sms_to).c_str(),
              one_line(readable_text(row.sms_txt, row.enc_type)).c_str());
}

int list(const std::string& user, long offset, bool all) {
  std::vector<zept::OutboxPageRow> rows;
  long count = fetch_page(user, offset, rows);
  if (count < 0) return 1;
  std::printf("Outbox of %s: %ld entr%s\n", user.c_str(), count, count == 1 ? "y" : "ies");
  if (rows.empty()) return 0;
  std::printf("%-7s %-10s %-8s %-15s %-12s %-20s %s\n", "Msg ID", "Date", "Time", "Handled By",
              "User", "To", "SMS");
  while (true) {
    for (const auto& row : rows) print_row(row);
    offset += kPageRows;
    // The offset already points past the page just printed. With 25 entries and --all, it goes 10,
    // 20, 30 and stops after the third page. The count comes from the first answer, so the test
    // for a short page also ends the loop when rows have disappeared meanwhile.
    if (!all || offset >= count || rows.size() < kPageRows) break;
    rows.clear();
    if (fetch_page(user, offset, rows) < 0) return 1;
  }
  // Because the offset has moved on, the first row shown is offset - 10 + 1: a first page of 25
  // entries reads "rows 1-10 of 25".
  if (!all && offset < count)
    std::printf("(rows %ld-%ld of %ld; --all lists every row)\n", offset - kPageRows + 1, offset,
                count);
  return 0;
}

int add(int argc, char** argv) {
  zept::OutboxRecord record;
  record.user = "admin";
  std::string to;
  bool have_text = false;
  // Starts at 2 because argv[1] is the word "add". Every option here takes a value, so arguments
  // are used up in pairs and a lone last one is an error.
  for (int i = 2; i < argc; ++i) {
    std::string_view option = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    long number = 0;
    if (option == "--to") {
      to = value;
    } else if (option == "--text") {
      record.text = value;
      // Remembered apart from the text itself, so that an empty --text is accepted while a missing
      // one is not.
      have_text = true;
    } else if (option == "--user") {
      record.user = value;
    } else if (option == "--msgid" || option == "--handler" || option == "--enc") {
      // One parse serves the three numeric options; the tests below store the number in the field
      // that was named.
      if (!zept::parse_whole_number(value, number)) return usage();
      if (option == "--msgid") record.msgid = static_cast<uint32_t>(number);
      if (option == "--handler") record.handler = static_cast<int32_t>(number);
      if (option == "--enc") record.enc_type = static_cast<int32_t>(number);
    } else {
      return usage();
    }
  }
  if (to.empty() || !have_text) return usage();
  // The record's list has a comma in front of the first recipient too: "A,B" is stored as ",A,B".
  record.recipients = "," + to;

  // This is the host's name for the file, and mkostemp writes the final name over the X's in
  // place. The unit's form of the path can therefore be worked out only afterwards.
  std::string host = zept::unit_path("/var/tmp/fileXXXXXX");
  int fd = mkostemp(host.data(), O_CLOEXEC);
  if (fd < 0) {
    std::perror("outbox-list: cannot create a record file in /var/tmp");
    return 1;
  }
  ::close(fd);
  std::string path = zept::unit_path_of_host(host);
  if (!zept::write_outbox_record_file(path, record)) {
    std::perror("outbox-list: cannot write the record file");
    ::unlink(host.c_str());
    return 1;
  }
  // No reply comes: send from an unbound socket, as msgcore's hand-over.
  if (!zept::send_unix_once(endpoints::kOutboxAddSocket, zept::encode_outbox_add(path))) {
    std::fprintf(stderr, "outbox-list: txvault is not running (no /var/run/SQL_SMS)\n");
    ::unlink(host.c_str());
    return 1;
  }
  // The message carries just the path, so the record file has to outlive this program; it is
  // deleted here only when writing or sending fails.
  std::printf("handed %s to txvault\n", path.c_str());
  return 0;
}

// Uses the same socket as the page requests but waits for no answer. Success means that the
// request was sent, not that the rows are gone.
int clear(const std::string& user) {
  if (!zept::send_unix_once(endpoints::kOutboxPageSocket, zept::encode_outbox_clear(user))) {
    std::fprintf(stderr, "outbox-list: txvault is not running (no /var/run/SQL_HTML_CM)\n");
    return 1;
  }
  std::printf("asked txvault to clear the outbox of %s\n", user.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The subcommands are recognised only as the first argument, so a user named "add" or "clear"
  // can still be listed by putting an option first, as in "--all add".
  std::string first = argc > 1 ? argv[1] : "";
  if (first == "-h" || first == "--help") return usage();
  if (first == "add") return add(argc, argv);
  if (first == "clear") return argc > 3 ? usage() : clear(argc == 3 ? argv[2] : "admin");
  std::string user = "admin";
  long offset = 0;
  bool all = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    if (option == "--all") {
      all = true;
    } else if (option == "--offset") {
      // The index moves on to the value only when there is one, and a negative offset is refused
      // after parsing.
      if (i + 1 >= argc || !zept::parse_whole_number(argv[++i], offset) || offset < 0)
        return usage();
    } else if (!option.starts_with("-")) {
      // A bare word is the user; if several are given, the last one counts.
      user = argv[i];
    } else {
      return usage();
    }
  }
  if (user.empty() || user.find(' ') != std::string::npos) return usage();
  return list(user, offset, all);
}
