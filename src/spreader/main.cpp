// spreader: the load balancer of a master unit. Hands the master's queued
// jobs to slave units by load while the master has more work than modems.
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "balancer.h"
#include "debug_log.h"
#include "master_load.h"
#include "msgcore_link.h"
#include "settings.h"
#include "shared_memory.h"
#include "shell.h"
#include "signals.h"
#include "system_log.h"
#include "unit_path.h"
#include "wire/endpoints.h"

namespace {

using namespace zept::spreader;

// Removes the load table file, so no reader takes it for live state, and detaches the segment by
// hand, because std::exit does not destroy the local objects of main.
[[noreturn]] void end_on_term(zept::SharedSegment& modems) {
  std::remove(zept::unit_path(kLoadTableFile).c_str());
  modems.detach();
  debug_log("debug: Received SIGTERM Signal\nEnding load balancer...\n");
  std::exit(0);
}

}  // namespace

int main() {
  zept::use_c_locale();
  zept::log_open("lb", LOG_LOCAL0);
  debug_log("debug: Starting load balancer...\n");
  debug_log("debug: spreader syslog enabled\n");
  install_signal_handlers();

  LoadTable table;
  // Settings come first: when they are not usable, the process leaves with status 0 before it
  // binds a port or attaches memory.
  if (load_lb_conf(table) != StartSettings::usable) return 0;
  write_load_table_file(table);
  write_job_stats_file(table);

  UdpMsgcoreLink msgcore;
  if (!msgcore.valid()) return 1;
  pause_for(kStartPause);

  std::optional<int> modems = model_modem_count();
  if (!modems) {
    debug_printf("debug: %s: %d: %s: Unable to Open %s file", __FILE_NAME__, __LINE__, __func__, kModelFile);
    return 0;
  }
  zept::SharedSegment modem_flags =
      zept::SharedSegment::attach(zept::endpoints::kModemStatusKey, static_cast<size_t>(*modems), true);
  if (!modem_flags.valid()) {
    zept::log_printf(LOG_ERR, "no modem status segment of %d bytes (is msgcore running?)", *modems);
    return 1;
  }

  BalancerSetup setup;
  setup.modem_count = *modems;
  setup.modem_bytes = modem_flags.bytes();
  // Hands over the function itself, not a size measured once at start.
  setup.queue_bytes = job_queue_bytes;
  Balancer balancer(table, msgcore, setup);
  while (true) {
    // Both flags are tested between rounds, stop first, so a reload still pending is dropped when
    // the process is to end.
    if (stop_requested()) end_on_term(modem_flags);
    if (take_reload_request()) {
      if (!apply_lb_change(table)) return 0;
      write_load_table_file(table);
      write_job_stats_file(table);
    }
    // A signal cuts this pause short, so the next pass handles it without waiting out the time
    // that round() returned.
    pause_for(balancer.round());
  }
}
