// Exercises the common modules as a program of the unit does, for the
// contract tests:
//   contract_probe unit-work          files, database, socket and log under the root
//   contract_probe unit-path PATH     prints the host path of a unit path
//   contract_probe route NAME         the gateway cli_get_route() finds
//   contract_probe log IDENT TEXT [N] N lines (default 1) at LOG_LOCAL0 | LOG_INFO
//   contract_probe sleep SECONDS      a scaled wait
//   contract_probe bind-udp PORT SECONDS   bind 127.0.0.1:PORT and hold it
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli_common_api.h"
#include "datagram.h"
#include "parsing.h"
#include "shell.h"
#include "sqlite_db.h"
#include "system_log.h"
#include "time_scale.h"
#include "unit_path.h"

using namespace zept;

static int unit_work() {
  int failures = 0;
  auto check = [&](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "failed: %s\n", what);
      ++failures;
    }
  };
  check(cli_set_key_value("/var/config/probe", "status", "enable") == 1, "set key");
  check(cli_set_key_value("/var/config/probe", "status", "disable") == 1, "set key again");
  check(cli_write_to_options_file("/var/config/probe_options", "port", std::string("80"), 0) ==
            "SUCCESS",
        "options");
  check(cli_write_to_options_file("/var/config/probe_options", "port", std::string("81"), 0) ==
            "SUCCESS",
        "options again");
  check(cli_add_line("/var/config/probe", "extra") == 1, "add line");
  check(cli_remove_line("/var/config/probe", "extra") == 1, "remove line");
  char model[64];
  detect_model_no(model, sizeof model);
  Database db;
  check(db.open("/var/Jobs/probe.db") == SQLITE_OK, "open database");
  check(db.exec("CREATE TABLE IF NOT EXISTS t (v text)") == SQLITE_OK, "create table");
  check(db.run("INSERT INTO t VALUES (?)", {std::string_view("x")}) == SQLITE_OK, "insert");
  db.close();
  UniqueFd socket = bind_unix_datagram("/var/run/PROBESOCK");
  check(socket.valid(), "bind unix socket");
  check(run_shell("touch " + shell_quote(unit_path("/var/tmp/probe-touched"))) == 0, "shell");
  log_open("probe", LOG_LOCAL0);
  log_text(LOG_INFO, "probe: unit work done");
  return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  use_c_locale();
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "unit-work") return unit_work();
  if (command == "route" && argc == 3) {
    std::string gateway;
    if (!cli_get_route(argv[2], gateway)) return 1;
    std::printf("%s\n", gateway.c_str());
    return 0;
  }
  if (command == "unit-path" && argc == 3) {
    std::printf("%s\n", unit_path(argv[2]).c_str());
    return 0;
  }
  if (command == "log" && (argc == 4 || argc == 5)) {
    log_open(argv[2], LOG_LOCAL0);
    int count = argc == 5 ? std::atoi(argv[4]) : 1;
    for (int i = 0; i < count; ++i) log_text(LOG_INFO, argv[3]);
    return 0;
  }
  if (command == "sleep" && argc == 3) {
    scaled_sleep(std::atof(argv[2]));
    return 0;
  }
  if (command == "bind-udp" && argc == 4) {
    UniqueFd fd = bind_udp_loopback(static_cast<uint16_t>(std::atoi(argv[2])));
    if (!fd) {
      std::printf("failed: %s\n", std::strerror(errno));
      return 1;
    }
    std::printf("bound\n");
    std::fflush(stdout);
    scaled_sleep(std::atof(argv[3]));
    return 0;
  }
  std::fprintf(stderr, "usage: contract_probe unit-work | unit-path P | log IDENT TEXT [N] | sleep S | bind-udp PORT S\n");
  return 2;
}
