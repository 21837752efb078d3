// The simulated GSM modem: everything between the bytes a terminal writes on
// the line and the bytes the modem answers, with its settings, SIM, message
// memories and network side. It knows nothing of descriptors: the caller feeds
// it input with the time, asks when it next wants to act, and takes its output.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "at_command.h"
#include "faults.h"
#include "sms_pdu.h"
#include "sms_store.h"
#include "text_codec.h"

namespace modemsim {

// Answer delays and the modem's own timers, in host seconds.
struct ModemTiming {
  double command = 0.03;       // simple settings and queries
  double storage = 0.12;       // reading, listing, deleting, selecting memories
  double per_message = 0.01;   // more for each message a listing holds
  double prompt = 0.08;        // AT+CMGS until "> "
  double send = 1.2;           // message body until +CMGS: (the network's answer)
  double reset_answer = 0.2;   // AT+CFUN until OK
  double boot = 1.5;           // restart until the first indications
  double sim_ready = 2.0;      // SIM found until "+WIND: 4"
  double ack_timeout = 15.0;   // +CMT until a missing +CNMA gives up direct routing
  double split_pause = 1.5;    // default pause inside a cut answer
  double factor = 1.0;         // unit time to host time, for scripted fault times
  // Every figure multiplied (the unit's time scale); instant sets the answer
  // delays to zero but keeps the protocol timers.
  ModemTiming scaled(double factor) const;
  ModemTiming instant() const;
};

struct ModemIdentity {
  std::string manufacturer = "ZEPT";
  std::string model = "GSM-SIM 900";
  std::string revision = "modemsim 1.0";
  std::string imei = "356938035643809";
  std::string imsi = "001010123456789";
  std::string service_centre = "+15550000000";
  std::string operator_name = "ZEPT NET";
};

struct ModemConfig {
  ModemTiming timing;
  ModemIdentity identity;
  int wind_mask = 9;  // non-volatile +WIND selection, as a modem set up before
  int sim_capacity = 30;
  int modem_capacity = 99;
};

// A message the modem accepted for sending.
struct SubmittedMessage {
  int sequence = 0;
  double unix_time = 0;
  std::string number;
  int number_type = 129;
  Alphabet alphabet = Alphabet::Gsm7;
  int dcs = 0;
  std::string text;  // UTF-8, as the recipient's phone shows it
  std::string data_hex;
  std::string header_hex;
  int reference = 0;
  bool pdu_mode = false;
};

// How an injected message reaches the terminal.
enum class Route { Auto, Direct, Notify, Silent };

struct Injection {
  std::string sender;
  std::optional<int> sender_type;
  std::string text;  // UTF-8
  Alphabet alphabet = Alphabet::Gsm7;
  std::optional<int> dcs;
  std::optional<Timestamp> timestamp;
  std::optional<std::string> service_centre;
  Route route = Route::Auto;
  std::optional<Memory> memory;  // default: the receive memory of AT+CPMS
};

enum class SimState { Absent, Inserted, Ready };

class Modem {
 public:
  using TrafficLog = std::function<void(std::string_view direction, std::string_view text)>;

  Modem(ModemConfig config, double now);

  // ---- the line ----
  void receive(std::string_view bytes, double now);
  void advance(double now);
  std::optional<double> next_deadline() const;
  std::string take_output();
  bool has_output() const { return !output_.empty(); }
  void set_traffic_log(TrafficLog log) { log_ = std::move(log); }

  // ---- the world around it (control side) ----
  // A text saying where it went ("delivered", "stored SM 3"), or an error
  // starting with "ERROR".
  std::string inject(const Injection& message);
  void remove_sim();
  void insert_sim();
  void sim_ready_now();
  void raw_indication(int code);
  void set_signal(int rssi, int ber);
  FaultScript& faults() { return faults_; }
  const std::vector<SubmittedMessage>& submitted() const { return submitted_; }
  void clear_submitted() { submitted_.clear(); }
  MessageMemory& memory(Memory m) { return m == Memory::Sim ? sim_memory_ : modem_memory_; }
  std::string describe() const;
  SimState sim_state() const { return sim_; }

 private:
  enum class LineState { Command, Busy, Prompt, Off };
  enum class Final { Ok, Error, Cms, Cme, Text, Prompt, None };

  struct Profile {
    bool echo = true;
    bool verbose = true;
    bool quiet = false;
    int cmee = 0;
    int cmgf = 0;
    int csdh = 0;
    std::array<int, 5> cnmi{0, 0, 0, 0, 0};
    TeCharset cscs = TeCharset::Pccp437;
    std::array<int, 4> csmp{17, 167, 0, 0};
    std::array<Memory, 3> cpms{Memory::Sim, Memory::Sim, Memory::Sim};
    int csms = 0;
    int wuss = 0;
    int creg = 0;
    int cmms = 0;
  };

  struct Reply {
    std::string info;
    Final final = Final::Ok;
    int code = 0;
    std::string text;  // Final::Text
    double delay = 0;
    bool restart = false;  // the modem restarts once the answer is out
    void block(const std::vector<std::string>& lines);
    void line(const std::string& text) { block({text}); }
    void cms(int n) { final = Final::Cms, code = n; }
    void cme(int n) { final = Final::Cme, code = n; }
    void error() { final = Final::Error; }
  };

  struct PendingSend {
    bool pdu = false;
    int pdu_length = 0;
    std::string number;
    int number_type = 129;
    std::string body;
    bool skip_line_feed = true;
    std::optional<FaultRule> fault;
  };

  struct Event {
    double due;
    uint64_t order;
    std::function<void()> run;
  };

