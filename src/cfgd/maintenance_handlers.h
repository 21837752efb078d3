// cfgd handlers: Whole-unit actions: save, reboot, factory defaults, versions, network diagnostics.
#pragma once

#include <string>

#include "cfgd_context.h"

namespace zept::cfgd {

// Both diagnostics take "set" as their verb and answer kError to words they do not accept.
std::string ping_handler(const CommandWords& words, CfgdContext& context);
std::string traceroute_handler(const CommandWords& words, CfgdContext& context);
std::string get_version_handler(const CommandWords& words, CfgdContext& context);
// Empty unless the debug marker file exists.
std::string get_debugversion_handler(const CommandWords& words, CfgdContext& context);
// This handler and the four after it act on "set" alone; another verb gets kSuccess and changes
// nothing.
std::string save_config_and_reboot(const CommandWords& words, CfgdContext& context);
std::string save_the_config(const CommandWords& words, CfgdContext& context);
std::string reboot_the_box(const CommandWords& words, CfgdContext& context);
std::string restore_default_config_and_reboot(const CommandWords& words, CfgdContext& context);
std::string restore_default_sms_config_and_reboot(const CommandWords& words, CfgdContext& context);
// Answers "0" while the upgrade marker exists and "1" otherwise, whatever the words.
std::string upgrade_stat(const CommandWords& words, CfgdContext& context);

}  // namespace zept::cfgd
