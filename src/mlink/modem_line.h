// The serial line and the AT primitives. Every command written is followed by
// CR LF; every command and every answer goes to the live log; every answer
// read passes check_response_for_events.
#pragma once

#include <string>
#include <string_view>

#include "fd_io.h"

namespace zept::mlink {

// The AT engine's guards. A dialogue that is busy owns the line (the sweep
// of stored messages waits for it); a reset or an init sequence asked for
// from inside itself is the same one.
struct AtEngine {
  bool busy = false;
  int reset_depth = 0;
  int init_depth = 0;
};

// Opens and sets up the serial line named by the tty name (a unit path):
// raw, 115200 8N1, RTS/CTS. The descriptor, or -1.
int getserialfd();

// The command and "\r\n". 0, or -1 when a write failed.
int write_command(int fd, std::string_view command);
// Writes all bytes; false on failure.
using zept::write_all;

// Waits for the line to be readable (unit seconds), waits one second more and
// reads at most size-1 bytes into `out`. Bytes read (0 possible), or -1.
long read_from_modem(int fd, std::string& out, size_t size, double timeout_seconds);

// Reads what is waiting at once (at most 2047 bytes); "" when nothing.
std::string read_now(int fd, size_t size = 2048);

// Collects an answer until a final result code. Its length, -1 (no valid
// answer) or -2 (read error).
long wait_for_response(int fd, std::string& out, size_t size, std::string_view marker,
                       double timeout_seconds);

void issue_command_to_modem(std::string_view command);
int issue_command_and_wait_for_OK(int fd, std::string_view command);
int issue_command_and_return_OK_response(int fd, std::string_view command, std::string& out,
                                         size_t size);

// Sleeps in unit time, writing the statistics file when asked meanwhile.
void pause_unit(double seconds);
// Waits for the line to be readable (resumed when interrupted). 1 or 0.
int wait_for_line(int fd, double seconds);

// Seconds of unit time since a monotonic_seconds() stamp.
double unit_seconds_since(double stamp);

// Live log lines.
void live_send(std::string_view text);
void live_recv(std::string_view text);

// Initialisation.
extern const char* const kInitCommands[8];
int issue_init_commands(int fd);
int init_modem(int fd);
void read_initstrings();
int resetmodem(int fd, std::string_view command);

}  // namespace zept::mlink
