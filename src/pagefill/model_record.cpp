/*
 * Turns the unit's model line into a ModelRecord. read_model_record passes the file's first line
 * to decode_model_record, which settles whole-line cases first and then looks for pieces such as
 * "-W2" anywhere in the line. An unreadable file gives the same defaults as an empty line.
 */
#include "model_record.h"

#include <fstream>

#include "cli_common_api.h"
#include "unit_path.h"

namespace zept::pagefill {

ModelRecord decode_model_record(std::string_view line) {
  ModelRecord record;
  if (line.empty()) return record;
  if (line == "AUTO") return {"", "AUTO", 0, 0, 0, 0};
  if (line == "QA-WL1-CM-XX") return {"", "ZTQUA-OCT", 4, 1, 2, 0};
  auto has = [&](std::string_view piece) { return line.find(piece) != std::string_view::npos; };
  if (has("-W2")) {
    record = {"QB-WL2", "NQB20", 2, 2, record.access_variant, record.wireless};
  } else if (has("-W1")) {
    record = {"QA-WL1", "NQA10", 1, 1, record.access_variant, record.wireless};
  }
  // The id is built by appending, so the access piece must be handled before the wireless one: a
  // line with "-W2", "-AM" and "-WF" ends as "QB-WL2-AM-WF", with the number "NQB20-AP".
  if (has("-AM")) {
    record.access_variant = 1;
    record.model_id += "-AM";
  } else if (has("-CM")) {
    record.access_variant = 2;
    record.model_id += "-CM";
  } else {
    record.access_variant = 0;
    record.model_id += "-XX";
  }
  if (has("-WF")) {
    record.wireless = 1;
    record.model_id += "-WF";
    record.model_number += "-AP";
  } else if (has("-MM")) {
    record.wireless = 2;
    record.model_id += "-MM";
  } else {
    record.wireless = 0;
    record.model_id += "-XX";
  }
  return record;
}

ModelRecord read_model_record() {
  std::ifstream file(unit_path("/var/run/model-no"));
  std::string line;
  if (!file || !std::getline(file, line)) return {};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return decode_model_record(line);
}

bool read_wifi_independent_subnet() {
  std::string value;
  return cli_get_key_value("/var/config/wifi_ap_config", "wifi-ind-subnet", value) == 1 &&
         !value.empty() && value[0] == 'e';
}

}  // namespace zept::pagefill
