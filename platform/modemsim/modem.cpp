// The line side of the modem: command-line collection, echo, answers with
// their delays, the "> " body prompt, unsolicited results and restarts.
#include "modem.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <sstream>
#include <utility>

namespace modemsim {

// Returns a copy and leaves the original as it was. The inner loop walks pointers into the copy,
// so a new duration field takes part only if it is added to this list.
ModemTiming ModemTiming::scaled(double f) const {
  ModemTiming t = *this;
  for (double* value : {&t.command, &t.storage, &t.per_message, &t.prompt, &t.send, &t.reset_answer, &t.boot,
                        &t.sim_ready, &t.ack_timeout, &t.split_pause})
    *value *= f;
  // Factors multiply, as the durations do: scaling by 0.5 twice leaves 0.25. answer_after uses the
  // result to turn the milliseconds of a scripted fault into host time.
  t.factor = factor * f;
  return t;
}

// ack_timeout, split_pause and factor keep their values. A zero delay still passes through the
// event list, so an answer comes out at the next advance, not inside receive.
ModemTiming ModemTiming::instant() const {
  ModemTiming t = *this;
  for (double* value :
       {&t.command, &t.storage, &t.per_message, &t.prompt, &t.send, &t.reset_answer, &t.boot, &t.sim_ready})
    *value = 0;
  return t;
}

// Line breaks separate the lines and frame the whole: {"a", "b"} becomes "\r\na\r\nb\r\n". Two
// blocks in one reply therefore have an empty line between them.
void Modem::Reply::block(const std::vector<std::string>& lines) {
  info += "\r\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) info += "\r\n";
    info += lines[i];
  }
  info += "\r\n";
}

// The other members read config_, not the parameter, which has been moved from by then. This
// relies on config_ being declared first in the class.
Modem::Modem(ModemConfig config, double now)
    : config_(std::move(config)),
      now_(now),
      wind_mask_(config_.wind_mask),
      sim_(SimState::Inserted),
      service_centre_(config_.identity.service_centre),
      sim_memory_(config_.sim_capacity),
      modem_memory_(config_.modem_capacity) {
  for (auto [reg, value] : std::initializer_list<std::pair<int, int>>{{0, 0}, {3, 13}, {4, 10}, {5, 8}, {7, 50}})
    s_registers_[reg] = value;
  // Has to come last, as it schedules the boot with now_ and config_. The line stays Off until
  // that event runs in advance.
  restart();
}

// ---- time ----

void Modem::schedule(double delay, std::function<void()> run) {
  // A negative delay counts as zero. The running order number settles ties, so events due at the
  // same time run in the order they were scheduled.
  events_.push_back(Event{now_ + std::max(0.0, delay), event_order_++, std::move(run)});
}

// Empty when nothing is scheduled. The list is not sorted, hence the full scan.
std::optional<double> Modem::next_deadline() const {
  std::optional<double> next;
  for (const Event& e : events_)
    if (!next || e.due < *next) next = e.due;
  return next;
}

