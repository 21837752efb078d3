/*
 * Adds no rows to the command table, as the registration body is empty.
 */
#include "modem_commands.h"

#include "msgcore_server.h"

namespace zept::msgcore {

void register_modem_commands(MsgcoreServer&) {}

}  // namespace zept::msgcore
