// The files, sockets and ports msgcore owns or talks to (unit paths).
#pragma once

#include <cstdint>

namespace zept::msgcore {

inline constexpr const char* kJobDatabase = "/var/Jobs/PendingJobs.db";
inline constexpr const char* kJobTable = "job_table";
inline constexpr const char* kJobFullMarker = "/var/Jobs/jobfull";
inline constexpr const char* kJobStatsFile = "/var/run/job_stats_file";
inline constexpr const char* kQueryTraceFile = "/var/run/query";
inline constexpr const char* kWirelessModemsFile = "/var/run/wirelessmodems";
inline constexpr const char* kSaveFlagFile = "/var/run/save_flag_file";
// Spelled "flg", one letter short of kSaveFlagFile above; the two name separate files.
inline constexpr const char* kSaveTraceFile = "/var/run/save_flg_file";
inline constexpr const char* kInitAddressBookMarker = "/var/run/init_address_book";
inline constexpr const char* kSmsStatsFile = "/var/config/sms_stats_file";
inline constexpr const char* kTriggerStatsFile = "/var/run/trig_stat";
inline constexpr const char* kMlinkProgram = "/bin/mlink";
inline constexpr const char* kTimeClient = "/bin/msntp";
inline constexpr const char* kStatsCleanupScript = "/sbin/api_stats_cleanup";
inline constexpr const char* kFirstModemDevice = "/dev/ttyS0";
// A printf format, not a path: the %d must be filled in with a modem number before use.
inline constexpr const char* kModemInitStrings = "/var/config/mdm%d_initstrings";

inline constexpr const char* kMlinkSocket = "/var/run/UNIXSOCKET";
// The address the sending socket is bound to. The records themselves go to /var/run/SQL_SMS,
// kOutboxAddSocket in outbox_handover.h.
inline constexpr const char* kOutboxSenderSocket = "/var/run/SQL_SMSTEMP";
inline constexpr const char* kInboxSenderSocket = "/var/run/INBOXSQL_SMSTEMP";

inline constexpr uint16_t kGuiPort = 20205;
inline constexpr uint16_t kLoadBalancerPort = 20207;
// A destination port: SocketOutlets sends to the spreader, whereas main binds the GUI and balancer
// ports for itself.
inline constexpr uint16_t kSpreaderPort = 20208;

// The port table and the range check in outlets.cpp also stop at eight modems but do not use this
// constant, so all three must change together.
inline constexpr int kMaxModems = 8;
inline constexpr int kModemStatusKey = 99;
inline constexpr int kHighPriorityKey = 12;
inline constexpr size_t kHighPrioritySegmentSize = 18;

}  // namespace zept::msgcore