// Runs what is due up to and including the given time, earliest first; a time in the past does not
// turn the clock back. If an event due at 1.0 schedules another 0.5 later, advance(2.0) runs both,
// at 1.0 and 1.5, and leaves the clock at 2.0.
void Modem::advance(double now) {
  double target = std::max(now_, now);
  while (true) {
    auto due = std::min_element(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (due == events_.end() || due->due > target) break;
    // Each event runs at its own time, so what it schedules keeps its delay.
    now_ = std::max(now_, due->due);
    // Taken out and erased before it runs: the callback may schedule more events or restart the
    // modem, and either can invalidate the iterator.
    std::function<void()> run = std::move(due->run);
    events_.erase(due);
    run();
  }
  now_ = target;
}

std::string Modem::take_output() { return std::exchange(output_, std::string()); }

void Modem::log(std::string_view direction, std::string_view text) {
  if (log_) log_(direction, text);
}

void Modem::emit(std::string_view text) {
  if (text.empty()) return;
  output_ += text;
  log("->", text);
}

// ---- input ----

void Modem::receive(std::string_view bytes, double now) {
  // Moves the clock but runs no events; those wait for the next advance.
  now_ = std::max(now_, now);
  if (bytes.empty()) return;
  // flush_urcs measures from this moment whether the terminal is still typing.
  last_input_ = now_;
  // While the modem starts, its flow control holds the terminal's bytes back;
  // they are taken in once it runs.
  if (state_ == LineState::Off) log("**", "held until the modem runs: " + std::string(bytes));
  input_ += bytes;
  pump();
}

// Feeds waiting bytes to the collector of the current state. The state is tested again before each
// byte, since a byte can change it: with "AT\rAT+CSQ\r" the first three bytes start an answer, and
// the other seven stay in input_ until become_idle pumps again.
void Modem::pump() {
  size_t used = 0;
  while (used < input_.size() && (state_ == LineState::Command || state_ == LineState::Prompt)) {
    char c = input_[used++];
    if (state_ == LineState::Command)
      take_command_byte(c);
    else
      take_body_byte(c);
  }
  input_.erase(0, used);
  // While busy the rest waits, as the terminal's bytes wait in a real modem's buffer.
  if (input_.size() > 65536) {
    log("**", "input buffer overflow, dropped what was waiting");
    input_.clear();
  }
}

void Modem::take_command_byte(char c) {
  // Echo comes before the byte is judged, so line feeds, backspaces and characters beyond the
  // length limit are echoed too. It bypasses emit, which keeps single characters out of the
  // traffic log.
  if (profile_.echo) output_.push_back(c);
  if (c == '\r') {
    // Emptied before the line runs, because flush_urcs takes a non-empty line_ for a command being
    // typed.
    std::string line = std::exchange(line_, std::string());
    bool overflow = std::exchange(line_overflow_, false);
    if (overflow) {
      log("<-", line + " (too long)");
      Reply reply;
      reply.error();
      // A line that overflowed is never executed, not even its first part, and takes no scripted
      // fault.
      answer_after(config_.timing.command, final_text(reply), std::nullopt);
      return;
    }
    run_command_line(line);
    return;
  }
  // Lets a terminal end its lines with "\r\n": the carriage return has already run the line.
  if (c == '\n' || c == '\0') return;
  if (c == '\b' || c == 0x7F) {
    if (!line_.empty()) line_.pop_back();
    return;
  }
  // From here on the flag decides, not the length: backspaces may make room again, but the line is
  // still refused at its carriage return.
  if (line_.size() >= 1024) {
    line_overflow_ = true;
    return;
  }
  line_.push_back(c);
  // "A/" repeats the last command at once, without a carriage return. Only spaces may stand before
  // it: "  a/" has its first other character at 2, which is 4 - 2, while "XA/" has it at 0 instead
  // of 1.
  if (line_.size() >= 2 && (line_.back() == '/') &&
      std::toupper(static_cast<unsigned char>(line_[line_.size() - 2])) == 'A' &&
      line_.find_first_not_of(" \n") == line_.size() - 2) {
    line_.clear();
    if (!last_line_.empty()) run_command_line(last_line_);
  }
}

// Takes one line from text to scheduled answer: find the "AT", let a scripted fault step in, run
// the commands in turn on one shared Reply, then hand that to the prompt or to answer_after.
// Nothing is sent from here directly.
void Modem::run_command_line(const std::string& raw) {
  // Whatever comes before "AT" is line noise to a modem.
  size_t at = std::string::npos;
  for (size_t i = 0; i + 1 < raw.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(raw[i])) == 'A' &&
        std::toupper(static_cast<unsigned char>(raw[i + 1])) == 'T') {
      at = i;
      break;
    }
  }
  // No answer and no change of state, so pump goes straight on with the next byte.
  if (at == std::string::npos) {
    if (raw.find_first_not_of(" \n\t") != std::string::npos) log("<-", raw + " (not a command, ignored)");
    return;
  }
  // This copy has to be made before last_line_ is assigned: for "A/" raw is a reference to
  // last_line_ itself.
  std::string text = raw.substr(at);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  log("<-", text);
  last_line_ = text;
  // The upper-case copy serves only the fault lookup and the test for a send; the parser gets the
  // text as typed, since parameters may depend on case.
  std::string upper = text;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  bool is_send = upper.find("+CMGS") != std::string::npos;

  std::optional<FaultRule> fault = faults_.take(upper);
  if (fault) log("**", "scripted fault: " + describe_fault(*fault));
  // The line stays in the Command state, so the terminal hears nothing but can send its next
  // command at once.
  if (fault && fault->kind == FaultKind::Silence) return;
  // For a send, an error fault normally waits for the message body; only before_prompt makes it
  // strike here. Slow and Split pass through and take effect in answer_after.
  if (fault && (!is_send || fault->before_prompt) &&
      (fault->kind == FaultKind::Error || fault->kind == FaultKind::CmsError || fault->kind == FaultKind::CmeError)) {
    Reply reply;
    if (fault->kind == FaultKind::Error) reply.error();
    if (fault->kind == FaultKind::CmsError) reply.cms(fault->code);
    if (fault->kind == FaultKind::CmeError) reply.cme(fault->code);
    answer_after(config_.timing.command, final_text(reply), std::nullopt);
    return;
  }

  Reply reply;
  ParsedLine parsed = parse_command_line(text);
  if (!parsed.ok) {
    log("**", "malformed command line: " + parsed.error);
    reply.error();
    reply.delay = config_.timing.command;
  } else {
    const auto& table = command_table();
    if (parsed.commands.empty()) reply.delay = config_.timing.command;
    for (const AtCommand& command : parsed.commands) {
      auto found = table.find(command.name);
      // A handler that sets no delay of its own is charged the plain command time. Two such
      // commands on one line take 0.03 + 0.03 = 0.06 seconds with the default timing.
      double before = reply.delay;
      if (found == table.end()) {
        log("**", "unknown command " + command.name);
        reply.error();
      } else {
        (this->*(found->second))(command, reply);
      }
      if (reply.delay == before) reply.delay += config_.timing.command;
      // The first result other than Ok ends the line. What earlier commands put into info is still
      // sent ahead of that result.
      if (reply.final != Final::Ok) break;
    }
  }

  if (reply.final == Final::Prompt) {
    // Kept with the send, because the prompt does not go through answer_after and so is neither
    // delayed nor cut by the fault.
    pending_send_.fault = fault;
    std::string info = reply.info;
    state_ = LineState::Busy;
    uint64_t generation = generation_;
    schedule(reply.delay, [this, info, generation] {
      // A restart raises generation_, so a callback from before it recognises itself as stale and
      // does nothing.
      if (generation != generation_) return;
      emit(info);
      emit("\r\n> ");
      // Only now do bytes count as message body. Those that arrived during the delay are still in
      // input_, and pump feeds them in.
      state_ = LineState::Prompt;
      pump();
    });
    return;
  }
  std::function<void()> then;
  // Handed on rather than called, because a restart clears the event list and would take the
  // unsent answer with it.
  if (reply.restart) then = [this] { restart(); };
  answer_after(reply.delay, reply.info + final_text(reply), fault, std::move(then));
}

