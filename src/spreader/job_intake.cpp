/*
 * Loads a job file into memory, deletes it, and decodes the bytes in order: a fixed-size header,
 * the text whose length the header gives, then fixed-size recipient records up to the end. `why`
 * explains a refusal, but can also be set beside a returned job.
 */
#include "job_intake.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "unit_path.h"
#include "wire/job_file.h"

namespace zept::spreader {
namespace {

// A job of 20,000 recipients is about a megabyte; anything far beyond is no job.
constexpr std::streamsize kJobFileLimit = 16 << 20;
constexpr int kHighestEncoding = 4;

}  // namespace

std::optional<SlaveJob> decode_slave_job(std::string_view bytes, std::string& why) {
  why.clear();
  JobFileHeader header;
  if (!decode_job_header(bytes, header)) {
    why = "job file cut short in its header";
    return std::nullopt;
  }
  bytes.remove_prefix(kJobFileHeaderSize);
  // Checked before the text is cut out, since remove_prefix beyond the end of a string_view is
  // undefined.
  if (header.text_length < 0 || static_cast<size_t>(header.text_length) > bytes.size()) {
    why = "job file text length " + std::to_string(header.text_length) + " beyond its " +
          std::to_string(bytes.size()) + " bytes";
    return std::nullopt;
  }
  SlaveJob job;
  // Out-of-range encodings are clamped, not refused: -3 becomes 0 and 7 becomes 4.
  job.encoding = header.encoding < 0 ? 0 : header.encoding > kHighestEncoding ? kHighestEncoding : header.encoding;
  job.text = std::string(bytes.substr(0, static_cast<size_t>(header.text_length)));
  bytes.remove_prefix(static_cast<size_t>(header.text_length));
  while (bytes.size() >= kJobRecipientSize) {
    job.recipients.push_back(decode_recipient(bytes.substr(0, kJobRecipientSize)));
    bytes.remove_prefix(kJobRecipientSize);
  }
  if (!bytes.empty()) why = "last recipient record cut short (" + std::to_string(bytes.size()) + " bytes), left out";
  return job;
}

std::optional<SlaveJob> take_slave_job(const std::string& path, std::string& why) {
  const std::string host = unit_path(path);
  std::ifstream file(host, std::ios::binary);
  if (!file) {
    why = "cannot open the job file";
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  // The last read usually comes up short and fails, yet gcount still holds its bytes: a
  // 70,000-byte file arrives as 65,536 and then 4,464.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    bytes.append(buffer, static_cast<size_t>(file.gcount()));
    if (static_cast<std::streamsize>(bytes.size()) > kJobFileLimit) break;
  }
  file.close();
  // Removed before the size check and the decoding, so a refused file is gone as well.
  std::remove(host.c_str());
  if (static_cast<std::streamsize>(bytes.size()) > kJobFileLimit) {
    why = "job file larger than " + std::to_string(kJobFileLimit) + " bytes";
    return std::nullopt;
  }
  return decode_slave_job(bytes, why);
}

}  // namespace zept::spreader
