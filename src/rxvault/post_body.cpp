/*
 * Builds the body of a post that carries queued messages, as XML or as plain lines, following
 * settings read from the unit's configuration. Entries are collected row by row until a size limit
 * stops them, and the heading is put in front afterwards, because the message count it may state
 * is known only then. Nothing is kept between calls: the returned keys, count and overflow
 * position tell the caller which rows the body covers.
 */
#include "post_body.h"

#include <cstdlib>

#include "diagnostics.h"
#include "parsing.h"
#include "wire/push_body.h"

namespace zept::rxvault {
namespace {

constexpr const char* kSource = "nonpolling_recv_api";
constexpr const char* kServerConf = "/var/config/http_server_conf";
constexpr const char* kServerConfModem = "/var/config/http_server_conf_1";
// What an entry adds besides its fields, at most, in each form.
constexpr size_t kXmlEntryAllowance = 225;
constexpr size_t kLineEntryAllowance = 30;
constexpr std::string_view kCrLf = "\r\n";

// The fallback depends on the result code of the lookup, not on the value: an empty value that was
// found is returned empty.
std::string value_or(const char* path, const char* key, std::string fallback, bool* found = nullptr) {
  std::string value;
  bool ok = get_config_value(std::string(path), key, value) == 0;
  if (found) *found = ok;
  return ok ? value : fallback;
}

// The fallback covers only a missing key. A value that does not start with a number goes through
// atoi and becomes 0, so max_msgs can be 0 although its fallback is 1.
int number_or(const char* path, const char* key, int fallback, const char* missing_log) {
  bool found = false;
  std::string value = value_or(path, key, "", &found);
  if (!found) {
    debug_log(kSource, "read_nonpolling_settings", missing_log);
    return fallback;
  }
  return std::atoi(value.c_str());
}

void append_xml_entry(std::string& out, int n, const std::string& modem, const QueuedEntry& row,
                      const NonPollingSettings& settings) {
  out += "<MessageNotification>\r\n";
  if (n > 0 && settings.send_msgindex) out += "<Message_Index>" + std::to_string(n) + "</Message_Index>\r\n";
  out += "<ModemNumber>" + modem + "</ModemNumber>\r\n";
  out += "<SenderNumber>" + row.number + "</SenderNumber>\r\n";
  out += "<Date>" + row.date + "</Date>\r\n";
  out += "<Time>" + row.time + "</Time>\r\n";
  if (settings.send_enc)
    out += std::string("<EncodingFlag>") + encoding_flag(row.enc_type, true) + "</EncodingFlag>\r\n";
  out += "<Message>" + xml_safe_text(row.text) + "</Message>\r\n";
  out += "</MessageNotification>\r\n";
}

// The fields carry no names in this form, so a reader has only their order to go by; the index and
// encoding lines appear or vanish with their settings.
void append_line_entry(std::string& out, int n, const std::string& modem, const QueuedEntry& row,
                       const NonPollingSettings& settings) {
  if (n > 0 && settings.send_msgindex) out += "Msg_Index_" + std::to_string(n) + "\r\n";
  for (const std::string* field : {&modem, &row.number, &row.date, &row.time}) {
    out += *field;
    out += kCrLf;
  }
  if (settings.send_enc) {
    out += encoding_flag(row.enc_type, false);
    out += kCrLf;
  }
  out += row.text;
  out += kCrLf;
}

}  // namespace

// Only the exact word "enable" switches delivery on, and the two send flags are on only for the
// value 1. A missing protocol gives 1, the one value for which build_post_body() writes XML.
NonPollingSettings read_nonpolling_settings() {
  NonPollingSettings s;
  s.enabled = value_or(kServerConf, "status", "") == "enable";
  s.protocol = std::atoi(value_or(kServerConf, "protocol", "1").c_str());
  s.hostname = value_or(kServerConfModem, "hostname", "");
  s.port = value_or(kServerConfModem, "port", "80");
  s.default_page = value_or(kServerConfModem, "default-page", "");
  s.authentication = std::atoi(value_or(kServerConfModem, "authentication", "0").c_str()) == 1;
  s.username = value_or(kServerConfModem, "username", "");
  s.password = value_or(kServerConfModem, "password", "");
  s.send_enc = number_or(kServerConfModem, "send-enc", 0,
                         "Error Reading Send Encoding Type, setting value to disabled. ") == 1;
  s.send_msgindex = number_or(kServerConfModem, "send_msgindex", 0,
                              "Error Reading Send Message Index, setting value to disabled. ") == 1;
  s.max_msgs = number_or(kServerConfModem, "max_msgs", 1,
                         "Error Reading Max Messages Per Post, setting value to 1 for backwards "
                         "compatibility. ");
  return s;
}

// The XML form writes the space as %20. Values other than 1 and 2, including text that is not a
// number, give "ASCII".
const char* encoding_flag(const std::string& enc_type, bool xml_form) {
  int value = std::atoi(enc_type.c_str());
  if (value == 1) return xml_form ? "Extended%20ASCII" : "Extended ASCII";
  if (value == 2) return "Unicode";
  return "ASCII";
}

// Modem "1" with own number "5551234" gives "1:5551234". A number of three characters or fewer is
// ignored and leaves "1", as does a missing lookup function; an index outside 1 to 8 is returned
// as it came.
std::string modem_field(const std::string& modem_index,
                        const std::function<std::string(int)>& own_number) {
  int modem = std::atoi(modem_index.c_str());
  if (modem >= 1 && modem <= 8 && own_number) {
    std::string number = own_number(modem);
    if (number.size() > 3) return modem_index + ":" + number;
  }
  return modem_index;
}

// File names count modems from 0, so modem 1 reads mdm0_initstrings.
std::string unit_own_number(int modem) {
  std::string path = "/var/config/mdm" + std::to_string(modem - 1) + "_initstrings";
  return value_or(path.c_str(), "sim_number", "");
}

PostBody build_post_body(const std::vector<QueuedEntry>& rows, const NonPollingSettings& settings,
                         const std::function<std::string(int)>& own_number) {
  bool xml = settings.protocol == 1;
  PostBody body;
  std::string entries;
  int appended = 0;
  for (const QueuedEntry& row : rows) {
    ++body.rows;
    // Once a row did not fit, later ones are only counted, even if they are short enough. The body
    // therefore holds an unbroken run from the first row on.
    if (body.overflow_at) continue;
    std::string modem = modem_field(row.modem_index, own_number);
    std::string text_as_sent = xml ? xml_safe_text(row.text) : row.text;
    // The encoding flag is counted at its longest spelling, whatever this row's flag is, and the
    // XML text is measured after xml_safe_text(), which can change its length. entries.size()
    // brings in the rows already collected.
    size_t estimate = modem.size() + row.number.size() + row.date.size() + row.time.size() +
                      text_as_sent.size() + std::string_view(xml ? "Extended%20ASCII" : "Extended ASCII").size() +
                      entries.size() + (xml ? kXmlEntryAllowance : kLineEntryAllowance);
    if (estimate > kEntriesLimit || estimate > kBodyBufferSize) {
      debug_log(kSource, "interval_deliver_unread",
                "Entries string overflow. Entry cout: " + std::to_string(body.rows));
      body.overflow_at = body.rows;
      continue;
    }
    if (xml)
      append_xml_entry(entries, body.rows, modem, row, settings);
    else
      append_line_entry(entries, body.rows, modem, row, settings);
    ++appended;
    // A negative first_key means none is set yet. Smallest and largest are tracked separately, so
    // the rows need not arrive in key order.
    if (body.first_key < 0 || row.key < body.first_key) body.first_key = row.key;
    if (row.key > body.last_key) body.last_key = row.key;
  }
  // Either there were no rows or the very first one was too large; overflow_at is 1 in the second
  // case. The text stays empty, without even a heading.
  if (appended == 0) {
    body.first_key = body.last_key = -1;
    return body;
  }
  // If the third of five rows does not fit, overflow_at is 3, rows is 5 and count is 2.
  body.count = body.overflow_at ? body.overflow_at - 1 : body.rows;
  std::string& out = body.text;
  out.reserve(entries.size() + 256);
  if (xml) {
    if (settings.authentication)
      out += "username=" + settings.username + "&password=" + settings.password + "&";
    out += std::string(kXmlDataField) + std::string(kXmlDeclaration) + "\r\n<Response>\r\n";
    if (settings.send_msgindex) out += "<Msg_Count>" + std::to_string(body.count) + "</Msg_Count>\r\n";
    out += entries;
    out += "</Response>";
  } else {
    // The line form begins with two credential lines or, without authentication, with one empty
    // line; the XML form simply leaves the credentials out.
    if (settings.authentication)
      out += settings.username + "\r\n" + settings.password + "\r\n";
    else
      out += kCrLf;
    if (settings.send_msgindex) out += "Msg_Count: " + std::to_string(body.count) + "\r\n";
    out += entries;
  }
  return body;
}

}  // namespace zept::rxvault
