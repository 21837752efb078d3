/*
 * Yields an empty action whatever the parameters; running one does nothing.
 */
#include "trigger_actions.h"

namespace zept::msgcore {

TriggerAction build_trigger_action(const ActionParameters&) { return {}; }

void run_trigger_action(const TriggerAction&) {}

}  // namespace zept::msgcore
