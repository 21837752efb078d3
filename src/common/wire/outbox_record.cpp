/*
 * Encodes and decodes outbox records and moves them to and from files. Encoder and decoder both
 * walk kLayout and choose the form of each field by its member type. The reader checks type and
 * size on the open file, collects the bytes within the limit and then decodes them. The two
 * handler functions skip the table and compute the field's place from the recipients length, so
 * they depend on recipients being first and handler second in kLayout.
 */
#include "wire/outbox_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <variant>

#include "big_endian.h"
#include "fd_io.h"
#include "unique_fd.h"
#include "unit_path.h"

namespace zept {
namespace {

// One field of the layout: a length-prefixed text or a 32-bit integer.
using FieldMember =
    std::variant<std::string OutboxRecord::*, int32_t OutboxRecord::*, uint32_t OutboxRecord::*>;

struct FieldDescription {
  const char* name;
  FieldMember member;
};

// The record layout, in file order.
constexpr std::array<FieldDescription, 6> kLayout{{
    {"recipients", &OutboxRecord::recipients},
    {"handler", &OutboxRecord::handler},
    {"enc_type", &OutboxRecord::enc_type},
    {"msgid", &OutboxRecord::msgid},
    {"text", &OutboxRecord::text},
    {"user", &OutboxRecord::user},
}};

// Joins several lambdas into one callable, so std::visit picks the one whose parameter matches the
// member pointer. A type in FieldMember without a matching lambda does not compile.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

const char* outbox_record_error_text(OutboxRecordError error) {
  switch (error) {
    case OutboxRecordError::none:
      return "ok";
    case OutboxRecordError::cannot_open:
      return "cannot be opened";
    case OutboxRecordError::not_regular:
      return "is not a regular file";
    case OutboxRecordError::too_large:
      return "is too large";
    case OutboxRecordError::truncated:
      return "is truncated";
    case OutboxRecordError::bad_length:
      return "holds a bad length";
  }
  // Reached only by a value outside the enumeration.
  return "is unreadable";
}

std::string encode_outbox_record(const OutboxRecord& record) {
  std::string out;
  for (const FieldDescription& field : kLayout) {
    std::visit(Overloaded{
                   [&](std::string OutboxRecord::*text) {
                     const std::string& value = record.*text;
                     append_be32(out, static_cast<int32_t>(value.size()));
                     out += value;
                   },
                   [&](int32_t OutboxRecord::*number) { append_be32(out, record.*number); },
                   [&](uint32_t OutboxRecord::*number) {
                     // The cast keeps the bit pattern: id 4294967295 is written as -1, and the
                     // decoder's cast turns it back.
                     append_be32(out, static_cast<int32_t>(record.*number));
                   },
               },
               field.member);
  }
  return out;
}

// Fields are gathered in a local record, so the caller's record stays unchanged on any error.
OutboxRecordError decode_outbox_record(std::string_view bytes, OutboxRecord& record) {
  if (bytes.size() > kOutboxRecordMaxBytes) return OutboxRecordError::too_large;
  OutboxRecord decoded;
  size_t offset = 0;
  for (const FieldDescription& field : kLayout) {
    int32_t number = 0;
    // Each field starts with four bytes, either the integer itself or the length of a text.
    if (!read_be32(bytes, offset, number)) return OutboxRecordError::truncated;
    offset += 4;
    OutboxRecordError error = OutboxRecordError::none;
    std::visit(Overloaded{
                   [&](std::string OutboxRecord::*text) {
                     // The length is compared with what is left after it: with 10 bytes in all and
                     // offset 4, a length of 6 fits and 7 is refused.
                     if (number < 0 || static_cast<size_t>(number) > bytes.size() - offset) {
                       error = OutboxRecordError::bad_length;
                       return;
                     }
                     decoded.*text = std::string(bytes.substr(offset, static_cast<size_t>(number)));
                     offset += static_cast<size_t>(number);
                   },
                   [&](int32_t OutboxRecord::*member) { decoded.*member = number; },
                   [&](uint32_t OutboxRecord::*member) {
                     decoded.*member = static_cast<uint32_t>(number);
                   },
               },
               field.member);
    // The lambda's return leaves only the lambda, so the error is carried out in a variable and
    // ends the walk here.
    if (error != OutboxRecordError::none) return error;
  }
  record = std::move(decoded);
  return OutboxRecordError::none;
}

bool write_outbox_record_file(std::string_view path, const OutboxRecord& record) {
  UniqueFd fd(
      ::open(unit_path(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return false;
  // The open has already emptied the file, so a failed write can leave it empty or partly written.
  return write_all(fd.get(), encode_outbox_record(record));
}

OutboxRecordError read_outbox_record_file(std::string_view path, OutboxRecord& record) {
  // No following of links and no waiting on a pipe: the name comes from a
  // request and the directory is writable by everyone.
  UniqueFd fd(::open(unit_path(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  // With O_NOFOLLOW, opening a symbolic link fails with ELOOP, which is told apart from a missing
  // file.
  if (!fd) return errno == ELOOP ? OutboxRecordError::not_regular : OutboxRecordError::cannot_open;
  struct stat info;
  // Asks about the open descriptor rather than the path, so the file checked is the file read even
  // if the name is replaced meanwhile.
  if (fstat(fd.get(), &info) != 0) return OutboxRecordError::cannot_open;
  if (!S_ISREG(info.st_mode)) return OutboxRecordError::not_regular;
  if (static_cast<unsigned long long>(info.st_size) > kOutboxRecordMaxBytes)
    return OutboxRecordError::too_large;
  std::string bytes;
  char buffer[8192];
  while (true) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return OutboxRecordError::cannot_open;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    // The file may grow after fstat, so the limit is checked again while reading; at most one
    // buffer beyond it is held.
    if (bytes.size() > kOutboxRecordMaxBytes) return OutboxRecordError::too_large;
  }
  return decode_outbox_record(bytes, record);
}

// Recipients ",a,b" have length 4, so the handler is at offset 8 and at least 12 bytes are needed.
long outbox_record_handler_offset(std::string_view bytes) {
  int32_t recipients_length = 0;
  if (!read_be32(bytes, 0, recipients_length) || recipients_length < 0) return -1;
  size_t offset = 4 + static_cast<size_t>(recipients_length);
  // The first test keeps the subtraction from wrapping below zero.
  if (offset > bytes.size() || bytes.size() - offset < 4) return -1;
  return static_cast<long>(offset);
}

// Reads just the recipients length, then overwrites four bytes; the rest of the record is neither
// decoded nor changed.
bool set_outbox_record_handler(std::string_view path, int32_t handler) {
  UniqueFd fd(::open(unit_path(path).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return false;
  unsigned char head[4];
  if (::pread(fd.get(), head, 4, 0) != 4) return false;
  int32_t recipients_length = get_be32_signed(head);
  if (recipients_length < 0) return false;
  off_t offset = 4 + static_cast<off_t>(recipients_length);
  struct stat info;
  // Without the size check pwrite could extend a file that ends before or inside the handler
  // field.
  if (fstat(fd.get(), &info) != 0 || info.st_size < offset + 4) return false;
  unsigned char value[4];
  put_be32_signed(value, handler);
  return ::pwrite(fd.get(), value, 4, offset) == 4;
}

}  // namespace zept
