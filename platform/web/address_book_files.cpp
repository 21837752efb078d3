// abfiles: the CGI program through which the web server takes a CSV file to
// import into the address book (POST /cgi-bin/abupload, a multipart form
// with "userid" and the file "csvfile") and hands out the exported file
// (GET /cgi-bin/abexport?ID). Only the administrator's session of the
// client's address may do either.
//
// An upload is left where the import expects it (/var/run/AddressBook.csv)
// with its preview row (/var/run/max_filled_row); the browser then goes on
// to the page that has the form handler check the upload.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "cgi_common_api.h"
#include "file_write.h"
#include "shell.h"
#include "system_log.h"
#include "unit_path.h"
#include "upload_form.h"
#include "whole_number.h"

using namespace zept;
using namespace zept::web;

namespace {

constexpr const char* kUploadedFile = "/var/run/AddressBook.csv";
constexpr const char* kPreviewFile = "/var/run/max_filled_row";
constexpr const char* kExportFile = "/var/run/ZT_Address_Book.csv";
// The form's own fields beside the file stay far below this.
constexpr size_t kFormSlack = 64 * 1024;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void answer(const std::string& head_and_body) {
  std::fwrite(head_and_body.data(), 1, head_and_body.size(), stdout);
  std::fflush(stdout);
}

void redirect(const std::string& to) {
  answer("Status: 302 Found\r\nLocation: " + to + "\r\nCache-Control: no-store\r\n\r\n");
}

// The form handler's kind of answer: the alert, then the next page. The
// texts are our own, without quotes.
void alert_and_go(const std::string& text, const std::string& page, int id) {
  answer("Content-Type: text/html\r\nCache-Control: no-store\r\n\r\n<html><head><script> alert('" + text +
         "'); </script><script> window.location = '/" + page + "?" + std::to_string(id) +
         "'; </script></head><body></body></html>\n");
}

// The administrator's session of this client, or 0.
int admin_session(std::string_view id_text, const std::string& client) {
  std::optional<int> id = parse_whole_number<int>(id_text);
  if (!id || *id <= 0 || !session_of_client(*id, client)) return 0;
  std::string user;
  if (!get_username_for_userid(*id, user) || user != "admin") return 0;
  return *id;
}

void refuse(const char* what, const std::string& client) {
  log_printf(LOG_NOTICE, "address book %s refused to %s: no administrator session of this address", what,
             printable_for_log(client).c_str());
  redirect("/accessError.html");
}

void serve_upload(const std::string& client) {
  if (environment("REQUEST_METHOD") != "POST") {
    answer("Status: 405 Method Not Allowed\r\nAllow: POST\r\nContent-Type: text/plain\r\n\r\nFiles are posted.\n");
    return;
  }
  std::optional<size_t> length = parse_whole_number<size_t>(environment("CONTENT_LENGTH"));
  if (!length || *length > 2 * kMaxCsvUpload + kFormSlack) {
    answer("Status: 413 Payload Too Large\r\nContent-Type: text/plain\r\n\r\nThe file is too large.\n");
    return;
  }
  std::string body(*length, '\0');
  size_t got = 0;
  while (got < *length) {
    ssize_t n = ::read(STDIN_FILENO, body.data() + got, *length - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  body.resize(got);
  std::optional<std::string> boundary = multipart_boundary(environment("CONTENT_TYPE"));
  std::optional<std::vector<FormPart>> parts;
  if (boundary) parts = multipart_parts(body, *boundary);
  if (!parts) {
    answer("Status: 400 Bad Request\r\nContent-Type: text/plain\r\n\r\nNot a file upload form.\n");
    return;
  }
  std::string id_text;
  const FormPart* file = nullptr;
  for (const FormPart& part : *parts) {
    if (part.name == "userid") id_text = part.value;
    if (part.name == "csvfile" && part.file_name) file = &part;
  }
  int id = admin_session(id_text, client);
  if (id == 0) {
    refuse("upload", client);
    return;
  }
  if (file == nullptr || file->value.empty()) {
    alert_and_go("Choose a CSV file to import.", "ieImport.html", id);
    return;
  }
  if (file->value.size() > kMaxCsvUpload) {
    alert_and_go("The file is too large: the unit takes CSV files of at most 1 MB.", "ieImport.html", id);
    return;
  }
  if (file->value.find('\0') != std::string::npos) {
    alert_and_go("Invalid CSV - the file is not text.", "ieImport.html", id);
    return;
  }
  std::string preview = preview_row(file->value);
  bool written = replace_file_whole(kUploadedFile, file->value, 0644);
  if (written) {
    // Without a preview row the form handler's check refuses the file.
    written = preview.empty() ? (::unlink(unit_path(kPreviewFile).c_str()) == 0 || errno == ENOENT)
                              : replace_file_whole(kPreviewFile, preview, 0644);
  }
  if (!written) {
    log_printf(LOG_ERR, "address book upload cannot be kept: %s", std::strerror(errno));
    alert_and_go("The unit cannot keep the file now. Try again.", "ieImport.html", id);
    return;
  }
  log_printf(LOG_INFO, "address book upload of %zu bytes kept for import", file->value.size());
  redirect("/ieImport_temp.html?" + std::to_string(id));
}

void serve_export(const std::string& client) {
  std::string query = environment("QUERY_STRING");
  int id = admin_session(query.substr(0, query.find('&')), client);
  if (id == 0) {
    refuse("download", client);
    return;
  }
  std::ifstream in(unit_path(kExportFile), std::ios::binary);
  if (!in) {
    alert_and_go("No exported file is there. Export the address book first.", "ieExport.html", id);
    return;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  answer("Content-Type: text/csv; charset=ISO-8859-1\r\n"
         "Content-Disposition: attachment; filename=\"ZT_Address_Book.csv\"\r\n"
         "Cache-Control: no-store\r\n\r\n" +
         bytes.str());
}

}  // namespace

int main() {
  use_c_locale();
  log_open("abfiles", LOG_LOCAL0);
  const std::string client = environment("REMOTE_ADDR");
  const std::string script = environment("SCRIPT_NAME");
  if (script == "/cgi-bin/abupload") {
    serve_upload(client);
  } else if (script == "/cgi-bin/abexport") {
    serve_export(client);
  } else {
    answer("Status: 404 Not Found\r\nContent-Type: text/plain\r\n\r\nNo such page.\n");
  }
  return 0;
}
