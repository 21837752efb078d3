/*
 * Turns the record files of earlier outbox formats into table rows. convert_legacy_files lists the
 * possible files, has parse_legacy_outbox cut each one it can read into entries, and inserts those
 * in one transaction per file. Converted files are then deleted so that a later start does not
 * import them again, and the result is backed up to flash. The store must be open and hold its
 * table before the call.
 */
#include "legacy_outbox.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "big_endian.h"
#include "fields.h"
#include "flash_backup.h"
#include "outbox_schema.h"
#include "shell.h"
#include "system_log.h"
#include "unit_path.h"
#include "wire/outbox_record.h"

namespace zept::txvault {
namespace {

constexpr std::string_view kOutboxDir = "/var/Outbox/";

bool read_whole_file(const std::string& host_path, std::string& bytes) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  bytes = content.str();
  return true;
}

struct LegacyFile {
  std::string name;
  LegacyLayout layout;
  std::string owner;
};

}  // namespace

bool parse_legacy_text(std::string_view text, OutboxEntry& entry) {
  std::vector<std::string_view> fields = split_separated_fields(text);
  // "100,^|^2009/05/06^|^10:11:12^|^Hi" gives sms_to "100", d_time "2009/05/06:10:11:12" and
  // sms_txt "Hi".
  if (fields.size() < 4) return false;
  std::string_view recipients = fields[0];
  // remove_suffix(1) on an empty view is undefined behaviour, hence the test.
  if (!recipients.empty()) recipients.remove_suffix(1);
  entry.sms_to = recipients;
  entry.d_time = std::string(fields[1]) + ":" + std::string(fields[2]);
  // A message text holding the delimiter stays whole.
  entry.sms_txt = join_separated_fields(fields, 3, fields.size());
  return true;
}

std::vector<OutboxEntry> parse_legacy_outbox(std::string_view bytes, LegacyLayout layout,
                                             std::string_view owner, bool& complete) {
  std::vector<OutboxEntry> entries;
  complete = false;
  // The header is stepped over without being looked at. A file of exactly four bytes has no
  // records and counts as complete; a shorter one does not.
  size_t offset = layout == LegacyLayout::header_msgid_handler ? 4 : 0;
  if (offset > bytes.size()) return entries;
  while (offset < bytes.size()) {
    // A layout without a msgid or handler field keeps these values: msgid 0 and the local handler.
    int32_t length = 0, msgid = 0, handler = kOutboxHandlerLocal;
    if (!read_be32(bytes, offset, length)) return entries;
    offset += 4;
    if (layout != LegacyLayout::text_only) {
      if (!read_be32(bytes, offset, msgid)) return entries;
      offset += 4;
    }
    if (layout == LegacyLayout::header_msgid_handler) {
      if (!read_be32(bytes, offset, handler)) return entries;
      offset += 4;
    }
    // The sign is tested before the cast, which would turn -1 into a huge size. Comparing with the
    // bytes left avoids adding an unchecked length to offset.
    if (length < 0 || static_cast<size_t>(length) > bytes.size() - offset) return entries;
    std::string_view text = bytes.substr(offset, static_cast<size_t>(length));
    // The offset moves by the stored length before the text is cut at its NUL and before a bad
    // record is skipped, so the next record is found either way. A text_only record of length 20
    // takes 24 bytes.
    offset += static_cast<size_t>(length);
    // The writers of these files kept C texts: the text ends at a NUL.
    text = text.substr(0, text.find('\0'));
    OutboxEntry entry;
    if (!parse_legacy_text(text, entry)) continue;
    entry.msgid = static_cast<uint32_t>(msgid);
    entry.user = owner;
    entry.hdled = handler_label(handler);
    entry.enc_type = 0;
    entries.push_back(std::move(entry));
  }
  complete = true;
  return entries;
}

std::vector<std::string> legacy_user_names() {
  std::vector<std::string> names;
  std::ifstream in(unit_path("/var/config/user-sms"));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string_view> fields = split_ended_fields(line);
    if (fields.empty()) continue;  // a line without a field
    // The explicit length 2 in the check below keeps the NUL in the searched set; a plain literal
    // would end before it.
    std::string name(fields[0]);
    // The name becomes part of a file name in /var/Outbox: nothing that
    // could lead elsewhere.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string::npos || name.size() > 200)
      continue;
    names.push_back(name);
  }
  return names;
}

int convert_legacy_files(OutboxStore& store) {
  std::vector<LegacyFile> files{{"admin_outbox.dat", LegacyLayout::header_msgid_handler, "admin"}};
  // Seeded with "admin", so a line for that user does not list admin_outbox.dat a second time.
  // Repeated names are dropped the same way, as their rows would be inserted twice.
  std::set<std::string> seen{"admin"};
  for (const std::string& user : legacy_user_names())
    if (seen.insert(user).second)
      files.push_back({user + "_outbox.dat", LegacyLayout::header_msgid_handler, user});
  files.push_back({"smsoutbox_new.dat", LegacyLayout::msgid, "admin"});
  files.push_back({"smsoutbox.dat", LegacyLayout::text_only, "admin"});

  int converted = 0;
  std::vector<std::string> converted_paths;
  bool failed = false;
  for (const LegacyFile& file : files) {
    std::string host = unit_path(std::string(kOutboxDir) + file.name);
    std::string bytes;
    if (!std::filesystem::is_regular_file(host) || !read_whole_file(host, bytes)) continue;
    bool complete = false;
    std::vector<OutboxEntry> entries =
        parse_legacy_outbox(bytes, file.layout, file.owner, complete);
    // A file cut short still goes on to be stored, with the records read before the break.
    if (!complete)
      log_printf(LOG_WARNING, "debug: %s ends inside a record; %zu records converted",
                 file.name.c_str(), entries.size());
    // One transaction per file: a file is converted whole or not at all.
    bool stored = store.database().exec("begin") == SQLITE_OK;
    for (const OutboxEntry& entry : entries) {
      if (!stored) break;
      stored = store.insert(entry);
    }
    if (stored && store.database().exec("commit") == SQLITE_OK) {
      ++converted;
      converted_paths.push_back(host);
    } else {
      // insert raised the cached total for each row, and the rollback takes the rows back without
      // lowering it, so the total is counted anew.
      store.database().exec("rollback");
      store.refresh_total();
      failed = true;
      log_printf(LOG_ERR, "debug: %s could not be converted; it is kept", file.name.c_str());
    }
  }
  // With nothing converted, no file is deleted and flash is not written, even when a conversion
  // failed.
  if (converted == 0) return 0;
  if (!failed) {
    // The pattern stands outside the quotes so that the shell expands it.
    run_shell("rm -f " + shell_quote(unit_path(kOutboxDir)) + "*.dat");
  } else {
    // Keep what could not be stored; what was stored must not come twice.
    for (const std::string& path : converted_paths) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  }
  // Made after the deletions; otherwise the archive would carry the converted files, and a restore
  // would bring them back for a second import.
  make_flash_backup();
  return converted;
}

}  // namespace zept::txvault
