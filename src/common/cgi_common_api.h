// The web programs' side of the unit: the session check and the command
// client through which a logged-in user's commands reach cfgd (settings) and
// msgcore (GUI commands).
#pragma once

#include <string>
#include <string_view>

namespace zept {

// Unit seconds the client waits for a reply before it answers "TIMEOUT".
inline constexpr double kCommandReplyWait = 10;

// 1 when a session of this user id is in the session file, else -1.
int check_userid(int id);

// The user name of the first session with this id; false (and `out`
// unchanged) when there is none or the id is negative.
bool get_username_for_userid(int id, std::string& out);

// True for the commands that go to msgcore's GUI port ("get-sms", "add-sms",
// "send-sms", ...); everything else goes to cfgd.
bool is_gui_command(std::string_view command);

// Sends one command on behalf of user `id` and returns the reply: "TIMEOUT"
// when the id has no session (nothing is sent) or no reply comes in time.
// GUI commands have every "*^*" turned into a space first. With `no_wait` a
// configuration command is only sent and "SUCCESS" returned.
std::string cli_set_parameter(std::string_view command, int id, bool no_wait = false);

// Every occurrence of `mark` in `text` replaced by one space.
std::string replace_percent_with_space(std::string_view text, std::string_view mark);

}  // namespace zept
