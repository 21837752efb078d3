#include "maintenance_handlers.h"

namespace zept::cfgd {

std::string ping_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string traceroute_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string get_version_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string get_debugversion_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string save_config_and_reboot(const CommandWords&, CfgdContext&) { return kError; }

std::string save_the_config(const CommandWords&, CfgdContext&) { return kError; }

std::string reboot_the_box(const CommandWords&, CfgdContext&) { return kError; }

std::string restore_default_config_and_reboot(const CommandWords&, CfgdContext&) { return kError; }

std::string restore_default_sms_config_and_reboot(const CommandWords&, CfgdContext&) { return kError; }

std::string upgrade_stat(const CommandWords&, CfgdContext&) { return kError; }

}  // namespace zept::cfgd
