/*
 * Converts modem records between struct and bytes, and reads or rewrites a single one inside a
 * file. Both directions use the one field table, so they agree on the layout. The file functions
 * open the file anew for each call and reach a record by its index.
 */
#include "wire/mlink_pid_record.h"

#include <fcntl.h>
#include <unistd.h>

#include "unique_fd.h"
#include "unit_path.h"
#include "wire/fixed_layout.h"

namespace zept {

namespace {

constexpr FixedField<MlinkPidRecord, std::string> kFields[] = {
    {"device", 0, kMlinkPidDeviceSize, &MlinkPidRecord::device},
    {"pid", 16, 2, &MlinkPidRecord::pid},
    {"dialout", 18, 2, &MlinkPidRecord::dialout},
};
static_assert(fixed_layout_is_sound(kFields, kMlinkPidRecordSize));

}  // namespace

std::string encode_mlink_pid_record(const MlinkPidRecord& record) {
  return encode_fixed(record, kMlinkPidRecordSize, kFields);
}

bool decode_mlink_pid_record(std::string_view bytes, MlinkPidRecord& record) {
  return decode_fixed(bytes, kMlinkPidRecordSize, kFields, record);
}

bool read_mlink_pid_record(std::string_view path, size_t index, MlinkPidRecord& record) {
  UniqueFd fd(::open(unit_path(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  char bytes[kMlinkPidRecordSize];
  // Records lie back to back, so index 2 starts at byte 40. An index past the end yields fewer
  // than 20 bytes and fails below.
  ssize_t got = ::pread(fd.get(), bytes, sizeof bytes, static_cast<off_t>(index * kMlinkPidRecordSize));
  if (got != static_cast<ssize_t>(sizeof bytes)) return false;
  return decode_mlink_pid_record(std::string_view(bytes, sizeof bytes), record);
}

bool write_mlink_pid_record(std::string_view path, size_t index, const MlinkPidRecord& record) {
  // Neither O_CREAT nor O_TRUNC: a missing file is a failure, and the other records stay as they
  // are.
  UniqueFd fd(::open(unit_path(path).c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return false;
  std::string bytes = encode_mlink_pid_record(record);
  return ::pwrite(fd.get(), bytes.data(), bytes.size(),
                  static_cast<off_t>(index * kMlinkPidRecordSize)) ==
         static_cast<ssize_t>(bytes.size());
}

}  // namespace zept
