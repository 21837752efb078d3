/*
 * Delivers received messages to the configured HTTP or TCP server and reports to rxvault.
 * handle_command sorts each datagram into a timer change, a setting or a post request, and the
 * posts meet in post_body, which picks the transport by protocol. With an interval set,
 * post_record only appends to the hand-over file and timer_fired asks rxvault for data; without
 * one, records are posted at once. settings_ is shared by all of these, and busy_ is set during a
 * post so that timer_fired skips its request.
 */
#include "client.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <cstdlib>

#include "big_endian.h"
#include "connection.h"
#include "fields.h"
#include "parsing.h"
#include "recv_interface_log.h"
#include "system_log.h"
#include "unit_path.h"
#include "wire/push_body.h"
#include "wire/push_handover.h"
#include "wire/push_notice.h"
#include "wire/push_setting.h"

namespace zept::pushpost {
namespace {

constexpr const char* kSource = "utilities";
constexpr const char* kServerConf = "/var/config/http_server_conf";
constexpr const char* kServerConfModem = "/var/config/http_server_conf_1";
constexpr const char* kFailed = "NON-POLLING RECEIVE API DELIVERY FAILED: ";
constexpr std::string_view kEmptyPage = "]NULL[";
// The answer of a TCP server, and how much of an HTTP answer's first line
// goes to the live log.
constexpr size_t kTcpAnswerLimit = 512;
constexpr size_t kFirstLineLogLimit = 127;
// Four read time-outs give an HTTP answer up; so does this much time in all.
constexpr int kHttpReadTimeouts = 4;
// The most of a body file pushpost takes.
constexpr size_t kBodyFileLimit = 1 << 20;

void debug(const char* function, std::string_view text) {
  log_text(LOG_DEBUG, "debug: " + std::string(kSource) + ": " + function + ": " + std::string(text));
}

void fail_line(std::string_view text) { write_recv_interface_log(text, "", RecvLogKind::fail_only); }

// A whole file of records (they hold NULs); none when it cannot be read or
// is larger than a body file may be.
std::optional<std::string> read_whole_records_file(const std::string& path) {
  FILE* file = std::fopen(unit_path(path).c_str(), "rbe");
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  size_t got;
  // Reads at most one buffer past the limit, enough to tell that a file is too large without
  // loading the rest. A file of exactly the limit passes.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= kBodyFileLimit)
    bytes.append(buffer, got);
  // The error flag has to be read before fclose() ends the stream.
  bool ok = !std::ferror(file) && bytes.size() <= kBodyFileLimit;
  std::fclose(file);
  if (!ok) return std::nullopt;
  return bytes;
}

// Shortens without notice. Start-up values and later changes both pass through here, so the same
// text gives the same setting either way.
std::string cut(std::string value) {
  if (value.size() > kSettingLimit) value.resize(kSettingLimit);
  return value;
}

// `found` tells a missing key from one whose value happens to equal the fallback.
std::string config(const char* path, const char* key, std::string fallback, bool* found = nullptr) {
  std::string value;
  bool ok = get_config_value(std::string(path), key, value) == 0;
  if (found) *found = ok;
  return ok ? value : fallback;
}

}  // namespace

// Interval, protocol and status come from one file, the server's address and login from the other.
// `status_present` separates a missing status from one that is not "enable"; `enabled` is false
// for both.
ClientSettings load_settings(bool& status_present) {
  ClientSettings s;
  bool found = false;
  std::string timeout = config(kServerConf, "timeout", "", &found);
  // Without the key the interval keeps the default of ClientSettings. With it the least is 30:
  // "10", "0" and text that is no number all give 30. The timer command in handle_command does not
  // apply this minimum.
  if (found) {
    s.interval = std::atoi(timeout.c_str());
    if (s.interval < 30) s.interval = 30;
  }
  s.protocol = std::atoi(config(kServerConf, "protocol", "1").c_str());
  std::string status = config(kServerConf, "status", "", &status_present);
  s.enabled = status == "enable";
  s.hostname = cut(config(kServerConfModem, "hostname", ""));
  s.port = config(kServerConfModem, "port", "80");
  s.default_page = config(kServerConfModem, "default-page", "");
  s.send_enc = std::atoi(config(kServerConfModem, "send-enc", "0").c_str()) == 1;
  s.authentication = std::atoi(config(kServerConfModem, "authentication", "0").c_str()) == 1;
  s.username = cut(config(kServerConfModem, "username", ""));
  s.password = cut(config(kServerConfModem, "password", ""));
  return s;
}

// Makes a copy of a body fit for the logs. It recognises the two layouts record_body builds and
// puts one '*' for each password byte, so the rest of the text keeps its place.
std::string masked_body(std::string_view body, const ClientSettings& settings) {
  std::string out(body);
  size_t data = out.find(kXmlDataField);
  size_t password = out.find("&password=");
  // The login counts only ahead of the XML data, so "&password=" inside a message is not mistaken
  // for it.
  if (out.starts_with("username=") && password != std::string::npos &&
      (data == std::string::npos || password < data)) {
    size_t from = password + 10;
    // Ends just before the '&' in front of the data field, so a password that itself holds '&' is
    // covered whole. In "username=a&password=xyz&" followed by the data field, `from` is 20,
    // `data` 24 and `to` 23: three bytes are masked.
    size_t to = data != std::string::npos && data > from ? data - 1 : out.find('&', from);
    if (to == std::string::npos || to < from) to = out.size();
    out.replace(from, to - from, to - from, '*');
  } else if (data == std::string::npos && settings.authentication) {
    // The line form: user name, then password, each on its line.
    size_t first = out.find("\r\n");
    // For "bob", CRLF, "abc", CRLF the line ends are at 3 and 8, so the three bytes from 5 on are
    // masked.
    size_t second = first == std::string::npos ? std::string::npos : out.find("\r\n", first + 2);
    if (second != std::string::npos) out.replace(first + 2, second - first - 2, second - first - 2, '*');
  }
  // Runs for every body, also when neither layout was recognised.
  return mask_secret(out, settings.password);
}

// Mode 1 needs five fields; any other mode needs six. Fields beyond those are ignored, and too few
// give none.
std::optional<PushRecord> parse_push_record(std::string_view record, int mode) {
  std::vector<std::string_view> fields = split_separated_fields(record);
  size_t needed = mode == 1 ? 5 : 6;
  if (fields.size() < needed) return std::nullopt;
  // The fields are views into `record`; copying them lets the result outlive it. Only mode 2 takes
  // the sixth field, and otherwise "0" stands in its place.
  PushRecord r{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
               std::string(fields[3]), std::string(fields[4]), mode == 2 ? std::string(fields[5]) : "0"};
  // Mode 1 text ends at its first line break. Without one, find() gives npos and the whole text
  // stays.
  if (mode == 1) r.text = r.text.substr(0, r.text.find("\r\n"));
  return r;
}

// Protocol 1 gives the XML form, any other value the plain line form. The login goes in front,
// where masked_body looks for it, so a change of layout here has to be followed there.
std::string record_body(const std::vector<PushRecord>& records, int mode, const ClientSettings& settings) {
  // 1 is extended ASCII, 2 and above are Unicode, and everything else, text that is no number
  // included, is ASCII.
  auto flag = [](const std::string& encoding, bool xml) -> std::string {
    int value = std::atoi(encoding.c_str());
    if (value == 1) return xml ? "Extended%20ASCII" : "Extended ASCII";
    return value >= 2 ? "Unicode" : "ASCII";
  };
  std::string out;
  if (settings.protocol == 1) {
    if (settings.authentication) out += "username=" + settings.username + "&password=" + settings.password + "&";
    out += std::string(kXmlDataField) + std::string(kXmlDeclaration) + "\r\n<Response>\r\n";
    for (const PushRecord& r : records) {
      std::string message = "<Message>" + xml_safe_text(r.text) + "</Message>\r\n";
      out += "<MessageNotification>\r\n<ModemNumber>" + r.modem + "</ModemNumber>\r\n";
      out += "<SenderNumber>" + r.sender + "</SenderNumber>\r\n";
      // Mode 1 puts the message before the date; the other modes put it last, after the optional
      // encoding flag.
      if (mode == 1) out += message;
      out += "<Date>" + r.date + "</Date>\r\n<Time>" + r.time + "</Time>\r\n";
      if (settings.send_enc) out += "<EncodingFlag>" + flag(r.encoding, true) + "</EncodingFlag>\r\n";
      if (mode != 1) out += message;
      out += "</MessageNotification>\r\n";
    }
    out += "</Response>";
  } else {
    // Without a login a single empty line takes the place of the two login lines.
    out += settings.authentication ? settings.username + "\r\n" + settings.password + "\r\n" : "\r\n";
    for (const PushRecord& r : records) {
      out += r.modem + "\r\n" + r.sender + "\r\n" + r.date + "\r\n" + r.time + "\r\n";
      if (settings.send_enc) out += flag(r.encoding, false) + "\r\n";
      out += r.text + "\r\n";
    }
  }
  return out;
}

void PushClient::request_data() {
  // The last byte of the encoded answer is sent but left out of the debug text.
  std::string bytes = encode_push_answer(PushAnswer::request_data, settings_.interval);
  debug("sendmessagetorxvault",
        "Pushpost sending message to rxvault: " + std::string(bytes.substr(0, bytes.size() - 1)));
  to_rxvault_(bytes);
}

void PushClient::set_timer(int interval) {
  debug("set_timer", "Setting timer. Time interval: " + std::to_string(interval));
  arm_timer_(interval);
}

void PushClient::timer_fired() {
  debug("timer_handler", "Non-Polling Interval Timer Fired.");
  // A request during a post is skipped, not queued. The timer is armed again below all the same,
  // so the next firing makes up for it.
  if (!busy_) request_data();
  if (settings_.interval > 0) set_timer(settings_.interval);
}

// The decoders are tried in turn and the first to accept the datagram consumes it. A new command
// form must therefore not be readable by an earlier decoder.
void PushClient::handle_command(std::string_view datagram) {
  if (std::optional<int> interval = decode_push_timer(datagram)) {
    arm_timer_(0);
    settings_.interval = *interval;
    // Asks at once instead of waiting out the first interval. With an interval of 0 this is the
    // only request, as no timer is armed after it.
    request_data();
    if (settings_.interval > 0) set_timer(settings_.interval);
    return;
  }
  if (std::optional<PushSetting> setting = decode_push_setting(datagram)) {
    // A setting for another modem number is consumed without effect, so it does not end up as an
    // unknown command.
    if (setting->modem == 1) apply_setting(setting->key, setting->value);
    return;
  }
  // The payload depends on the mode: 3 brings the path of a finished body, 1 the record itself, 2
  // the path of a file of records. Other modes do nothing.
  if (std::optional<PostRequest> post = decode_post_request(datagram)) {
    if (post->mode == 3)
      send_nonpolling_to_server(post->payload);
    else if (post->mode == 1)
      post_record(post->payload);
    else if (post->mode == 2)
      post_record_file(post->payload);
    return;
  }
  debug("main", "Unknown command: " + printable_for_log(datagram.substr(0, datagram.find('\0')), 64));
}

// Changes the settings in memory only, for the posts that follow; the configuration files are not
// written. Unknown keys are ignored, and the kEmptyPage marker clears the default page.
void PushClient::apply_setting(const std::string& key, const std::string& value) {
  if (key == "hostname") settings_.hostname = cut(value);
  else if (key == "port") settings_.port = value;
  else if (key == "username") settings_.username = cut(value);
  else if (key == "password") settings_.password = cut(value);
  else if (key == "default_page") settings_.default_page = value == kEmptyPage ? "" : value;
  else if (key == "authentication") settings_.authentication = std::atoi(value.c_str()) == 1;
  else if (key == "send_enc") settings_.send_enc = std::atoi(value.c_str()) == 1;
  else if (key == "protocol") settings_.protocol = std::atoi(value.c_str());
  else if (key == "status") {
    // Any status message sets the timer to 0 first. "enable" does not arm it again here; that
    // takes a timer command.
    arm_timer_(0);
    if (value == "enable") {
      settings_.enabled = true;
    } else if (settings_.enabled) {
      // Only raises a flag; nothing is closed in this call. Without `enabled` set, a further
      // disable has no effect.
      end_requested_ = true;
    }
  }
}

// On failure `reason` says why, for the caller's log; on success it is left as it was.
bool PushClient::post_body(std::string_view body, std::string& reason) {
  if (settings_.protocol == 1) return http_post(body, reason);
  if (settings_.protocol == 0) return tcp_post(body, reason);
  reason = "Unknown protocol " + std::to_string(settings_.protocol);
  return false;
}

// Each call sends rxvault exactly one answer, delivered or failed, even when the path is refused
// or the file cannot be read. A refused path is neither read nor deleted.
void PushClient::send_nonpolling_to_server(const std::string& path) {
  busy_ = true;
  bool success = false;
  // Only a file in the temporary directories or the fixed hand-over file.
  bool allowed = unit_path_inside(path, {"/tmp/", "/var/tmp/", kPushBodyFile});
  std::string reason;
  if (!allowed) {
    fail_line(std::string(kFailed) + "Refused body file " + printable_for_log(path, 120));
  } else if (std::optional<std::string> body = read_handover_file(path, kBodyFileLimit); !body) {
    // The read has already failed; this only picks the wording, telling a file that is there from
    // one that is not.
    bool exists = access(unit_path(path).c_str(), F_OK) == 0;
    fail_line(std::string(kFailed) + (exists ? "Failed to read file." : "Unable to open file."));
  } else {
    debug("send_nonpolling_to_server",
          "Receive Filename: " + path + ", File size: " + std::to_string(body->size()));
    if (settings_.hostname.empty()) {
      fail_line(std::string(kFailed) + "HOSTNAME  Not Configured.");
    } else {
      success = post_body(*body, reason);
    }
  }
  if (success) {
    debug("send_nonpolling_to_server", "Non-Polling Post Was Successfully Sent");
    write_recv_interface_log("Non-Polling Receive API Delivery was successful. \n\n\n", "",
                             RecvLogKind::live_only);
  } else {
    debug("send_nonpolling_to_server", "Non-Polling Post Failed to Send");
    write_recv_interface_log("Non-Polling Post Failed to Send. Will try again later. \n\n\n", "",
                             RecvLogKind::live_and_fail);
  }
  // The file goes before the answer: once answered, rxvault may write the
  // next body under the same name.
  if (allowed) unlink(unit_path(path).c_str());
  // The body file has been removed after a failure as well, so nothing here keeps the body for
  // another attempt.
  std::string answer = encode_push_answer(success ? PushAnswer::delivered : PushAnswer::failed);
  debug("sendmessagetorxvault",
        "Pushpost sending message to rxvault: " + std::string(answer.substr(0, answer.size() - 1)));
  to_rxvault_(answer);
  busy_ = false;
}

// Uses one connection for one post and judges the answer by its first line alone. Each failing
// exit goes through `failed`, which sets `reason` and logs the masked body.
bool PushClient::http_post(std::string_view body, std::string& reason) {
  debug("send_nonpolling_to_server", "Non-Polling Recv API sending HTTP Post");
  // Only the encoded copy is sent. The logs work from the raw body, because masked_body searches
  // for the literal field names.
  std::string encoded = form_encode_body(body);
  Url url = parse_url(post_url(settings_.hostname, settings_.port, settings_.default_page));
  auto failed = [&](std::string text) {
    reason = text;
    write_recv_interface_log("HTTP Non-Polling Receive API message that failed:\n", masked_body(body, settings_),
                             RecvLogKind::fail_only);
    return false;
  };
  std::string scheme = url.scheme;
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http") {
    fail_line(std::string(kFailed) + "Only http is served.");
    return failed("scheme " + url.scheme);
  }
  // Owns the connection, so every return below closes it.
  UniqueFd fd;
  switch (connect_to(url.host, url.port, connect_wait, fd)) {
    case ConnectError::none: break;
    case ConnectError::unknown_host:
      fail_line(std::string(kFailed) + "Unknown HOST, Unable to resolve hostname.");
      return failed("Unknown HOST");
    case ConnectError::no_socket:
      fail_line(std::string(kFailed) + "Cannot open a socket.");
      return failed("Cannot open a socket");
    case ConnectError::no_bind:
      fail_line(std::string(kFailed) + "Cannot open bind port " + url.port);
      return failed("Cannot bind");
    case ConnectError::no_connect:
      fail_line(std::string(kFailed) + "Unable to Connect to Server.");
      return failed("Unable to Connect to Server");
  }
  if (!send_all(fd.get(), http_request(url, encoded), connect_wait)) {
    fail_line(std::string(kFailed) + "Unable to send to Server.");
    return failed("Unable to send to Server");
  }
  HeaderReader header;
  int timeouts = 0;
  std::string chunk;
  while (!header.done()) {
    ReadResult result = read_some(fd.get(), chunk, 4096, http_read_wait);
    if (result == ReadResult::data) {
      header.feed(chunk);
      continue;
    }
    if (result == ReadResult::timed_out) {
      fail_line(std::string(kFailed) + "No response from server , Timed out.");
      // The count is not reset when data arrives: it covers the whole answer. Three time-outs are
      // logged and waited through, and the fourth gives up.
      if (++timeouts < kHttpReadTimeouts) continue;
    } else if (result == ReadResult::error) {
      fail_line(std::string(kFailed) + "Error reading response from server.");
    }
    // A closed connection, a read error and the last time-out all come here. A first line that
    // arrived before then is still judged below.
    header.end();
    break;
  }
  std::string first = header.has_first_line() ? header.first_line() : std::string();
  if (first.empty()) {
    write_recv_interface_log("HTTP NON-POLLING RECEIVE API DELIVERY FAILED: Failed to connect to server.", "",
                             RecvLogKind::fail_only);
    return failed("no answer");
  }
  write_recv_interface_log("Non-Polling delivery response from server: ",
                           printable_for_log(first, kFirstLineLogLimit), RecvLogKind::live_only);
  HttpJudgement judgement = judge_status_line(first);
  if (judgement.verdict == HttpVerdict::success) {
    std::printf("Connection is okay.\n");
    std::fflush(stdout);
    return true;
  }
  // An answer that is not HTTP has no status to explain it, so its first line is logged; other
  // refusals log the reason from the judgement.
  if (judgement.verdict == HttpVerdict::not_http) {
    std::string text = "Got a non-HTTP response. The first line was:" + printable_for_log(first, kFirstLineLogLimit);
    log_text(LOG_INFO, "faillog: " + text);
    fail_line(text);
    return failed(text);
  }
  std::string shown = printable_for_log(judgement.reason, kFirstLineLogLimit);
  log_text(LOG_INFO, "faillog: FAILED DUE TO:" + shown + "\r\n");
  write_recv_interface_log("HTTP NON-POLLING RECEIVE API DELIVERY FAILED: ", shown, RecvLogKind::fail_only);
  return failed("FAILED DUE TO:" + shown);
}