void Modem::take_body_byte(char c) {
  // The exchange clears the flag on the first byte whatever it is, so only the line feed belonging
  // to the command's own "\r\n" is dropped, not one inside the text.
  if (std::exchange(pending_send_.skip_line_feed, false) && c == '\n') return;
  // Ctrl-Z completes the message and Escape cancels it. Both are handled before the echo and the
  // store, so neither is echoed or becomes part of the body.
  if (c == 0x1A) {
    finish_body(false);
    return;
  }
  if (c == 0x1B) {
    finish_body(true);
    return;
  }
  if (profile_.echo) output_.push_back(c);
  if (c == '\b' || c == 0x7F) {
    if (!pending_send_.body.empty()) pending_send_.body.pop_back();
    return;
  }
  if (pending_send_.pdu) {
    // Blanks and line breaks are skipped, so the hex digits may be spread over several lines.
    // Characters beyond 1024 are dropped without a message.
    if (c != '\r' && c != '\n' && c != ' ' && pending_send_.body.size() < 1024) pending_send_.body.push_back(c);
    return;
  }
  if (pending_send_.body.size() < 2048) pending_send_.body.push_back(c);
  // With echo on, the carriage return has already gone out, so only the line feed is missing. The
  // terminal sees "\r\n> " either way.
  if (c == '\r') emit(profile_.echo ? "\n> " : "\r\n> ");
}

