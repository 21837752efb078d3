// msgcore's event loop: waits on its three input sockets (transceiver, GUI
// port, load balancer) with a 2-second timeout and acts on signal flags
// between passes.
#pragma once

#include "gui_pairing.h"
#include "msgcore_server.h"

namespace zept::msgcore {

struct LoopSockets {
  int mlink = -1;  // UNIX "/var/run/UNIXSOCKET"
  int gui = -1;    // UDP 20205
  int lb = -1;     // UDP 20207
};

class EventLoop {
 public:
  EventLoop(MsgcoreServer& server, LoopSockets sockets) : server_(server), sockets_(sockets) {}

  // One pass: wait up to `timeout_seconds` (unit time), act on the flags and
  // on what is readable. False once SIGTERM asked the server to stop.
  bool run_pass(double timeout_seconds = 2.0);
  // Passes until SIGTERM.
  void start_waiting_on_select();

  void handle_mlink_datagram();
  void handle_gui_commands();
  void handle_lb_datagram();
  void handle_save_flag();

 private:
  MsgcoreServer& server_;
  LoopSockets sockets_;
  GuiPairing pairing_;
};

}  // namespace zept::msgcore
