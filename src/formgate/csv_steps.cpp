/*
 * Carries out the CSV pages' steps by leaving files for other programs and looking for the markers
 * those leave in turn. A marker counts by its presence; its content is not read here. The result
 * goes into a StepOutcome, whose page and message the caller turns into the answer.
 */
#include "csv_steps.h"

#include <unistd.h>

#include <algorithm>

#include "file_write.h"
#include "unit_path.h"

namespace zept::formgate {
namespace {

constexpr const char* kFormatFile = "/var/run/csv_frmt.dat";
constexpr const char* kFormatMarker = "/var/run/csv_format";
constexpr const char* kEmptyFieldMarker = "/var/tmp/csv_empty_err";
constexpr const char* kLeadingSpaceMarker = "/var/tmp/csv_lsp_err";
constexpr const char* kRowsMarker = "/var/run/max_filled_row";
constexpr const char* kUploadedFile = "/var/run/AddressBook.csv";
constexpr const char* kExportMarker = "/var/run/csv_export";
constexpr const char* kExportLocationMarker = "/var/run/csv_export_file_location_file";
constexpr const char* kPortConflictMarker = "/var/tmp/admin_access_err";

bool exists(const char* path) { return ::access(unit_path(path).c_str(), F_OK) == 0; }
void remove_file(const char* path) { ::unlink(unit_path(path).c_str()); }
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

void csv_import_format(const std::vector<FormEntry>& entries, int userid, const CommandSender& send,
                       StepOutcome& outcome) {
  std::string layout;
  for (const FormEntry& entry : entries) {
    if (entry.name != "csvFilefrm1" && entry.name != "csvFilefrm2" && entry.name != "csvFilefrm3" &&
        entry.name != "csvFilefrm4") {
      continue;
    }
    // One code a line: a line break inside a value would add a line.
    std::string code = entry.value.substr(0, 5);
    // Without a line break find_first_of gives npos, the largest size_t, and min keeps the code's
    // own length; "AB\rCD" is cut to "AB".
    code.resize(std::min(code.size(), code.find_first_of("\r\n")));
    // The lines follow the order of the entries in the form, not the numbers in their names.
    layout += code + "\n";
  }
  replace_file_whole(kFormatFile, layout);
  // The layout file is written before this command goes out. The reply is dropped: success or
  // failure is read from the error markers below, which is why they are tested only after the
  // send.
  send("CSVFILE", userid, false);
  replace_file_whole(kFormatMarker, "");
  if (exists(kEmptyFieldMarker)) {
    outcome.message = "ERROR:Invalid CSV - name or phone number field is empty";
    outcome.page = "ieImport.html";
    // The marker is used up with its report; left behind, it could make the next import fail with
    // the same message.
    remove_file(kEmptyFieldMarker);
  } else if (exists(kLeadingSpaceMarker)) {
    outcome.message = "ERROR:Invalid CSV - name or phone number field is not valid";
    outcome.page = "ieImport.html";
    remove_file(kLeadingSpaceMarker);
  } else {
    outcome.page = "ieImporting.html";
  }
}

void csv_upload_check(StepOutcome& outcome) {
  if (!exists(kRowsMarker)) {
    outcome.message = "ERROR:Invalid CSV";
    outcome.page = "ieImport.html";
    recreate_file(kUploadedFile, "", 0644);
  } else {
    outcome.page = "ieImportfmt.html";
  }
}

void csv_export(const std::vector<FormEntry>& entries, int userid, const CommandSender& send) {
  // Both markers are set before the command is sent, so they already stand while it is being
  // handled.
  replace_file_whole(kExportLocationMarker, "");
  replace_file_whole(kExportMarker, "");
  for (const FormEntry& entry : entries) {
    if (entry.name != "csvExport") continue;
    // Only the first seven characters count, so text after "TIMEOUT" does not matter. Any other
    // reply, an error included, leaves the markers in place.
    if (send("CSVEXPORT", userid, false).compare(0, 7, "TIMEOUT") == 0) {
      remove_file(kExportMarker);
      remove_file(kExportLocationMarker);
    }
  }
}

void port_conflicts(StepOutcome& outcome) {
  // The marker is removed only where it changes the page. On other pages it stays, so the conflict
  // is still there to be found when one of the two loading pages is posted.
  if (!exists(kPortConflictMarker)) return;
  if (contains(outcome.page, "admin_accessLoading.html")) {
    outcome.page = "adminAccess.html";
    remove_file(kPortConflictMarker);
  } else if (contains(outcome.page, "apiconf_Loading.html")) {
    outcome.page = "smsPortConfig.html";
    remove_file(kPortConflictMarker);
  }
}

}  // namespace zept::formgate
