// The job file that msgcore writes for a transceiver and the transceiver
// reads, one recipient at a time:
//   int32 recipient count, int32 encoding, int32 text length (big-endian),
//   the text, then one 50-byte NUL-padded destination number per recipient
//   up to the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zept {

// The fixed part (its layout table is in job_file.cpp).
struct JobFileHeader {
  int32_t recipient_count = 0;
  int32_t encoding = 0;
  int32_t text_length = 0;
};

inline constexpr size_t kJobFileHeaderSize = 12;
inline constexpr size_t kJobRecipientSize = 50;

std::string encode_job_header(const JobFileHeader& header);
// False when fewer than kJobFileHeaderSize bytes are given.
bool decode_job_header(std::string_view bytes, JobFileHeader& header);

// One recipient record (the number cut to 49 characters so a NUL follows).
std::string encode_recipient(std::string_view number);
// The number of a record: its text up to the first NUL.
std::string decode_recipient(std::string_view record);

struct JobFile {
  int32_t encoding = 0;
  std::string text;
  std::vector<std::string> recipients;
  // Written as the count; by default the number of recipients.
  std::optional<int32_t> recipient_count;
};

std::string encode_job_file(const JobFile& job);
// The whole file; none when the header or the text is cut short. A cut last
// recipient record is left out.
std::optional<JobFile> decode_job_file(std::string_view bytes);

// Writes a job file at a unit path (unit_path() applied). False on failure.
bool write_job_file(std::string_view path, const JobFile& job);

}  // namespace zept
