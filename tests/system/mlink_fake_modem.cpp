/*
 * Plays the modem's side of a serial line on a pseudo-terminal, with one background thread
 * answering while a test steers it from outside. The thread gathers incoming bytes in pending_,
 * cuts them into command lines or a message body, and passes these to handle_line or handle_body,
 * which record them and write the reply. Scripted and fixed answers, stored messages and records
 * are shared between the two threads under mutex_. The thread holds that lock while it handles
 * input, so the private helpers expect it to be held already and must not take it again.
 */
#include "mlink_fake_modem.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace mlinktest {

FakeModem::FakeModem(const std::string& link_path) : link_(link_path) {
  char name[256];
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  // Raw mode turns off echo and line-end translation; with echo on, the modem would read its own
  // answers back as commands.
  termios raw {};
  tcgetattr(slave_, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave_, TCSANOW, &raw);
  ::unlink(link_.c_str());
  if (::symlink(name, link_.c_str()) != 0) throw std::runtime_error("symlink");
  // Started last, since serve() uses master_ at once.
  thread_ = std::thread([this] { serve(); });
}

// serve() checks stop_ at least after each 20 ms poll; the join must come before the closes
// because the thread still uses master_.
FakeModem::~FakeModem() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(master_);
  ::close(slave_);
  ::unlink(link_.c_str());
}

// A write may take only part of the text, so the loop goes on from where it stopped; on an error
// the rest is dropped.
void FakeModem::write_raw(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = ::write(master_, text.data() + done, text.size() - done);
    if (wrote <= 0) return;
    done += static_cast<size_t>(wrote);
  }
}

void FakeModem::inject(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  write_raw(text);
}

// Silence and noise apply here only, so injected text still goes out while the modem is silent,
// and without the noise.
void FakeModem::answer(const std::string& text) {
  if (silent_) return;
  write_raw(text + noise_);
}

void FakeModem::script_body_answers(const std::vector<std::string>& answers) {
  std::lock_guard<std::mutex> lock(mutex_);
  body_answers_.assign(answers.begin(), answers.end());
}
void FakeModem::script_prompt_answers(const std::vector<std::string>& answers) {
  std::lock_guard<std::mutex> lock(mutex_);
  prompt_answers_.assign(answers.begin(), answers.end());
}
void FakeModem::set_noise(const std::string& noise) {
  std::lock_guard<std::mutex> lock(mutex_);
  noise_ = noise;
}
void FakeModem::set_silent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = silent;
}
void FakeModem::set_sim_present(bool present) {
  std::lock_guard<std::mutex> lock(mutex_);
  sim_present_ = present;
}
void FakeModem::set_csq(const std::string& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  csq_ = answer;
}
// The command must equal the whole received line. It is looked up before the built-in answers, so
// a fixed AT+CMGS answer opens no text entry.
void FakeModem::answer_with(const std::string& command, const std::string& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  fixed_answers_[command] = answer;
}
void FakeModem::store(const std::string& memory, int index, const StoredMessage& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  storage_[memory][index] = message;
}
bool FakeModem::stored(const std::string& memory, int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  return storage_[memory].count(index) != 0;
}
std::vector<std::string> FakeModem::commands() {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}
std::vector<Submitted> FakeModem::submitted() {
  std::lock_guard<std::mutex> lock(mutex_);
  return submitted_;
}
size_t FakeModem::count(const std::string& command) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(std::count(commands_.begin(), commands_.end(), command));
}
void FakeModem::clear_records() {
  std::lock_guard<std::mutex> lock(mutex_);
  commands_.clear();
  submitted_.clear();
}

void FakeModem::serve() {
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    if (!(p.revents & POLLIN)) {
      // nobody has the line open yet
      ::usleep(10000);
      continue;
    }
    char buffer[4096];
    ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) {
      ::usleep(10000);
      continue;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A command or body may arrive in pieces; the unfinished rest stays in pending_ for the next
    // read.
    pending_.append(buffer, static_cast<size_t>(got));
    for (;;) {
      // In text entry a carriage return is part of the message, so the input is cut only at Ctrl-Z
      // or ESC.
      if (in_body_) {
        // Ctrl-Z sends the body, ESC gives it up.
        size_t end = pending_.find_first_of("\x1A\x1B");
        if (end == std::string::npos) break;
        std::string body = pending_.substr(0, end);
        bool sent = pending_[end] == '\x1A';
        pending_.erase(0, end + 1);
        in_body_ = false;
        if (sent)
          handle_body(body);
        else
          answer("\r\nOK\r\n");
        continue;
      }
      size_t end = pending_.find('\r');
      if (end == std::string::npos) break;
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      // A line feed that arrives later than its carriage return is not caught here; it then leads
      // the next line and goes with the cut before "AT", as in "\nAT+CSQ".
      if (!pending_.empty() && pending_[0] == '\n') pending_.erase(0, 1);
      // What stands before "AT" is line noise to a modem.
      size_t at = line.find("AT");
      if (at != std::string::npos) line.erase(0, at);
      if (line.empty()) continue;
      handle_line(line);
    }
  }
}

