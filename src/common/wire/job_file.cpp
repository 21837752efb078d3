/*
 * Converts a job between its struct and the bytes of its file, and writes that file. The fixed
 * header goes through one field table in both directions; the text and the recipient records
 * behind it are joined and cut by hand. The encoder takes the text length from the text itself,
 * and the decoder depends on it to find the first recipient.
 */
#include "wire/job_file.h"

#include <fstream>

#include "wire/fixed_layout.h"
#include "unit_path.h"

namespace zept {

namespace {

// The fixed part, described once: writer and reader both walk this table.
constexpr FixedField<JobFileHeader> kHeaderFields[] = {
    {"recipient_count", 0, 4, &JobFileHeader::recipient_count},
    {"encoding", 4, 4, &JobFileHeader::encoding},
    {"text_length", 8, 4, &JobFileHeader::text_length},
};
static_assert(fixed_layout_is_sound(kHeaderFields, kJobFileHeaderSize));

}  // namespace

std::string encode_job_header(const JobFileHeader& header) {
  return encode_fixed(header, kJobFileHeaderSize, kHeaderFields);
}

bool decode_job_header(std::string_view bytes, JobFileHeader& header) {
  return decode_fixed(bytes, kJobFileHeaderSize, kHeaderFields, header);
}

std::string encode_recipient(std::string_view number) {
  std::string record(kJobRecipientSize, '\0');
  number = number.substr(0, kJobRecipientSize - 1);
  // Overwrites as many bytes as it inserts, so the record keeps its fixed size and its NUL
  // padding.
  record.replace(0, number.size(), number);
  return record;
}

std::string decode_recipient(std::string_view record) {
  record = record.substr(0, kJobRecipientSize);
  return std::string(record.substr(0, record.find('\0')));
}

std::string encode_job_file(const JobFile& job) {
  JobFileHeader header;
  // An explicit count wins, even if it differs from the number of records written.
  header.recipient_count =
      job.recipient_count.value_or(static_cast<int32_t>(job.recipients.size()));
  header.encoding = job.encoding;
  header.text_length = static_cast<int32_t>(job.text.size());
  std::string out = encode_job_header(header);
  out += job.text;
  for (const std::string& number : job.recipients) out += encode_recipient(number);
  return out;
}

std::optional<JobFile> decode_job_file(std::string_view bytes) {
  JobFileHeader header;
  if (!decode_job_header(bytes, header)) return std::nullopt;
  // The sign is tested first because a negative length would become huge as size_t.
  // decode_job_header has already refused fewer than 12 bytes, so the subtraction cannot wrap.
  if (header.text_length < 0 ||
      static_cast<size_t>(header.text_length) > bytes.size() - kJobFileHeaderSize)
    return std::nullopt;
  JobFile job;
  job.encoding = header.encoding;
  job.recipient_count = header.recipient_count;
  job.text = std::string(bytes.substr(kJobFileHeaderSize, static_cast<size_t>(header.text_length)));
  // The bytes left decide how many records are read, not recipient_count. With a text of 5 bytes
  // in a file of 120, records start at 17 and 67, and the 3 bytes from 117 are left out.
  for (size_t at = kJobFileHeaderSize + static_cast<size_t>(header.text_length);
       bytes.size() - at >= kJobRecipientSize; at += kJobRecipientSize)
    job.recipients.push_back(decode_recipient(bytes.substr(at, kJobRecipientSize)));
  return job;
}

bool write_job_file(std::string_view path, const JobFile& job) {
  std::ofstream out(unit_path(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::string bytes = encode_job_file(job);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here makes a failed write of buffered bytes show in the result.
  return static_cast<bool>(out.flush());
}

}  // namespace zept