// Quiet mode suppresses every final result, errors included, but not the info lines, which callers
// put in front themselves. An empty text still passes through answer_after, so the line becomes
// idle as usual.
std::string Modem::final_text(const Reply& reply) const {
  if (profile_.quiet) return "";
  // Verbose gives "\r\nOK\r\n", otherwise "0\r". The CMS, CME and Text forms do not depend on this
  // setting.
  auto code = [this](const char* word, const char* digit) {
    return profile_.verbose ? std::string("\r\n") + word + "\r\n" : std::string(digit) + "\r";
  };
  switch (reply.final) {
    case Final::Ok: return code("OK", "0");
    case Final::Error: return code("ERROR", "4");
    case Final::Cms: return "\r\n+CMS ERROR: " + std::to_string(reply.code) + "\r\n";
    case Final::Cme:
      // For code 10, cmee 0 gives plain ERROR, 1 gives "+CME ERROR: 10" and 2 gives "+CME ERROR:
      // SIM not inserted". With 2, a code that has no text falls back to its number.
      if (profile_.cmee == 0) return code("ERROR", "4");
      if (profile_.cmee == 2) {
        static const std::map<int, const char*> kTexts = {{3, "operation not allowed"},
                                                          {4, "operation not supported"},
                                                          {10, "SIM not inserted"},
                                                          {14, "SIM busy"},
                                                          {30, "no network service"},
                                                          {100, "unknown"}};
        auto found = kTexts.find(reply.code);
        if (found != kTexts.end()) return std::string("\r\n+CME ERROR: ") + found->second + "\r\n";
      }
      return "\r\n+CME ERROR: " + std::to_string(reply.code) + "\r\n";
    case Final::Text: return "\r\n" + reply.text + "\r\n";
    case Final::Prompt:
    case Final::None: return "";
  }
  return "";
}

void Modem::answer_after(double delay, std::string text, const std::optional<FaultRule>& fault,
                         std::function<void()> then) {
  // Set at once, not when the answer is due, so that pump stops after the current byte and
  // indications are held back.
  state_ = LineState::Busy;
  uint64_t generation = generation_;
  // The follow-up runs before the line is released. If it restarts the modem the state is Off, and
  // the Busy test keeps become_idle from opening the line too early.
  auto finish = [this, generation, then = std::move(then)] {
    if (generation != generation_) return;
    if (then) then();
    if (state_ == LineState::Busy) become_idle();
  };
  if (fault && fault->kind == FaultKind::Slow) delay += fault->millis / 1000.0 * config_.timing.factor;
  if (fault && fault->kind == FaultKind::Split && text.size() >= 2) {
    // The cut falls in the middle of the whole text, info included: "\r\nOK\r\n" goes out as
    // "\r\nO" and "K\r\n". The state stays Busy during the pause, so no indication slips between
    // the halves.
    size_t cut = text.size() / 2;
    std::string first = text.substr(0, cut);
    std::string second = text.substr(cut);
    double pause = fault->millis / 1000.0 * config_.timing.factor;
    schedule(delay, [this, first, generation] {
      if (generation == generation_) emit(first);
    });
    schedule(delay + pause, [this, second, generation, finish] {
      if (generation != generation_) return;
      emit(second);
      finish();
    });
    return;
  }
  schedule(delay, [this, text = std::move(text), generation, finish] {
    if (generation != generation_) return;
    emit(text);
    finish();
  });
}

// The state is set first because both calls test it. Waiting input goes before indications: if it
// starts another command, flush_urcs finds the line busy and they wait for that answer.
void Modem::become_idle() {
  state_ = LineState::Command;
  pump();
  flush_urcs();
}

// ---- unsolicited results ----

void Modem::queue_urc(std::string text) {
  urcs_.push_back(std::move(text));
  flush_urcs();
}

// Sends what is queued only between commands, never inside an answer or a message body. Called
// again whenever something is queued and whenever the line becomes idle.
void Modem::flush_urcs() {
  if (state_ != LineState::Command) return;
  // A command line being typed is not cut by an indication.
  constexpr double kTypingHold = 0.2;
  // The hold lasts 0.2 seconds from the last byte, so a half-typed line that was abandoned does
  // not block indications. With input 0.05 seconds ago the retry comes in 0.151; the extra
  // millisecond puts it past the limit.
  if (!line_.empty() && now_ - last_input_ < kTypingHold) {
    if (!urcs_.empty() || !direct_queue_.empty())
      schedule(kTypingHold - (now_ - last_input_) + 0.001, [this] { flush_urcs(); });
    return;
  }
  while (!urcs_.empty()) {
    emit(urcs_.front());
    urcs_.pop_front();
  }
  // The message leaves the queue before the call, since deliver_direct comes back here through
  // queue_urc. Without acknowledgements that recursion empties the queue; with them it stops after
  // one message.
  if (!awaiting_ack_ && !direct_queue_.empty()) {
    StoredMessage next = std::move(direct_queue_.front());
    direct_queue_.pop_front();
    deliver_direct(std::move(next));
  }
}

