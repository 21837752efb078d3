// The unit's model as the pages need it, decoded once per run from the first
// line of /var/run/model-no.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zept::pagefill {

struct ModelRecord {
  std::string model_id;
  std::string model_number = "NQA10";
  uint8_t model_code = 1;
  uint8_t wan_count = 1;
  uint8_t access_variant = 2;  // 0 none, 1 "-AM", 2 "-CM"
  uint8_t wireless = 0;        // 0 none, 1 Wi-Fi, 2 "-MM"
};

// The record for a model line (newline removed); the defaults for "".
ModelRecord decode_model_record(std::string_view line);

// From /var/run/model-no.
ModelRecord read_model_record();

// True when key "wifi-ind-subnet" of /var/config/wifi_ap_config begins with 'e'.
bool read_wifi_independent_subnet();

}  // namespace zept::pagefill