// `no_answer` serves the exits where the server gave nothing to judge. An answer that is a refusal
// is logged separately at the end, with the server's own text.
bool PushClient::tcp_post(std::string_view body, std::string& reason) {
  debug("send_nonpolling_to_server", "Non-Polling Recv API sending TCP Post");
  auto no_answer = [&](std::string text) {
    reason = text;
    write_recv_interface_log("TCP Non-Polling Receive API message that failed: \n", masked_body(body, settings_),
                             RecvLogKind::fail_only);
    fail_line("TCP NON-POLLING RECEIVE API DELIVERY FAILED: Failed to connect to TCP Server.");
    return false;
  };
  UniqueFd fd;
  switch (connect_to(settings_.hostname, settings_.port, connect_wait, fd)) {
    case ConnectError::none: break;
    case ConnectError::unknown_host:
      fail_line(std::string(kFailed) + "Unknown HOST, Unable to resolve hostname.");
      return no_answer("Unknown HOST");
    case ConnectError::no_socket:
      fail_line(std::string(kFailed) + "Cannot open socket.");
      return no_answer("Cannot open socket");
    case ConnectError::no_bind:
      fail_line(std::string(kFailed) + "Cannot bind port " + settings_.port + " ");
      return no_answer("Cannot bind");
    case ConnectError::no_connect:
      fail_line(std::string(kFailed) + "Unable to Connect to Server.");
      return no_answer("Unable to Connect to Server");
  }
  if (!send_all(fd.get(), tcp_frame(settings_.authentication, body), connect_wait)) {
    fail_line(std::string(kFailed) + "Unable to Send to Server.");
    return no_answer("Unable to Send to Server");
  }
  std::string answer;
  // A single read makes up the whole answer, up to kTcpAnswerLimit bytes.
  ReadResult result = read_some(fd.get(), answer, kTcpAnswerLimit, tcp_answer_wait);
  if (result == ReadResult::timed_out) {
    fail_line(std::string(kFailed) + "No response from server, Timed out.");
    return no_answer("Timed out");
  }
  if (result != ReadResult::data) return no_answer("no answer");
  // Only the text before the first NUL counts; without a NUL the answer stays whole.
  answer = answer.substr(0, answer.find('\0'));
  std::string shown = printable_for_log(answer, kTcpAnswerLimit);
  log_text(LOG_INFO, "livelog: TCP Server to Telvora Zept\n " + shown);
  if (tcp_answer_accepted(answer)) {
    debug("send_nonpolling_to_server", "Non-Polling delivery TCP send was successful");
    return true;
  }
  reason = "TCP Server Responded with: " + shown;
  write_recv_interface_log("TCP Non-Polling Receive API message that failed: \n", masked_body(body, settings_),
                           RecvLogKind::fail_only);
  fail_line("TCP NON-POLLING RECEIVE API DELIVERY FAILED:  TCP Server Responded with: " + shown);
  return false;
}