// With the default mask 9 (1 + 8), indications with mask bit 1 or 8 are sent and the one with bit
// 4 is suppressed.
void Modem::indication(int code, int mask_bit) {
  if (wind_mask_ & mask_bit) queue_urc("\r\n+WIND: " + std::to_string(code) + "\r\n");
}

void Modem::deliver_direct(StoredMessage message) {
  bool needs_ack = profile_.csms == 1;
  // Only one message may be waiting for its acknowledgement; later ones queue in order of arrival.
  if (needs_ack && awaiting_ack_) {
    direct_queue_.push_back(std::move(message));
    return;
  }
  std::string text;
  if (profile_.cmgf == 1) {
    text = "\r\n+CMT: " + message_header_text(message, false) + "\r\n" + message_data_text(message.message) + "\r\n";
  } else {
    int length = 0;
    std::string hex = message_pdu_hex(message.message, &length);
    text = "\r\n+CMT: ," + std::to_string(length) + "\r\n" + hex + "\r\n";
  }
  if (needs_ack) {
    // Has to be set before queue_urc, which flushes and would otherwise let the next direct
    // message out. The copy is what gets stored if no acknowledgement comes.
    awaiting_ack_ = message;
    // The number ties the timer to its message. If message 1 was acknowledged and 2 is waiting,
    // the timer of 1 finds the counter at 2 and does nothing.
    uint64_t delivery = ++delivery_counter_;
    schedule(config_.timing.ack_timeout, [this, delivery] { ack_timed_out(delivery); });
  }
  queue_urc(std::move(text));
}

void Modem::ack_timed_out(uint64_t delivery) {
  if (!awaiting_ack_ || delivery != delivery_counter_) return;
  // As the standard has it: without an acknowledgement the modem stops routing
  // to the terminal; the network delivers the message again, now to memory.
  profile_.cnmi[1] = 0;
  profile_.cnmi[3] = 0;
  Memory memory = profile_.cpms[2];
  log("**", std::string("no +CNMA in time: direct routing switched off, message kept in ") + memory_name(memory));
  store_and_notify(std::move(*awaiting_ack_), memory, false);
  // Moving the message out leaves the optional still engaged, so it must be reset explicitly.
  awaiting_ack_.reset();
  while (!direct_queue_.empty()) {
    store_and_notify(std::move(direct_queue_.front()), memory, false);
    direct_queue_.pop_front();
  }
}

std::string Modem::store_and_notify(StoredMessage message, Memory memory_id, bool notify) {
  // The returned text is the answer inject passes on. When the memory is full the message is
  // dropped and only the log and that text tell of it.
  auto index = memory(memory_id).store(std::move(message));
  if (!index) {
    log("**", std::string("memory ") + memory_name(memory_id) + " full, message lost");
    return std::string("ERROR memory ") + memory_name(memory_id) + " full";
  }
  if (notify) queue_urc("\r\n+CMTI: \"" + std::string(memory_name(memory_id)) + "\"," + std::to_string(*index) + "\r\n");
  return std::string("OK stored ") + memory_name(memory_id) + " " + std::to_string(*index);
}

// ---- restarts and the SIM ----

void Modem::restart() {
  // Raised before anything else, so callbacks of the previous run see a different number. Waiting
  // input, the last command line and both message memories outlive the restart.
  ++generation_;
  events_.clear();
  // Messages the terminal never acknowledged come again from the network.
  if (awaiting_ack_) store_and_notify(std::move(*awaiting_ack_), profile_.cpms[2], false);
  awaiting_ack_.reset();
  // Stored without notice, as the queued indications are dropped just below. This has to precede
  // the profile's reset, which may change the receive memory in cpms[2].
  for (auto& message : direct_queue_) store_and_notify(std::move(message), profile_.cpms[2], false);
  direct_queue_.clear();
  urcs_.clear();
  line_.clear();
  pending_send_ = PendingSend{};
  profile_ = saved_profile_;
  // A card that was ready stays usable; only its indications come again.
  state_ = LineState::Off;
  log("**", "modem starting");
  uint64_t generation = generation_;
  schedule(config_.timing.boot, [this, generation] { boot_done(generation); });
}

