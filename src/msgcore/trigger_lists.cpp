/*
 * Accepts notices about removed or changed senders and groups and ignores them, so calling these
 * has no effect.
 */
#include "trigger_lists.h"

namespace zept::msgcore {

void trigger_sender_removed(std::string_view, std::string_view) {}
void trigger_sender_replaced(std::string_view, std::string_view, std::string_view,
                             std::string_view) {}
void trigger_group_removed(std::string_view) {}
void trigger_group_renamed(std::string_view, std::string_view) {}

}  // namespace zept::msgcore