// The interval decides: above 0 the record is stored for a later post, otherwise it is posted now.
void PushClient::post_record(const std::string& record) {
  std::optional<PushRecord> r = parse_push_record(record, 1);
  if (!r) {
    debug("post_record", "Ignored a record without five fields.");
    return;
  }
  if (settings_.interval > 0) {
    // Kept for the next post: a 32-bit length (the record and its NUL), then both.
    std::string entry;
    // A nine-byte record gets length 10 and takes 14 bytes in the file. post_record_file walks the
    // same layout.
    append_be32(entry, static_cast<int32_t>(record.size() + 1));
    entry += record;
    entry.push_back('\0');
    FILE* file = std::fopen(unit_path(kPushBodyFile).c_str(), "ae");
    // Opened for appending, so records already waiting stay in front of this one.
    if (!file || std::fwrite(entry.data(), 1, entry.size(), file) != entry.size())
      debug("post_record", "Cannot keep the record for the next post.");
    if (file) std::fclose(file);
    return;
  }
  busy_ = true;
  std::string reason;
  // The record is not stored on this path, so the log entry carries its fields along with the
  // reason.
  if (!post_body(record_body({*r}, 1, settings_), reason))
    log_text(LOG_INFO, "faillog: FROM:" + printable_for_log(r->sender) + "\nDATE:" + printable_for_log(r->date) +
                           "\nTIME:" + printable_for_log(r->time) + "\nSMS:" + printable_for_log(r->text, 400) +
                           "\n" + reason);
  busy_ = false;
}

