// What cfgd's handlers share between commands, and the handler type.
#pragma once

#include <string>

#include "command_words.h"

namespace zept::cfgd {

// The parts of the unit's model the network handlers need (from the first
// line of /var/run/model-no, read once at start).
struct UnitModel {
  std::string model_text;        // "" when the file is missing
  int wan_count = 1;             // 2 on the two-WAN models ("-W2")
  bool wireless_bridge = false;  // LAN bridged with the wireless side ("-WF")
};

// Read from /var/run/model-no.
UnitModel read_unit_model();

struct CfgdContext {
  UnitModel model;
  // Kept between commands: a refused send-interface port sets it to -1 so
  // that the status command the page sends next leaves the status alone.
  int port_check_flag = 1;
};

// A handler takes the command words (word 0 the verb) and returns the reply:
// "SUCCESS" for a change made, "ERROR" (or an error text) for a refusal, or
// the requested value for a query; at most 1023 characters.
using CommandHandler = std::string (*)(const CommandWords& words, CfgdContext& context);

inline constexpr const char* kSuccess = "SUCCESS";
inline constexpr const char* kError = "ERROR";

}  // namespace zept::cfgd