void Modem::boot_done(uint64_t generation) {
  if (generation != generation_) return;
  // Set before the indications, so that they can go out at once.
  state_ = LineState::Command;
  log("**", "modem started");
  if (sim_ == SimState::Absent) {
    indication(0, 1);
  } else {
    indication(1, 1);
    indication(3, 4);
    // Runs for a card that is already ready too, which is how its indications are repeated after a
    // restart.
    schedule(config_.timing.sim_ready, [this, generation] { make_sim_ready(generation); });
  }
  // Comes last, so the start indications precede any answer to input held during the boot.
  pump();
}

void Modem::make_sim_ready(uint64_t generation) {
  // The card may have been removed while the timer ran.
  if (generation != generation_ || sim_ == SimState::Absent) return;
  sim_ = SimState::Ready;
  indication(4, 8);
  registration_changed();
}

void Modem::registration_changed() {
  if (profile_.creg < 1) return;
  bool registered = sim_ == SimState::Ready;
  // Cell data is added only in mode 2 and only while registered: +CREG: 1,"00A1","1F2E" with a
  // ready card, plain +CREG: 0 without.
  std::string cell = profile_.creg == 2 && registered ? std::string(",") + kServingCell : "";
  queue_urc(std::string("\r\n+CREG: ") + (registered ? "1" : "0") + cell + "\r\n");
}

void Modem::remove_sim() {
  // Read before the state changes: only a ready card had a registration whose loss can be
  // reported.
  bool was_registered = sim_ == SimState::Ready;
  sim_ = SimState::Absent;
  log("**", "SIM removed");
  indication(0, 1);
  if (was_registered) registration_changed();
}

void Modem::insert_sim() {
  if (sim_ != SimState::Absent) return;
  sim_ = SimState::Inserted;
  log("**", "SIM inserted");
  indication(1, 1);
  uint64_t generation = generation_;
  schedule(config_.timing.sim_ready, [this, generation] { make_sim_ready(generation); });
}

// Skips the start-up delay and works from any SIM state, Absent included.
void Modem::sim_ready_now() {
  sim_ = SimState::Ready;
  indication(4, 8);
  registration_changed();
}

// Goes out whatever wind_mask_ says, unlike indication.
void Modem::raw_indication(int code) { queue_urc("\r\n+WIND: " + std::to_string(code) + "\r\n"); }

void Modem::set_signal(int rssi, int ber) {
  rssi_ = rssi;
  ber_ = ber;
}

// ---- the network delivers ----

SmsDeliver Modem::make_deliver(const Injection& message) const {
  SmsDeliver deliver;
  deliver.smsc = message.service_centre.value_or(service_centre_);
  deliver.originator = Address::from_text(message.sender, message.sender_type);
  // An explicit dcs overrides the alphabet. The switch below goes by the resulting dcs, so payload
  // and coding agree even when the two fields of the injection differ.
  deliver.dcs = message.dcs.value_or(dcs_for(message.alphabet));
  deliver.timestamp = message.timestamp.value_or(Timestamp::now());
  std::u32string text = utf8_to_unicode(message.text);
  switch (alphabet_from_dcs(deliver.dcs)) {
    case Alphabet::Gsm7: deliver.data.payload = unicode_to_gsm(text); break;
    case Alphabet::Data8:
      for (char32_t c : text) deliver.data.payload.push_back(static_cast<char>(c < 0x100 ? c : '?'));
      break;
    case Alphabet::Ucs2: deliver.data.payload = unicode_to_ucs2(text); break;
  }
  return deliver;
}

