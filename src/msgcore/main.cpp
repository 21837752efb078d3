// msgcore: the unit's central daemon. Start-up in its fixed order, then the
// event loop until SIGTERM.
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "address_book.h"
#include "datagram.h"
#include "event_loop.h"
#include "msgcore_server.h"
#include "parsing.h"
#include "shared_memory.h"
#include "shell.h"
#include "signals.h"
#include "startup_files.h"
#include "startup_loaders.h"
#include "system_log.h"
#include "time_scale.h"
#include "wire/endpoints.h"

using namespace zept;
using namespace zept::msgcore;

namespace {

void bind_failed() { std::fprintf(stderr, "bind fails in msgcore\n"); }

// Closes the job database and detaches the modem segment, then ends.
[[noreturn]] void terminate_server(MsgcoreServer* server, SharedSegment& modem_flags, int status) {
  // std::exit does not destroy main's local objects, so the database and the segment are released
  // by hand here. The server pointer is null when the database could not be opened.
  if (server) server->queue.close();
  modem_flags.detach();
  std::exit(status);
}

}  // namespace

int main() {
  use_c_locale();
  ab_mark_loading();
  log_open("modem", LOG_LOCAL0);
  install_startup_handlers();

  // Fixed at one, while the status segment below is sized from the model, so the two numbers can
  // differ.
  const int modem_count = 1;
  write_wireless_modems(modem_count);

  // One byte per modem of this model; mlink marks its modem usable there.
  const size_t modem_bytes = static_cast<size_t>(modem_count_from_model());
  SharedSegment modem_flags = SharedSegment::create_or_reuse(endpoints::kModemStatusKey, modem_bytes, 0666);
  if (!modem_flags.valid()) return 0;
  // The flags are the character '0', not zero bytes. Writing them at each start drops whatever a
  // reused segment still held.
  std::memset(modem_flags.bytes(), '0', modem_bytes);

  // An mlink left from an earlier run is killed before the new pid file is made and before a new
  // mlink is spawned further down.
  run_shell("killall -9 mlink msntp 1>/dev/null 2>/dev/null");
  if (!create_mlink_pid_file()) return 0;
  prepare_startup_files();
  load_address_book_at_startup();
  read_dialing_limit_at_startup();

  // The server owns the sockets that carry its outgoing datagrams.
  auto outlets_holder = std::make_unique<SocketOutlets>();
  // The raw pointer is kept because ownership passes to the server on the next line. The open
  // sockets are put into this same object later, so nothing may be sent through it before then.
  SocketOutlets* outlets = outlets_holder.get();
  MsgcoreServer server(std::move(outlets_holder));
  server.modem_count = modem_count;
  if (server.queue.init_sqlite() != SQLITE_OK) terminate_server(nullptr, modem_flags, 1);

  SharedSegment high_priority = SharedSegment::create(endpoints::kHighPriorityKey, endpoints::kHighPrioritySegmentSize, 0777);
  if (!high_priority.valid()) terminate_server(&server, modem_flags, 1);
  // The queue takes over this segment, which is why terminate_server detaches just the modem
  // flags.
  server.queue.attach_high_priority_flags(std::move(high_priority));
  server.queue.init_counters_from_table();
  server.queue.recover_handed_jobs();

  UniqueFd outbox_sender = bind_unix_datagram(endpoints::kOutboxSenderSocket);
  if (!outbox_sender) return bind_failed(), 0;
  UniqueFd inbox_sender = bind_unix_datagram(endpoints::kInboxSenderSocket);
  if (!inbox_sender) return bind_failed(), 0;
  UniqueFd lb_fd = bind_udp_loopback(endpoints::kLoadBalancerPort);
  if (!lb_fd) return bind_failed(), 0;
  UniqueFd spreader_fd = unbound_udp();
  if (!spreader_fd) return 0;
  UniqueFd gui_fd = bind_udp_loopback(endpoints::kGuiPort);
  if (!gui_fd) return bind_failed(), 0;
  UniqueFd mlink_fd = bind_unix_datagram(endpoints::kMsgcoreSocket);
  if (!mlink_fd) return bind_failed(), 0;
  // Has to run before spreader_fd is moved into the outlets. The labels differ from the variable
  // names: lb_handler_fd is the balancer's socket, lb_fd the spreader's and readfd the one mlink
  // sends to.
  std::fprintf(stderr,
               "debug: %s: %d: %s: sql_sockfd:%d, inboxsql_sockfd:%d, lb_handler_fd:%d, lb_fd:%d, "
               "gui_handler_fd:%d, readfd:%d\n",
               __FILE_NAME__, __LINE__, __func__, outbox_sender.get(), inbox_sender.get(),
               lb_fd.get(), spreader_fd.get(), gui_fd.get(), mlink_fd.get());

  UniqueFd mlink_sender = unbound_udp();
  if (!mlink_sender) return 0;
  *outlets = SocketOutlets(std::move(mlink_sender), std::move(spreader_fd), endpoints::kSpreaderPort);

  // The server gets bare descriptor numbers. The UniqueFd objects stay in main and must live as
  // long as the loop runs.
  server.outbox_sender_fd = outbox_sender.get();
  server.inbox_sender_fd = inbox_sender.get();
  register_core_commands(server);
  server.modem_enabled = MsgcoreServer::read_modem_status(0);
  // The socket held by mlink_fd is bound by now, so a newly spawned mlink finds a receiver for its
  // first datagram.
  if (server.modem_enabled) server.supervisor.spawn_mlink_for_modem(kFirstModemDevice);

  scaled_setitimer(ITIMER_REAL, 1, 0);
  std::fprintf(stderr, "debug: %s: %d: %s: Before mlink_mon\n", __FILE_NAME__, __LINE__, __func__);
  install_child_handler();
  // The order is transceiver, GUI, balancer. These are plain descriptor numbers, so swapping two
  // of them would still compile.
  EventLoop loop(server, LoopSockets{mlink_fd.get(), gui_fd.get(), lb_fd.get()});
  loop.start_waiting_on_select();

  // SIGTERM ends the loop: the termination handler's work, status 1.
  terminate_server(&server, modem_flags, 1);
}