  // The location area and cell the modem is registered in (AT+CREG=2).
  static constexpr const char* kServingCell = "\"00A1\",\"1F2E\"";

  using Handler = void (Modem::*)(const AtCommand&, Reply&);
  static const std::map<std::string, Handler>& command_table();

  // line handling
  void pump();
  void take_command_byte(char c);
  void take_body_byte(char c);
  void run_command_line(const std::string& line);
  void finish_body(bool cancelled);
  void answer_after(double delay, std::string text, const std::optional<FaultRule>& fault,
                    std::function<void()> then = {});
  void become_idle();
  void emit(std::string_view text);
  std::string final_text(const Reply& reply) const;
  void schedule(double delay, std::function<void()> run);
  void log(std::string_view direction, std::string_view text);

  // unsolicited results and the network side
  void queue_urc(std::string text);
  void flush_urcs();
  void deliver_direct(StoredMessage message);
  void ack_timed_out(uint64_t delivery);
  std::string store_and_notify(StoredMessage message, Memory memory, bool notify);
  void indication(int code, int mask_bit);
  void restart();
  void boot_done(uint64_t generation);
  void make_sim_ready(uint64_t generation);
  void registration_changed();  // "+CREG:" when AT+CREG asks for it

  // text forms
  std::string te_text(std::string_view utf8) const;  // a string parameter in the terminal's set
  std::string from_te_address(std::string_view text) const;
  std::string message_header_text(const StoredMessage& stored, bool with_status) const;
  std::string message_data_text(const SmsDeliver& message) const;
  std::string message_pdu_hex(const SmsDeliver& message, int* tpdu_length) const;
  std::vector<std::string> listing_lines(int index, const StoredMessage& stored) const;
  bool sms_ready(Reply& reply) const;
  SmsDeliver make_deliver(const Injection& message) const;
  void submit(const SmsSubmit& message, bool pdu_mode, int reference);

  // commands (handlers)
  void cmd_echo(const AtCommand&, Reply&);
  void cmd_verbose(const AtCommand&, Reply&);
  void cmd_quiet(const AtCommand&, Reply&);
  void cmd_reset_profile(const AtCommand&, Reply&);
  void cmd_factory(const AtCommand&, Reply&);
  void cmd_save_profile(const AtCommand&, Reply&);
  void cmd_information(const AtCommand&, Reply&);
  void cmd_accept(const AtCommand&, Reply&);
  void cmd_register(const AtCommand&, Reply&);
  void cmd_dial(const AtCommand&, Reply&);
  void cmd_answer(const AtCommand&, Reply&);
  void cmd_cmee(const AtCommand&, Reply&);
  void cmd_manufacturer(const AtCommand&, Reply&);
  void cmd_model(const AtCommand&, Reply&);
  void cmd_revision(const AtCommand&, Reply&);
  void cmd_serial(const AtCommand&, Reply&);
  void cmd_imsi(const AtCommand&, Reply&);
  void cmd_cpin(const AtCommand&, Reply&);
  void cmd_csq(const AtCommand&, Reply&);
  void cmd_creg(const AtCommand&, Reply&);
  void cmd_cops(const AtCommand&, Reply&);
  void cmd_cfun(const AtCommand&, Reply&);
  void cmd_cpas(const AtCommand&, Reply&);
  void cmd_cclk(const AtCommand&, Reply&);
  void cmd_cscs(const AtCommand&, Reply&);
  void cmd_csca(const AtCommand&, Reply&);
  void cmd_cnum(const AtCommand&, Reply&);
  void cmd_wind(const AtCommand&, Reply&);
  void cmd_wuss(const AtCommand&, Reply&);
  void cmd_ipr(const AtCommand&, Reply&);
  void cmd_ifc(const AtCommand&, Reply&);
  void cmd_csms(const AtCommand&, Reply&);
  void cmd_cpms(const AtCommand&, Reply&);
  void cmd_cmgf(const AtCommand&, Reply&);
  void cmd_csdh(const AtCommand&, Reply&);
  void cmd_cnmi(const AtCommand&, Reply&);
  void cmd_cnma(const AtCommand&, Reply&);
  void cmd_csmp(const AtCommand&, Reply&);
  void cmd_cmgl(const AtCommand&, Reply&);
  void cmd_cmgr(const AtCommand&, Reply&);
  void cmd_cmgd(const AtCommand&, Reply&);
  void cmd_cmgs(const AtCommand&, Reply&);
  void cmd_cmms(const AtCommand&, Reply&);

  ModemConfig config_;
  double now_;
  TrafficLog log_;
  std::string output_;

  Profile profile_;
  Profile saved_profile_;
  int wind_mask_;
  std::map<int, int> s_registers_;
  SimState sim_ = SimState::Absent;
  int rssi_ = 17;
  int ber_ = 99;
  std::string service_centre_;
  MessageMemory sim_memory_;
  MessageMemory modem_memory_;
  int next_reference_ = 0;
  std::vector<SubmittedMessage> submitted_;
  int submitted_sequence_ = 0;

  LineState state_ = LineState::Off;
  std::string input_;
  std::string line_;
  bool line_overflow_ = false;
  double last_input_ = -1e9;
  std::string last_line_;
  PendingSend pending_send_;

  std::deque<std::string> urcs_;
  std::optional<StoredMessage> awaiting_ack_;
  uint64_t delivery_counter_ = 0;
  std::deque<StoredMessage> direct_queue_;

  std::vector<Event> events_;
  uint64_t event_order_ = 0;
  uint64_t generation_ = 0;  // restarts cancel what the old run scheduled
  FaultScript faults_;
};

}  // namespace modemsim
