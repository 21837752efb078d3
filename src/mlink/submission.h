// Sending: the job at the head of the send queue, one recipient per call, and
// the AT+CMGS dialogue for one text to one number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace zept::mlink {

// A message cut short because the modem became disabled.
struct PendingSms {
  bool present = false;
  std::string number;
  std::string text;  // the whole text
  int encoding = 0;
  int total_span = 0;
  int part = 0;  // the part to continue with
  int span_len = 0;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The job being sent.
struct OpenJob {
  std::unique_ptr<std::FILE, FileCloser> file;
  std::string path;
  std::string text;
  bool is_spanned = false;
  int total_span = 0;
  int span_len = 0;
  int16_t priority = 2;
  bool is_api = false;
  uint32_t api_id = 0;
  int16_t api_status = -1;
  int recipients_since_open = 0;
};

struct Submission {
  OpenJob job;
  std::string saved_reference;  // the head job's reference as it came, kept for parking
  int16_t sent_count = 0;       // recipients of the open job finished
  PendingSms pending;
  int dial_limit = 0;  // most digits a number may have; 0: any
};

void send_new_sms();
int sendsms(std::string& number, std::string text);
void send_pending_sms();
void send_loopback_sms();
void read_international_dialing();
int set_sms_encoding(int encoding);
void wait_before_retry(double maxtime, double mintime);
void wait_for_any_CMT(double timeout);

// Pure helpers.
struct EncodingRule {
  int single_limit;
  int span_length;
};
EncodingRule encoding_rule(int encoding);
std::string span_header(int encoding, int part, int total);
// Keeps a leading '+' and every digit.
std::string edit_number(std::string_view number);
int count_digits(std::string_view number);
// The text with '+' replaced by the mung byte (when given and not '+') and
// CR turned into LF.
std::string mung_text(std::string text, const std::string* mung_value);
// Priority from a job path (2 when it names none).
int16_t job_priority(std::string_view path, bool is_api);

}  // namespace zept::mlink
