// The files msgcore owns (unit paths). Its sockets, ports and shared-memory
// keys are in wire/endpoints.h.
#pragma once

namespace zept::msgcore {

// The paths here are names under the unit's root, so code that opens them itself first passes them
// through unit_path().
inline constexpr const char* kJobDatabase = "/var/Jobs/PendingJobs.db";
inline constexpr const char* kJobTable = "job_table";
inline constexpr const char* kJobFullMarker = "/var/Jobs/jobfull";
inline constexpr const char* kJobStatsFile = "/var/run/job_stats_file";
inline constexpr const char* kQueryTraceFile = "/var/run/query";
inline constexpr const char* kWirelessModemsFile = "/var/run/wirelessmodems";
// Differs from the trace file's name below by two letters ("flag" and "flg"); the two are separate
// files.
inline constexpr const char* kSaveFlagFile = "/var/run/save_flag_file";
inline constexpr const char* kSaveTraceFile = "/var/run/save_flg_file";
inline constexpr const char* kSmsStatsFile = "/var/config/sms_stats_file";
inline constexpr const char* kTriggerStatsFile = "/var/run/trig_stat";
inline constexpr const char* kMlinkProgram = "/bin/mlink";
inline constexpr const char* kTimeClient = "/bin/msntp";
inline constexpr const char* kStatsCleanupScript = "/sbin/api_stats_cleanup";
inline constexpr const char* kFirstModemDevice = "/dev/ttyS0";
// A printf format that takes one int, counted from 0: modem 0 gives
// "/var/config/mdm0_initstrings".
inline constexpr const char* kModemInitStrings = "/var/config/mdm%d_initstrings";

}  // namespace zept::msgcore
