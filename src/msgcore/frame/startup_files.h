// The files msgcore writes when it starts (unit paths under the root).
#pragma once

namespace zept::msgcore {

// /var/run/wirelessmodems for `modem_count` modems: "/dev/ttyS0\n" for one,
// else one "/dev/ttyMU1<letter>" line per modem. False when it cannot be written.
bool write_wireless_modems(int modem_count);
// /var/run/mlink_pid_file as 152 zero bytes.
bool create_mlink_pid_file();
// /var/Jobs and the zeroed statistics files when they are missing.
void prepare_startup_files();

}  // namespace zept::msgcore
