// The steps of the address book's CSV import and export pages, and the
// port-conflict check of the access pages: marker files shared with msgcore
// and cfgd decide the next page and the message.
#pragma once

#include <string>
#include <vector>

#include "commands.h"
#include "form_decoding.h"

namespace zept::formgate {

// What the step leaves for the answer.
struct StepOutcome {
  std::string page;
  std::string message;
};

// The import's column layout (page "ieImportfmt.html"): the four column
// codes to /var/run/csv_frmt.dat, "CSVFILE" to msgcore, then the import's
// error markers.
void csv_import_format(const std::vector<FormEntry>& entries, int userid, const CommandSender& send,
                       StepOutcome& outcome);

// The upload check (page "ieImport_temp.html"): a file without rows is
// refused and emptied.
void csv_upload_check(StepOutcome& outcome);

// The export (page "ieExport.html"): markers for the download page and
// "CSVEXPORT" for each "csvExport" entry; no answer removes the markers.
void csv_export(const std::vector<FormEntry>& entries, int userid, const CommandSender& send);

// A port that cfgd found taken sends the user back to the page of the
// settings (pages "admin_accessLoading.html" and "apiconf_Loading.html").
void port_conflicts(StepOutcome& outcome);

}  // namespace zept::formgate