// Posts the records of a file in pairs, then deletes the file whether or not the posts succeeded.
// Each pair is judged by itself, so one failure does not stop the rest.
void PushClient::post_record_file(const std::string& path) {
  if (!unit_path_inside(path, {"/tmp/", "/var/tmp/", kPushBodyFile})) {
    fail_line(std::string(kFailed) + "Refused record file " + printable_for_log(path, 120));
    return;
  }
  std::optional<std::string> bytes = read_whole_records_file(path);
  busy_ = true;
  std::vector<PushRecord> batch;
  // The log text of the records now in `batch`; the two are filled and cleared together.
  std::string texts;
  auto flush = [&] {
    // Lets the last call after the loop run safely when the number of records was even.
    if (batch.empty()) return;
    std::string reason;
    if (!post_body(record_body(batch, 2, settings_), reason))
      log_text(LOG_INFO, "faillog: " + texts + "\n" + reason);
    // Cleared after a failure too, so a failed pair is logged but not sent again with the next
    // one.
    batch.clear();
    texts.clear();
  };
  if (bytes) {
    size_t offset = 0;
    int32_t length = 0;
    // Stops at a zero or negative length and at a record that runs past the end; records before it
    // are still posted. The sign is tested first because a negative length would turn into a huge
    // size_t.
    while (read_be32(*bytes, offset, length) && length > 0 &&
           offset + 4 + static_cast<size_t>(length) <= bytes->size()) {
      std::string record = bytes->substr(offset + 4, static_cast<size_t>(length));
      // The stored length includes the closing NUL, which is cut here before the fields are split.
      record = record.substr(0, record.find('\0'));
      // Moved on before parsing, so a record that cannot be parsed is passed over instead of being
      // read again.
      offset += 4 + static_cast<size_t>(length);
      std::optional<PushRecord> r = parse_push_record(record, 2);
      if (!r) continue;
      texts += "FROM:" + printable_for_log(r->sender) + "\r\nDATE:" + printable_for_log(r->date) +
               "\r\nTIME:" + printable_for_log(r->time) + "\r\nSMS:" + printable_for_log(r->text, 400) + "\r\n";
      batch.push_back(std::move(*r));
      // Five records go out as posts of two, two and one, the last by the flush after the loop.
      if (batch.size() == 2) flush();
    }
    flush();
    unlink(unit_path(path).c_str());
  } else {
    fail_line(std::string(kFailed) + "Unable to open file.");
  }
  busy_ = false;
  // With no timer to ask for more, the next data is requested here, also after an unreadable file.
  // With an interval set, that is left to timer_fired.
  if (settings_.interval == 0) request_data();
}

}  // namespace zept::pushpost
