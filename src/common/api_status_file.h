// The interface message status file /var/config/api_stat.st as a file: the
// place of each message's record (layout in wire/api_status_record.h). The
// send interface writes a message's first record, msgcore rewrites it as
// the message goes on, the pages and the status query read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "unique_fd.h"
#include "wire/api_status_record.h"

namespace zept {

// The record's time fields set to the local time now.
void stamp_local_time(ApiStatusRecord& record);

class ApiStatusFile {
 public:
  // Opens the status file for reading and writing. With `create` a missing
  // file is made (header only). None when it cannot be opened.
  static std::optional<ApiStatusFile> open(bool create);
  // Opens it for reading only (the queries).
  static std::optional<ApiStatusFile> open_for_reading();

  // The message id of the first record; none when the file holds no record.
  std::optional<uint32_t> first_id() const;
  // The message id of the last whole record; none when there is none.
  std::optional<uint32_t> last_id() const;
  // The record of `message_id`; none when the file holds none for it.
  std::optional<ApiStatusRecord> read(uint32_t message_id) const;
  // Writes the record at its message id's place (a file without records
  // takes it as its first). False for an id below the first record's or
  // when the write fails (errno tells why).
  bool write(const ApiStatusRecord& record);

 private:
  explicit ApiStatusFile(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace zept
