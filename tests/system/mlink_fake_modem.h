// A scripted GSM modem on a pseudo-terminal for the transceiver's tests: it
// answers the AT commands mlink uses, keeps stored messages, records every
// command and submitted message, and lets a test script odd answers.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mlinktest {

struct StoredMessage {
  std::string status = "REC UNREAD";
  std::string header;  // the +CMGR header after the status (sender, alpha, stamp, ...)
  std::string text;
};

struct Submitted {
  std::string number;
  std::string body;  // the bytes written after the prompt
};

class FakeModem {
 public:
  // Links `link_path` to the pseudo-terminal's slave side.
  explicit FakeModem(const std::string& link_path);
  ~FakeModem();
  FakeModem(const FakeModem&) = delete;
  FakeModem& operator=(const FakeModem&) = delete;

  // Unsolicited text written now.
  void inject(const std::string& text);

  // Answers to the next message bodies (after Ctrl-Z), in order; then the
  // normal "+CMGS: n" and OK. An empty entry gives no answer at all.
  void script_body_answers(const std::vector<std::string>& answers);
  // Answers to the next AT+CMGS commands instead of the prompt.
  void script_prompt_answers(const std::vector<std::string>& answers);
  // A text appended to every answer (unsolicited noise).
  void set_noise(const std::string& noise);
  // Not answering at all.
  void set_silent(bool silent);
  // Whether a SIM is present: AT+CFUN then reports +WIND: 4 or +WIND: 0.
  void set_sim_present(bool present);
  // The answer to AT+CSQ.
  void set_csq(const std::string& answer);
  // A fixed answer to one command (empty: no answer at all).
  void answer_with(const std::string& command, const std::string& answer);

  void store(const std::string& memory, int index, const StoredMessage& message);
  bool stored(const std::string& memory, int index);

  std::vector<std::string> commands();
  std::vector<Submitted> submitted();
  size_t count(const std::string& command);
  void clear_records();

 private:
  void serve();
  void handle_line(const std::string& line);
  void handle_body(const std::string& body);
  void answer(const std::string& text);
  void write_raw(const std::string& text);

  int master_ = -1;
  int slave_ = -1;
  std::string link_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string pending_;
  bool in_body_ = false;
  std::string body_number_;
  bool sim_report_due_ = false;
  bool sim_present_ = true;
  bool silent_ = false;
  std::string noise_;
  std::string csq_ = "\r\n+CSQ: 17,99\r\n\r\nOK\r\n";
  std::string memory_ = "SM";
  std::map<std::string, std::string> fixed_answers_;
  std::deque<std::string> body_answers_;
  std::deque<std::string> prompt_answers_;
  std::map<std::string, std::map<int, StoredMessage>> storage_;
  std::vector<std::string> commands_;
  std::vector<Submitted> submitted_;
  int sequence_ = 0;
};

}  // namespace mlinktest
