/*
 * Keeps one fixed-size record per message in the status file and finds it by arithmetic on the
 * message id instead of a search. The id of the first record is the base of every offset, so
 * reading, writing and finding the last id all begin by fetching it from the file. The object owns
 * the descriptor.
 */
#include "api_status_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "fd_io.h"
#include "unit_path.h"

namespace zept {

void stamp_local_time(ApiStatusRecord& record) {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  record.seconds = local.tm_sec;
  record.minutes = local.tm_min;
  record.hours = local.tm_hour;
  record.day_of_month = local.tm_mday;
  record.month = local.tm_mon;
  // The fields keep the conventions of struct tm: months count from 0 and years from 1900.
  record.years_since_1900 = local.tm_year;
  record.day_of_week = local.tm_wday;
  record.day_of_year = local.tm_yday;
  record.daylight_saving = local.tm_isdst;
  record.utc_offset = static_cast<int32_t>(local.tm_gmtoff);
}

std::optional<ApiStatusFile> ApiStatusFile::open(bool create) {
  const std::string path = unit_path(kApiStatusFile);
  // A file made here is still empty; write() adds the header together with the first record.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0644));
  if (!fd) return std::nullopt;
  return ApiStatusFile(std::move(fd));
}

std::optional<ApiStatusFile> ApiStatusFile::open_for_reading() {
  const std::string path = unit_path(kApiStatusFile);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return std::nullopt;
  return ApiStatusFile(std::move(fd));
}

// A file too short for the header and one whole record gives none, which write() takes as a file
// without records.
std::optional<uint32_t> ApiStatusFile::first_id() const {
  std::optional<std::string> bytes = read_exact_at(fd_.get(), kApiStatusRecordSize, kApiStatusHeaderSize);
  std::optional<ApiStatusRecord> first = bytes ? decode_api_status_record(*bytes) : std::nullopt;
  if (!first) return std::nullopt;
  return first->message_id;
}

std::optional<uint32_t> ApiStatusFile::last_id() const {
  std::optional<uint32_t> first = first_id();
  struct stat info {};
  if (!first || ::fstat(fd_.get(), &info) != 0) return std::nullopt;
  // The division drops a record cut short at the end. With first id 100 and three and a half
  // records, the result is 100 + 3 - 1 = 102. The subtraction relies on first_id() having just
  // read a whole record behind the header.
  const uint64_t records = (static_cast<uint64_t>(info.st_size) - kApiStatusHeaderSize) / kApiStatusRecordSize;
  return static_cast<uint32_t>(*first + records - 1);
}

std::optional<ApiStatusRecord> ApiStatusFile::read(uint32_t message_id) const {
  std::optional<uint32_t> first = first_id();
  // Smaller ids are refused before the offset is worked out, since they would lie in front of the
  // first record.
  if (!first || message_id < *first) return std::nullopt;
  const off_t offset = static_cast<off_t>(api_status_record_offset(*first, message_id));
  std::optional<std::string> bytes = read_exact_at(fd_.get(), kApiStatusRecordSize, offset);
  std::optional<ApiStatusRecord> record = bytes ? decode_api_status_record(*bytes) : std::nullopt;
  // A place the file grew over without a record holds zeros, not this id.
  if (!record || record->message_id != message_id) return std::nullopt;
  return record;
}

bool ApiStatusFile::write(const ApiStatusRecord& record) {
  std::optional<uint32_t> first = first_id();
  if (first && record.message_id < *first) {
    errno = EINVAL;
    return false;
  }
  if (!first) {
    // The header goes first, so the record lies where every reader looks.
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return false;
    // A header that is already complete is left alone; a missing or cut one is written as zeros.
    if (static_cast<size_t>(info.st_size) < kApiStatusHeaderSize &&
        !write_all_at(fd_.get(), std::string(kApiStatusHeaderSize, '\0'), 0))
      return false;
  }
  // In a file without records the new record's own id becomes the base, so it lands directly
  // behind the header. From then on no smaller id can be stored.
  const off_t offset = static_cast<off_t>(api_status_record_offset(first.value_or(record.message_id), record.message_id));
  return write_all_at(fd_.get(), encode_api_status_record(record), offset);
}

}  // namespace zept
