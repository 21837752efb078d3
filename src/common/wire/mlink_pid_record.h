// The 20-byte records of /var/run/mlink_pid_file, one per modem:
//   bytes 0-15 device name (NUL-padded), 16-17 pid (uint16 big-endian),
//   18-19 dial-out flag (uint16 big-endian, 1 while the line is lent out).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zept {

struct MlinkPidRecord {
  std::string device;
  uint16_t pid = 0;
  uint16_t dialout = 0;
};

inline constexpr size_t kMlinkPidRecordSize = 20;
inline constexpr size_t kMlinkPidDeviceSize = 16;
inline constexpr const char* kMlinkPidFile = "/var/run/mlink_pid_file";

std::string encode_mlink_pid_record(const MlinkPidRecord& record);
// False when fewer than 20 bytes are given.
bool decode_mlink_pid_record(std::string_view bytes, MlinkPidRecord& record);

// Reads / rewrites record `index` (0-based) of a pid file at a unit path, in
// place. False when the file cannot be opened or is too short to read.
bool read_mlink_pid_record(std::string_view path, size_t index, MlinkPidRecord& record);
bool write_mlink_pid_record(std::string_view path, size_t index, const MlinkPidRecord& record);

}  // namespace zept
