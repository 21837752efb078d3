// How long sending waits for the modem. By default the waits of the AT+CMGS
// dialogue are fixed: 1 s after the command, after the prompt starts to
// arrive, after the body and after the answer starts to arrive. With answer
// pacing on (the key "fast_pacing" of the modem's settings file
// /var/config/mdm<N>_initstrings set to "enable"; default "disable") each
// wait ends as soon as what it waits for has come, the fixed time being its
// limit, and a read for unsolicited messages waits only when one is coming.
#pragma once

#include <string>
#include <string_view>

namespace zept::mlink {

struct Pacing {
  bool answer_paced = false;
};

inline constexpr const char* kFastPacingKey = "fast_pacing";

// Reads the setting from the modem's settings file (off when missing).
void read_pacing_setting();

// The wait after a command or a body was written: `seconds`, or with answer
// pacing until the answer starts to arrive.
void pause_for_answer(int fd, double seconds);

// Reads an answer whose first bytes are on the line: after `seconds`, in one
// read of at most 2047 bytes; with answer pacing as soon as `complete` holds
// of what came, after `seconds` at most. Bytes read (0 possible), or -1.
using AnswerComplete = bool (*)(std::string_view);
long read_paced_answer(int fd, double seconds, AnswerComplete complete, std::string& out);

// The wait before reading unsolicited messages: `seconds`, so that a message
// that started arriving is read whole; with answer pacing none when nothing
// is on the line. False when there is nothing to read.
bool pause_for_unsolicited(int fd, double seconds);

}  // namespace zept::mlink