std::string Modem::inject(const Injection& message) {
  if (sim_ != SimState::Ready) return "ERROR the SIM is not ready, the network delivers nothing";
  if (message.sender.empty()) return "ERROR no sender";
  // What an address field can carry: up to 20 digits, or 11 letters of the default alphabet.
  Address sender = Address::from_text(message.sender, message.sender_type);
  // The plus sign is not counted: "+15550000000" has 12 characters but 11 digits.
  size_t digits = sender.value.size() - (sender.value[0] == '+' ? 1 : 0);
  size_t unmapped = 0;
  size_t septets = unicode_to_gsm(utf8_to_unicode(sender.value), &unmapped).size();
  if (sender.type == 208 ? septets > 11 || unmapped > 0 || sender.value.find_first_of("\",") != std::string::npos
                         : digits > 20)
    return "ERROR a sender is up to 20 digits or 11 letters";
  StoredMessage stored;
  stored.message = make_deliver(message);
  Alphabet alphabet = alphabet_from_dcs(stored.message.dcs);
  // A message holds 140 octets, which is 160 characters of 7 bits (140 * 8 / 7) or 70 UCS2
  // characters of two octets each.
  size_t limit = alphabet == Alphabet::Gsm7 ? 160 : 140;
  if (stored.message.data.payload.size() > limit) return "ERROR text too long for one message";
  Memory memory_id = message.memory.value_or(profile_.cpms[2]);
  log("**", "network delivers a message from " + message.sender);
  Route route = message.route;
  if (route == Route::Auto) {
    // Only Auto follows the terminal's settings; an explicit route ignores them.
    int mt = profile_.cnmi[1];
    route = mt == 0 ? Route::Silent : mt == 2 ? Route::Direct : Route::Notify;
  }
  switch (route) {
    case Route::Direct:
      deliver_direct(std::move(stored));
      // Also returned when the message is only queued behind one still awaiting its
      // acknowledgement.
      return "OK delivered";
    case Route::Notify: return store_and_notify(std::move(stored), memory_id, true);
    default: return store_and_notify(std::move(stored), memory_id, false);
  }
}

void Modem::submit(const SmsSubmit& message, bool pdu_mode, int reference) {
  SubmittedMessage record;
  // Keeps counting after clear_submitted, so a number is not used twice.
  record.sequence = ++submitted_sequence_;
  timespec now{};
  // Wall-clock time, because now_ is whatever clock the caller passes in.
  clock_gettime(CLOCK_REALTIME, &now);
  record.unix_time = static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
  record.number = message.destination.value;
  record.number_type = message.destination.type;
  record.dcs = message.dcs;
  record.alphabet = alphabet_from_dcs(message.dcs);
  record.reference = reference;
  record.pdu_mode = pdu_mode;
  record.header_hex = to_hex(message.data.header);
  switch (record.alphabet) {
    case Alphabet::Gsm7:
      record.text = unicode_to_utf8(gsm_to_unicode(message.data.payload));
      record.data_hex = to_hex(message.data.payload);
      break;
    case Alphabet::Data8: {
      std::u32string latin;
      // The cast keeps the byte positive where char is signed: 0xE9 becomes U+00E9 instead of a
      // huge code point.
      for (char ch : message.data.payload) latin.push_back(static_cast<uint8_t>(ch));
      record.text = unicode_to_utf8(latin);
      record.data_hex = to_hex(message.data.payload);
      break;
    }
    case Alphabet::Ucs2:
      record.text = unicode_to_utf8(ucs2_to_unicode(message.data.payload));
      record.data_hex = to_hex(message.data.payload);
      break;
  }
  // Logged before the record is moved into the list.
  log("**", "message " + std::to_string(record.sequence) + " to " + record.number + " sent: " + record.text);
  submitted_.push_back(std::move(record));
}

std::string Modem::describe() const {
  std::ostringstream out;
  // Indexed by the value of SimState, so the order must match that enum.
  static const char* kStates[] = {"absent", "inserted", "ready"};
  out << "sim=" << kStates[static_cast<int>(sim_)] << " signal=" << rssi_ << "," << ber_
      << " echo=" << profile_.echo << " cmee=" << profile_.cmee << " cmgf=" << profile_.cmgf
      << " csdh=" << profile_.csdh << " csms=" << profile_.csms << " cnmi=" << profile_.cnmi[0] << ","
      << profile_.cnmi[1] << "," << profile_.cnmi[2] << "," << profile_.cnmi[3] << "," << profile_.cnmi[4]
      << " cscs=" << te_charset_name(profile_.cscs) << " csmp=" << profile_.csmp[0] << "," << profile_.csmp[1]
      << "," << profile_.csmp[2] << "," << profile_.csmp[3] << " wind=" << wind_mask_
      << " cpms=" << memory_name(profile_.cpms[0]) << "," << memory_name(profile_.cpms[1]) << ","
      << memory_name(profile_.cpms[2]) << " sm=" << sim_memory_.used() << "/" << sim_memory_.capacity()
      << " me=" << modem_memory_.used() << "/" << modem_memory_.capacity()
      << " awaiting_ack=" << (awaiting_ack_ ? 1 : 0) << " submitted=" << submitted_.size();
  return out.str();
}

}  // namespace modemsim