// Only +CMGL entries carry the index: +CMGL: 3,"REC UNREAD",... against +CMGR: "REC UNREAD",...
// The line end after the text is left to the caller.
static std::string listing_entry(int index, const StoredMessage& m, const std::string& tag) {
  return "\r\n" + tag + " " + (tag == "+CMGL:" ? std::to_string(index) + "," : std::string()) + "\"" +
         m.status + "\"," + m.header + "\r\n" + m.text;
}

void FakeModem::handle_line(const std::string& line) {
  commands_.push_back(line);
  const std::string ok = "\r\nOK\r\n";
  std::string sim_report;
  // The SIM report is held back after AT+CFUN and follows the answer to the next other command.
  if (sim_report_due_ && line.rfind("AT+CFUN", 0) != 0) {
    sim_report_due_ = false;
    sim_report = sim_present_ ? "\r\n+WIND: 4\r\n" : "\r\n+WIND: 0\r\n";
  }
  auto fixed = fixed_answers_.find(line);
  if (fixed != fixed_answers_.end()) {
    if (!fixed->second.empty()) answer(fixed->second);
  } else if (line.rfind("AT+CFUN", 0) == 0) {
    sim_report_due_ = true;
    answer(ok);
  } else if (line.rfind("AT+CMGS=", 0) == 0) {
    // A scripted answer leaves in_body_ false, so whatever is written next is read as commands.
    if (!prompt_answers_.empty()) {
      std::string scripted = prompt_answers_.front();
      prompt_answers_.pop_front();
      if (!scripted.empty()) answer(scripted);
      return;
    }
    body_number_ = line.substr(8);
    in_body_ = true;
    answer("\r\n> ");
  } else if (line == "AT+CSQ") {
    answer(csq_);
  } else if (line == "AT+CPMS?") {
    answer("\r\n+CPMS: \"SM\",0,30,\"SM\",0,30,\"SM\",0,30\r\n" + ok);
  } else if (line.rfind("AT+CPMS=", 0) == 0) {
    memory_ = line.find("ME") != std::string::npos ? "ME" : "SM";
    answer("\r\n+CPMS: 0,30,0,30,0,30\r\n" + ok);
  } else if (line.rfind("AT+CMGL=\"", 0) == 0 && line.back() == '"') {
    // Nine characters stand before the status and one quote after it: AT+CMGL="REC UNREAD" has 20,
    // which leaves the 10 of REC UNREAD.
    std::string status = line.substr(9, line.size() - 10);
    std::string listing;
    for (auto& [index, message] : storage_[memory_]) {
      if (status != "ALL" && message.status != status) continue;
      listing += listing_entry(index, message, "+CMGL:");
      // Marked read only after the entry is built, so the listing still shows the status from
      // before.
      message.status = "REC READ";
    }
    answer(listing + (listing.empty() ? "" : "\r\n") + ok);
  } else if (line.rfind("AT+CMGR=", 0) == 0) {
    int index = std::atoi(line.c_str() + 8);
    auto found = storage_[memory_].find(index);
    if (found == storage_[memory_].end()) {
      answer("\r\n+CMS ERROR: 321\r\n");
    } else {
      answer(listing_entry(index, found->second, "+CMGR:") + "\r\n" + ok);
      found->second.status = "REC READ";
    }
  } else if (line.rfind("AT+CMGD=", 0) == 0) {
    storage_[memory_].erase(std::atoi(line.c_str() + 8));
    answer(ok);
  } else {
    answer(ok);
  }
  if (!sim_report.empty() && !silent_) write_raw(sim_report);
}

// The body is recorded before the answer is chosen, so a message answered with an error or not at
// all still counts as submitted. Only normal answers advance the sequence number.
void FakeModem::handle_body(const std::string& body) {
  submitted_.push_back({body_number_, body});
  if (!body_answers_.empty()) {
    std::string scripted = body_answers_.front();
    body_answers_.pop_front();
    if (!scripted.empty()) answer(scripted);
    return;
  }
  answer("\r\n+CMGS: " + std::to_string(++sequence_) + "\r\n\r\nOK\r\n");
}

}  // namespace mlinktest
