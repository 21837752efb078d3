/*
 * Derives the unit's features from its model text; without a readable file the defaults stay.
 */
#include <fstream>

#include "cfgd_context.h"
#include "unit_path.h"

namespace zept::cfgd {

UnitModel read_unit_model() {
  UnitModel model;
  std::ifstream file(unit_path("/var/run/model-no"));
  if (!file || !std::getline(file, model.model_text)) return model;
  // The cut comes before the searches, so a mark beyond 63 characters has no effect.
  if (model.model_text.size() > 63) model.model_text.resize(63);
  if (model.model_text.find("-W2") != std::string::npos) model.wan_count = 2;
  if (model.model_text.find("-WF") != std::string::npos) model.wireless_bridge = true;
  return model;
}

}  // namespace zept::cfgd
