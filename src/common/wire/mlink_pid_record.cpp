#include "wire/mlink_pid_record.h"

#include <fcntl.h>
#include <unistd.h>

#include "big_endian.h"
#include "unique_fd.h"
#include "unit_path.h"

namespace zept {

std::string encode_mlink_pid_record(const MlinkPidRecord& record) {
  std::string out(kMlinkPidRecordSize, '\0');
  std::string_view device = std::string_view(record.device).substr(0, kMlinkPidDeviceSize);
  out.replace(0, device.size(), device);
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  put_be16(bytes + 16, record.pid);
  put_be16(bytes + 18, record.dialout);
  return out;
}

bool decode_mlink_pid_record(std::string_view bytes, MlinkPidRecord& record) {
  if (bytes.size() < kMlinkPidRecordSize) return false;
  std::string_view device = bytes.substr(0, kMlinkPidDeviceSize);
  record.device = std::string(device.substr(0, device.find('\0')));
  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
  record.pid = get_be16(raw + 16);
  record.dialout = get_be16(raw + 18);
  return true;
}

bool read_mlink_pid_record(std::string_view path, size_t index, MlinkPidRecord& record) {
  UniqueFd fd(::open(unit_path(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  char bytes[kMlinkPidRecordSize];
  ssize_t got = ::pread(fd.get(), bytes, sizeof bytes, static_cast<off_t>(index * kMlinkPidRecordSize));
  if (got != static_cast<ssize_t>(sizeof bytes)) return false;
  return decode_mlink_pid_record(std::string_view(bytes, sizeof bytes), record);
}

bool write_mlink_pid_record(std::string_view path, size_t index, const MlinkPidRecord& record) {
  UniqueFd fd(::open(unit_path(path).c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return false;
  std::string bytes = encode_mlink_pid_record(record);
  return ::pwrite(fd.get(), bytes.data(), bytes.size(),
                  static_cast<off_t>(index * kMlinkPidRecordSize)) ==
         static_cast<ssize_t>(bytes.size());
}

}  // namespace zept
