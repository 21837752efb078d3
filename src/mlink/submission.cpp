// Sends queued text messages through a modem's AT+CMGS dialogue. send_new_sms opens the job at the
// head of the queue when no file is open, reads one recipient record per call and passes each part
// of the text to sendsms, whose result of 1, 0 or -1 means accepted, failed or modem disabled.
// After -1 the rest of that recipient's text is kept in t.submission.pending for send_pending_sms,
// and the job's offset already points to the next recipient. Character set switches are tracked in
// t.charset. Incoming messages are served between recipients and during retry waits.
#define MLINK_UNIT "mlink"
#include "submission.h"

#include <syslog.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "at_parsers.h"
#include "charset.h"
#include "diagnostics.h"
#include "message_log.h"
#include "modem_line.h"
#include "modem_session.h"
#include "modem_status.h"
#include "pacing.h"
#include "parsing.h"
#include "reception.h"
#include "send_queue.h"
#include "system_log.h"
#include "time_scale.h"
#include "unit_path.h"
#include "whole_number.h"
#include "wire/job_file.h"
#include "wire/job_reference.h"
#include "wire/transceiver_report.h"

namespace zept::mlink {

// ---- pure helpers ---------------------------------------------------------

EncodingRule encoding_rule(int encoding) {
  // The span length leaves room for span_header in front of a part: "(1of2)" takes 6 characters,
  // and 154 + 6 = 160.
  if (encoding == 0) return {160, 154};
  if (encoding == 1) return {140, 134};
  // Lengths here count hexadecimal digits, four to a character. The header's 24 digits and 256
  // digits of text make 280 again.
  return {280, 256};
}

// The mask keeps the value to 16 bits, so it fits in four lower-case digits: 50 gives "0032".
static std::string hex4(int value) {
  char out[8];
  std::snprintf(out, sizeof out, "%04x", static_cast<unsigned>(value) & 0xFFFF);
  return out;
}

// Encodings 0 and 1 get plain text, the others the same characters as four hex digits each. Adding
// 48 turns a single digit into its character code: part 2 of 3 gives "00280032006F006600330029",
// which reads "(2of3)".
std::string span_header(int encoding, int part, int total) {
  if (encoding == 0 || encoding == 1)
    return "(" + std::to_string(part) + "of" + std::to_string(total) + ")";
  return "0028" + hex4(part + 48) + "006F0066" + hex4(total + 48) + "0029";
}

// A '+' counts as leading while nothing has been kept yet, so "(+1) 555-01" becomes "+155501" and
// "1+2" becomes "12".
std::string edit_number(std::string_view number) {
  std::string edited;
  for (char c : number) {
    if (std::isdigit(static_cast<unsigned char>(c)))
      edited.push_back(c);
    else if (c == '+' && edited.empty())
      edited.push_back(c);
  }
  return edited;
}

// The '+' is not counted, so sendsms compares its dial limit with digits alone and turns away a
// lone "+" as having none.
int count_digits(std::string_view number) {
  int digits = 0;
  for (char c : number)
    if (std::isdigit(static_cast<unsigned char>(c))) ++digits;
  return digits;
}

std::string mung_text(std::string text, const std::string* mung_value) {
  if (mung_value) {
    // Base 0 accepts decimal, octal and 0x notation, and only the low byte counts: "0x20" puts a
    // space in place of each '+'.
    long value = std::strtol(mung_value->c_str(), nullptr, 0);
    char byte = static_cast<char>(value & 0xFF);
    if (byte != '+') {
      // A zero byte, which strtol also yields for a value without a number, cuts the text before
      // its first '+'. Without a '+', find gives npos and the text stays whole.
      if (byte == '\0') {
        text = text.substr(0, text.find('+'));
      } else {
        for (char& c : text)
          if (c == '+') c = byte;
      }
    }
  }
  for (char& c : text)
    if (c == '\r') c = '\n';
  return text;
}

int16_t job_priority(std::string_view path, bool is_api) {
  if (is_api) return static_cast<int16_t>(parse_job_name(path).priority);
  // A plain job's name is an interface job's name without the message id.
  size_t dash = path.find('-');
  if (dash == std::string_view::npos) return 2;
  // Adding "-0" before the first dash supplies the missing field, so one parser serves both kinds
  // of name: "a-1-2" becomes "a-0-1-2".
  std::string with_id = std::string(path.substr(0, dash)) + "-0" + std::string(path.substr(dash));
  return static_cast<int16_t>(parse_job_name(with_id).priority);
}

// ---- the modem's character set -------------------------------------------

int set_sms_encoding(int encoding) {
  ModemSession& t = session();
  // The row is the encoding kind. The two commands of a row belong together, so both go out on
  // each switch.
  static constexpr const char* kCommands[3][2] = {
      {"AT+CSMP=1,167,0,0", "AT+CSCS=\"PCCP437\""},
      {"AT+CSMP=1,167,0,4", "AT+CSCS=\"GSM\""},
      {"AT+CSMP=1,167,0,8", "AT+CSCS=\"HEX\""},
  };
  // A negative encoding is refused before a command goes out, so the modem and t.charset.current
  // stay as they were.
  if (encoding < 0) return -1;
  // Every value of 2 and above is UCS-2 hexadecimal text (the further entry
  // forms of the web pages are converted to it before they reach a job).
  int kind = encoding > 2 ? 2 : encoding;
  issue_command_to_modem(kCommands[kind][0]);
  issue_command_to_modem(kCommands[kind][1]);
  // switched_for is left to the callers, which know whether a job or a pending message needed the
  // switch.
  t.charset.current = kind;
  return 0;
}

// ---- waits that keep serving incoming messages ----------------------------

void wait_before_retry(double maxtime, double mintime) {
  ModemSession& t = session();
  DIAG("Wait before retry. maxtime: %d, mintime: %d", static_cast<int>(maxtime),
       static_cast<int>(mintime));
  double start = monotonic_seconds();
  // The wait lasts maxtime while the line stays quiet. Once data has been handled the limit drops
  // to mintime: with 30 and 15, data after 5 seconds ends the wait at about 15, and data after 20
  // ends it at once.
  double limit = maxtime;
  for (;;) {
    double left = limit - unit_seconds_since(start);
    if (left <= 0 || wait_for_line(t.ttyfd, left) == 0) break;
    DIAG("FD_ISSET(ttyfd:%d)", t.ttyfd);
    receive_new_sms();
    if (unit_seconds_since(start) > mintime) break;
    limit = mintime;
  }
  DIAG("Actual Time Waited: %d)", static_cast<int>(unit_seconds_since(start)));
}

// Serves at most one arrival and then returns, without using up the rest of the timeout.
void wait_for_any_CMT(double timeout) {
  ModemSession& t = session();
  DIAG("select timeout:%d", static_cast<int>(timeout));
  if (wait_for_line(t.ttyfd, timeout) == 1) {
    DIAG("FD_ISSET(ttyfd:%d)", t.ttyfd);
    receive_new_sms();
  }
}

// ---- one text to one number ------------------------------------------------

namespace {

// The flag is cleared on each way out of sendsms, early returns included. The destructor sets
// false, not the earlier value, so two guards must not overlap.
struct BusyGuard {
  BusyGuard() { session().at.busy = true; }
  ~BusyGuard() { session().at.busy = false; }
};

// Waits for data for at most 60 seconds, then one second more (or until the
// answer is complete, with answer pacing), and reads.
// 1 read, 0 nothing came, -1 read error.
int read_answer(int fd, AnswerComplete complete, std::string& out) {
  // Each turn starts a fresh 60-second wait, so an interrupted or empty read is not taken for
  // silence.
  for (;;) {
    if (wait_for_line(fd, 60) == 0) return 0;
    std::string piece;
    long got = read_paced_answer(fd, 1, complete, piece);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    if (got == 0) continue;
    out = std::move(piece);
    return 1;
  }
}

void fail_line(const std::string& number, const std::string& text) {
  log_message_line("faillog", "FAILED TO", number, text);
}

}  // namespace

// The number is edited in place, so the caller sees the cleaned form too. A try covers the whole
// dialogue of command, prompt, text and answer. Silence, a missing prompt and an error or unknown
// answer count towards three tries, while congestion has its own count of ten.
int sendsms(std::string& number, std::string text) {
  ModemSession& t = session();
  DIAG("number:[%s]", number.c_str());
  int retry_count = 0;
  int congestion_count = 0;
  number = edit_number(number);
  int digits = count_digits(number);
  // With a limit of 11, a number of 12 digits is logged as failed before a command reaches the
  // modem, and one of 11 passes.
  if (t.submission.dial_limit != 0 && digits > t.submission.dial_limit) {
    fail_line(number, "International messaging is disabled, message cannot be sent.");
    return 0;
  }
  if (digits == 0) return 0;
  std::string mung_value;
  bool has_mung = get_config_value("/var/config/mung.conf", "mung_outgoing_sms_plus", mung_value) == 0;
  text = mung_text(std::move(text), has_mung ? &mung_value : nullptr);
  std::string command = "AT+CMGS=" + number;
  BusyGuard busy;

  while (retry_count < 3) {
    // Tested again at each try, so a modem disabled in the meantime gives -1 and the caller can
    // keep the message.
    if (!t.status.modem_enabled) return -1;
    DIAG("Send Command to Modem: %s", command.c_str());
    if (write_command(t.ttyfd, command) != 0) return 0;
    live_send(command);
    pause_for_answer(t.ttyfd, 1);

    std::string prompt;
    int got = read_answer(t.ttyfd, holds_prompt_or_final_result, prompt);
    if (got < 0) return 0;
    // Silence leads to a reset before the next try, whereas a wrong answer leads to one only when
    // the tries are used up.
    if (got == 0) {
      DIAG("calling resetmodem(ttyfd:%d) because select returned 0", t.ttyfd);
      resetmodem(t.ttyfd, "AT+CFUN=0");
      ++retry_count;
      wait_for_any_CMT(30);
      continue;
    }
    DIAG("Modem Response: read %zu bytes, atcommandresponse:[%s], errno:%d", prompt.size(),
         prompt.c_str(), 0);
    live_recv(prompt);
    // The prompt is a local string, so the events that came with it are handled here before the
    // return drops it.
    if (!t.status.modem_enabled) {
      check_response_for_events(prompt);
      return -1;
    }
    // Without the '>' the modem is not waiting for a message body, so the text must not be written
    // yet.
    if (prompt.find('>') == std::string::npos) {
      if (++retry_count == 3) {
        fail_line(number, text);
        t.counters.period_failed++;
        DIAG("calling resetmodem(ttyfd:%d) because retryCount is 3. Was waiting for [%s]", t.ttyfd, ">");
        resetmodem(t.ttyfd, "AT+CFUN=0");
        return 0;
      }
      wait_for_any_CMT(30);
      continue;
    }

    // Only encoding 0 needs the conversion. The converted copy goes to the modem, while the
    // message logs keep the original text.
    std::string body = t.charset.current == 0 ? iso_to_pcc(text) : text;
    if (t.charset.current == 0)
      DIAG("Sent to modem(op): %s", body.c_str());
    else
      DIAG("Sent to modem: %s", body.c_str());
    // The byte 0x1A (Ctrl-Z) ends the body and tells the modem to submit the message.
    if (!write_all(t.ttyfd, body) || !write_all(t.ttyfd, "\x1A")) return 0;
    live_send(text);
    DEBUG_LINE("Sent atcommand:[%s] sms_text:[%s]", command.c_str(), text.c_str());

    pause_for_answer(t.ttyfd, 1);
    std::string answer;
    int code = 0;
    bool silent = false;
    // The final result may arrive in pieces, so up to three reads are joined and the whole is
    // classified again each time. Code 0 means no verdict yet. The size test stops the collecting
    // once 2046 bytes or more are held.
    for (int wait = 0; wait < 3; ++wait) {
      std::string piece;
      int read = read_answer(t.ttyfd, holds_final_result, piece);
      if (read < 0) return 0;
      if (read == 0) {
        silent = true;
        break;
      }
      answer += piece;
      update_sim_status(answer);
      code = classify_cmgs_response(answer);
      if (code != 0 || answer.size() + 2 > 2047) break;
    }
    if (silent) {
      check_response_for_events(prompt);
      DIAG("calling resetmodem(ttyfd:%d) because select returned 0", t.ttyfd);
      resetmodem(t.ttyfd, "AT+CFUN=0");
      ++retry_count;
      wait_for_any_CMT(30);
      continue;
    }
    DEBUG_LINE("Received atcommandresponse:[%s]", answer.c_str());
    live_recv(answer);
    // Events are handled after the verdict and in order of arrival: those read with the prompt
    // first, then those read with the answer.
    check_response_for_events(prompt);
    check_response_for_events(answer);
    DEBUG_LINE("checkresp_code:%d", code);

    if (code == 1) {
      t.counters.period_sent++;
      log_message_line("sentlog", "SENT TO", number, text);
      t.counters.sms_count++;
      DIAG("Received a successful response for +CMGS");
      return 1;
    }
    // Congestion does not use up retry_count. The first nine such answers each lead to a wait of
    // 15 to 30 seconds, and the tenth gives the message up.
    if (code == 4) {
      if (++congestion_count == 10) {
        fail_line(number, text);
        t.counters.period_failed++;
        DIAG("Calling resetmodem(ttyfd:%d) because received %d congestion responses. Message failed.",
             t.ttyfd, 10);
        resetmodem(t.ttyfd, "AT+CFUN=0");
        return 0;
      }
      if (!t.status.modem_enabled) return -1;
      wait_before_retry(30, 15);
      continue;
    }
    // The count is shared with the silence and missing-prompt cases above, so one silence and two
    // errors also make three.
    if (++retry_count == 3) {
      fail_line(number, text);
      t.counters.period_failed++;
      if (code == 2)
        DIAG("calling resetmodem(ttyfd:%d) because retryCount is 3. We received an Error response", t.ttyfd);
      else
        DIAG("calling resetmodem(ttyfd:%d) because retryCount is 3. We received a Unknown response", t.ttyfd);
      resetmodem(t.ttyfd, "AT+CFUN=0");
      return 0;
    }
    if (!t.status.modem_enabled) return -1;
    wait_before_retry(30, 10);
  }
  DIAG("calling resetmodem(ttyfd:%d) because retryCount is 3", t.ttyfd);
  resetmodem(t.ttyfd, "AT+CFUN=0");
  return 0;
}

// ---- the job at the head of the queue ------------------------------------

namespace {

// Does nothing for a plain job. The report is built from api_id and api_status, so it must go out
// before reset_api_state.
void report_api_outcome(OpenJob& job) {
  if (!job.is_api) return;
  sendmessagetomsgcore(interface_outcome_report(job.api_id, job.api_status));
}

void reset_api_state(OpenJob& job) {
  job.is_api = false;
  job.api_id = 0;
  job.api_status = -1;
}

// Leaves path, api_id and api_status in place, because end_head_job still needs them for the
// unlink and the report.
void close_job(ModemSession& t) {
  t.submission.job.file.reset();
  t.submission.job.text.clear();
  // Only a switch made for a job (1) is undone here; other states stay as they are.
  if (t.charset.switched_for == 1) {
    set_sms_encoding(t.charset.setting);
    t.charset.switched_for = 0;
  }
}

// Drops the head job whose file cannot be used. `remove_file` only for a
// name inside the temporary directories.
void drop_head_job(ModemSession& t, bool remove_file) {
  if (remove_file) ::unlink(unit_path(t.submission.job.path).c_str());
  t.submission.sent_count = 0;
  t.queue.nodes.pop_front();
  rewrite_jobs_file();
  request_next_job();
  if (t.submission.job.is_api) {
    // send_new_sms uses 4 for a job in which nothing was sent, so an unusable file is reported the
    // same way.
    t.submission.job.api_status = 4;
    report_api_outcome(t.submission.job);
  }
  reset_api_state(t.submission.job);
  t.submission.job.file.reset();
  t.submission.job.text.clear();
}

// Puts the read position back, so the caller can go on to read the header. A failed seek gives -1,
// which leaves negative room for the text in open_head_job's check, and the job is dropped as
// broken.
long file_length(std::FILE* file) {
  long here = std::ftell(file);
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  long length = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  return length;
}

// Opens the head job: false when the call ends here.
bool open_head_job(ModemSession& t) {
  SendQueueNode& node = t.queue.nodes.front();
  // A status poll names no job file. It is answered by refreshing the signal strength and then
  // removed, and the next node waits for the next call.
  if (is_status_poll(node)) {
    update_signal_strength(t.ttyfd);
    t.queue.nodes.pop_front();
    return false;
  }
  // A broadcast reference without its modem word names no file: the empty
  // path is refused below like any name outside the temporary directories.
  std::optional<JobReference> reference = decode_job_reference(node.filename);
  std::string path = reference ? reference->path : std::string();
  bool is_api = reference && reference->interface_job;
  // Returns before the node is changed, so the job stays at the head and can be decoded afresh
  // once the modem is enabled.
  if (!t.status.modem_enabled) return false;
  t.submission.saved_reference = node.reference;
  node.filename = path;
  t.submission.job = OpenJob{};
  t.submission.job.path = path;
  t.submission.job.is_api = is_api;
  if (is_api) t.submission.job.api_id = parse_job_name(path).message_id;

  DIAG("Open filename:[%s]", path.c_str());
  if (!is_request_file_path(path)) {
    // Only files in the temporary directories are ever read or deleted on
    // someone's word.
    DIAG("refusing job file outside the temporary directories:[%s]", path.c_str());
    drop_head_job(t, false);
    return false;
  }
  std::FILE* file = std::fopen(unit_path(path).c_str(), "rbe");
  if (!file) {
    DIAG("fp == NULL - %d", static_cast<int>(path.size()));
    drop_head_job(t, true);
    return false;
  }
  t.submission.job.file.reset(file);
  unsigned char raw[kJobFileHeaderSize];
  JobFileHeader header;
  long length = file_length(file);
  bool header_read = std::fread(raw, 1, sizeof raw, file) == sizeof raw &&
                     decode_job_header(std::string_view(reinterpret_cast<char*>(raw), sizeof raw), header);
  // The length is compared with the bytes behind the header before it sizes the buffer, since a
  // negative or oversized value would otherwise reach the allocation.
  if (!header_read || header.text_length < 0 ||
      header.text_length > length - static_cast<long>(kJobFileHeaderSize)) {
    DIAG("broken job file, dropped:[%s]", path.c_str());
    drop_head_job(t, true);
    return false;
  }
  DIAG("no_of_recp:[%d], enctype_current:[%d], sms_len:[%d]", header.recipient_count,
       header.encoding, header.text_length);
  t.charset.current = header.encoding;
  t.submission.job.text.assign(static_cast<size_t>(header.text_length), '\0');
  if (std::fread(t.submission.job.text.data(), 1, t.submission.job.text.size(), file) != t.submission.job.text.size()) {
    DIAG("broken job file, dropped:[%s]", path.c_str());
    drop_head_job(t, true);
    return false;
  }
  EncodingRule rule = encoding_rule(header.encoding);
  int text_length = static_cast<int>(t.submission.job.text.size());
  t.submission.job.is_spanned = text_length > rule.single_limit;
  if (t.submission.job.is_spanned) {
    t.submission.job.span_len = rule.span_length;
    // Rounds up: 320 characters in encoding 0 give 320 / 154 = 2 with 12 left over, so three
    // parts.
    t.submission.job.total_span = text_length / rule.span_length + (text_length % rule.span_length ? 1 : 0);
  }
  DIAG("Read From File sms_text_global:[%s]", t.submission.job.text.c_str());
  DIAG("is_spanned:[%d], total_span:[%d], span_len:[%d]", t.submission.job.is_spanned, t.submission.job.total_span,
       t.submission.job.span_len);
  t.submission.job.priority = job_priority(path, is_api);
  t.submission.sent_count = 0;
  long first_record = static_cast<long>(kJobFileHeaderSize) + text_length;
  if (node.resume_offset != 0) {
    // An offset at the very end of the file passes when it falls on a boundary. The next read then
    // finds no record and send_new_sms ends the job.
    long offset = node.resume_offset;
    // A position that is not a record boundary of this file is not ours.
    if (offset >= first_record && offset <= length &&
        (offset - first_record) % static_cast<long>(kJobRecipientSize) == 0) {
      std::fseek(file, offset, SEEK_SET);
      write_resume_position(offset);
    } else {
      DIAG("resume position %ld does not fit the job file, starting with its first recipient", offset);
      node.resume_offset = 0;
    }
  }
  if (node.sent_count != 0) t.submission.sent_count = node.sent_count;
  t.submission.job.recipients_since_open = 0;
  return true;
}

void end_head_job(ModemSession& t) {
  close_job(t);
  // The job file goes first: a restart after a crash anywhere below finds
  // the reference without its file and drops it (a crash between the
  // position and the line would otherwise send the whole job again), and
  // msgcore, asked for the next job, finds the file gone and never hands
  // this job over again.
  ::unlink(unit_path(t.submission.job.path).c_str());
  // The position goes back to 0 before the line goes, so that a crash in
  // between never applies this job's position to the next one.
  write_resume_position(0);
  t.queue.nodes.pop_front();
  rewrite_jobs_file();
  request_next_job();
  report_api_outcome(t.submission.job);
  reset_api_state(t.submission.job);
  t.submission.sent_count = 0;
}

// The node keeps resume_offset and sent_count, so the job can go on with its next recipient. Its
// filename goes back to the reference, because open_head_job decodes that field again.
void park_head_job(ModemSession& t) {
  close_job(t);
  SendQueueNode node = std::move(t.queue.nodes.front());
  t.queue.nodes.pop_front();
  node.filename = t.submission.saved_reference;
  reset_api_state(t.submission.job);
  t.queue.parked = std::move(node);
  DIAG("parking job:[%s]", t.queue.parked->reference.c_str());
  write_resume_position(0);
  rewrite_jobs_file();
  request_next_job();
}

}  // namespace

void send_new_sms() {
  ModemSession& t = session();
  if (t.queue.nodes.empty()) return;
  if (!t.submission.job.file && !open_head_job(t)) return;
  if (!t.status.modem_enabled) return;

  char record[kJobRecipientSize];
  // The file's read position marks the next recipient between calls. A short read, at the end of
  // the file or in a cut record, ends the job.
  if (std::fread(record, 1, sizeof record, t.submission.job.file.get()) != sizeof record) {
    end_head_job(t);
    return;
  }
  std::string number = decode_recipient(std::string_view(record, sizeof record));
  const std::string& text = t.submission.job.text;
  // Held in a local because set_sms_encoding may change t.charset.current, while the span headers
  // and the pending copy need the job's own value.
  int encoding = t.charset.current;
  size_t position = 0;
  size_t remaining = text.size();
  int part = 0;
  do {
    ++part;
    // State 1 means the modem was already switched for this job. A switch left by a pending
    // message (2) is taken over as 1, so that close_job switches back.
    if ((t.charset.switched_for == 0 || t.charset.switched_for == 2) && t.charset.current != t.charset.setting) {
      set_sms_encoding(encoding);
      t.charset.switched_for = 1;
    }
    int result;
    if (!t.submission.job.is_spanned) {
      result = sendsms(number, text);
      remaining = 0;
    } else {
      std::string span = span_header(encoding, part, t.submission.job.total_span) +
                         text.substr(position, static_cast<size_t>(t.submission.job.span_len));
      result = sendsms(number, span);
      // The min keeps the unsigned count from wrapping on the last part: with spans of 154, 320
      // goes to 166, 12 and then 0.
      size_t step = std::min(remaining, static_cast<size_t>(t.submission.job.span_len));
      remaining -= step;
      position += step;
    }
    // The file already stands behind this recipient's record, so the job goes on with the next one
    // while pending holds this one from the current part on. A result of 0, by contrast, does not
    // stop the remaining parts.
    if (result == -1) {
      t.submission.pending.present = true;
      t.submission.pending.number = number.substr(0, 50);
      t.submission.pending.text = text;
      t.submission.pending.encoding = encoding;
      t.submission.pending.total_span = t.submission.job.total_span;
      t.submission.pending.part = part;
      t.submission.pending.span_len = t.submission.job.span_len;
      t.queue.nodes.front().resume_offset = static_cast<int32_t>(std::ftell(t.submission.job.file.get()));
      return;
    }
    if (t.submission.job.is_api) {
      // Sums up the results so far: -1 none, 0 all sent, 4 all failed, 1 mixed. A success and then
      // a failure go from -1 to 0 to 1, and 1 stays.
      int16_t& status = t.submission.job.api_status;
      if (result == 0) status = status == -1 ? 4 : status == 0 ? 1 : status;
      if (result == 1) status = status == -1 ? 0 : status == 4 ? 1 : status;
    }
  } while (remaining > 0);

  SendQueueNode& node = t.queue.nodes.front();
  // Counts recipients dealt with, whether or not the message went out.
  node.sent_count = ++t.submission.sent_count;
  long here = std::ftell(t.submission.job.file.get());
  if (here > 0) node.resume_offset = static_cast<int32_t>(here);
  write_resume_position(here);
  receive_new_sms();
  if (t.reception.sweep_due) {
    process_rec_unread();
    t.reception.sweep_due = false;
  }
  CMTI_process_queue();

  // After every ten recipients the job may make way for a more urgent one. Priority 3 never does,
  // and t.queue.parked has room for one job, so nothing is parked while it is taken.
  if (++t.submission.job.recipients_since_open >= 10) {
    t.submission.job.recipients_since_open = 0;
    if (t.submission.job.priority != 3 && high_priority_job_waits() && !t.queue.parked) park_head_job(t);
  }
}

void send_pending_sms() {
  ModemSession& t = session();
  log_printf(LOG_DEBUG, "debug: %s: %d: %s: Send pending sms, tty:[%s]\n", MLINK_UNIT, __LINE__,
             __func__, t.tty_name.c_str());
  PendingSms& pending = t.submission.pending;
  t.charset.current = pending.encoding;
  size_t position = 0;
  // Parts count from 1, so part 3 with a span length of 154 starts at 308.
  if (pending.total_span > 1)
    position = static_cast<size_t>(pending.span_len) * static_cast<size_t>(pending.part - 1);
  while (position < pending.text.size()) {
    if (t.charset.switched_for == 0 && pending.encoding != t.charset.setting) {
      set_sms_encoding(pending.encoding);
      // 1 lets close_job restore the normal set when the open job ends; 2 marks a switch made
      // while no job was open.
      t.charset.switched_for = t.submission.job.file ? 1 : 2;
    }
    int result;
    if (pending.total_span < 2) {
      result = sendsms(pending.number, pending.text);
      position = pending.text.size();
    } else {
      std::string span = span_header(pending.encoding, pending.part, pending.total_span) +
                         pending.text.substr(position, static_cast<size_t>(pending.span_len));
      result = sendsms(pending.number, span);
      // A failed part is passed over like a sent one. After -1 the part number stays, and the next
      // call works out the same position from it.
      if (result != -1) {
        position += static_cast<size_t>(pending.span_len);
        ++pending.part;
      }
    }
    // Disabled again: the rest waits for the next time the modem is usable.
    if (result == -1) return;
  }
  DIAG("memset pending sms");
  t.submission.pending = PendingSms{};
}

void send_loopback_sms() {
  ModemSession& t = session();
  std::string number;
  if (get_config_value(modem_settings_file(), "sim_number", number) != 0 || count_digits(number) == 0) return;
  // sendsms converts the text only when the current encoding is 0, so both that value and the
  // modem's set move to 0 for this message.
  if (t.charset.setting != 0) {
    t.charset.current = 0;
    issue_command_to_modem("AT+CSMP=1,167,0,0");
    t.charset.switched_for = 1;
    issue_command_to_modem("AT+CSCS=\"PCCP437\"");
  }
  sendsms(number, "TIMESETTINGS_LOOP_BACK_MSG");
  // The normal set is put back whether or not the message went out.
  if (t.charset.setting == 1) {
    issue_command_to_modem("AT+CSMP=1,167,0,4");
    issue_command_to_modem("AT+CSCS=\"GSM\"");
    t.charset.switched_for = 0;
  } else if (t.charset.setting == 2) {
    issue_command_to_modem("AT+CSMP=1,167,0,8");
    issue_command_to_modem("AT+CSCS=\"HEX\"");
    t.charset.switched_for = 0;
  }
  if (t.charset.setting != 0) t.charset.current = t.charset.setting;
}

void read_international_dialing() {
  ModemSession& t = session();
  std::ifstream file(unit_path("/var/config/international_dialing"));
  std::string line;
  // The first line holding either keyword decides, and later lines are not read. If the file is
  // missing or has neither, dial_limit keeps its value.
  while (std::getline(file, line)) {
    if (line.find("int-dialing=disable") != std::string::npos) {
      t.submission.dial_limit = 0;
      return;
    }
    constexpr std::string_view kMaxDigits = "max-digits";
    size_t at = line.find(kMaxDigits);
    if (at != std::string::npos) {
      std::string_view value = std::string_view(line).substr(at + kMaxDigits.size());
      // "max-digits=11" sets 11. Without the '=' or a number behind it the limit stays unchanged.
      if (value.starts_with('=')) {
        if (std::optional<int> digits = parse_leading_number(value.substr(1))) t.submission.dial_limit = *digits;
      }
      return;
    }
  }
}

}  // namespace zept::mlink
