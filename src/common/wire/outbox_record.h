// The outbox record file: one sent message as msgcore hands it to txvault
// ("add" and the file's path). msgcore writes it, txvault reads and deletes
// it. The layout is described once (outbox_record.cpp) and both the reader
// and the writer walk that description; integers are 32-bit big-endian.
//
//   L1, recipients (L1 bytes, each item preceded by a one-character
//   separator), handler, enc_type, msgid, L2, text (L2 bytes), L3, user (L3)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zept {

// Handler codes of the record: who sent the message.
inline constexpr int32_t kOutboxHandlerLocal = 0;       // this unit
inline constexpr int32_t kOutboxHandlerFirstSlave = 1;  // 1 to 4: that slave
inline constexpr int32_t kOutboxHandlerLastSlave = 4;
inline constexpr int32_t kOutboxHandlerSeveralSlaves = 5;  // shared between slaves

// A record file larger than this is not a record (a real one holds at most a
// few request files' worth of text).
inline constexpr size_t kOutboxRecordMaxBytes = 1 << 20;

struct OutboxRecord {
  std::string recipients;  // as written: ",a,b" (the leading separator included)
  int32_t handler = kOutboxHandlerLocal;
  int32_t enc_type = 0;
  uint32_t msgid = 0;
  std::string text;
  std::string user;
};

enum class OutboxRecordError {
  none,
  cannot_open,  // missing or unreadable
  not_regular,  // a symbolic link, directory, device or pipe: never read
  too_large,
  truncated,   // the file ends inside a field
  bad_length,  // a length is negative or larger than what follows
};

const char* outbox_record_error_text(OutboxRecordError error);

std::string encode_outbox_record(const OutboxRecord& record);

// Decodes a whole record. Bytes after the last field are ignored.
OutboxRecordError decode_outbox_record(std::string_view bytes, OutboxRecord& record);

// Writes the record to the file at a unit path (created with mode 0600 when
// missing, truncated otherwise). False on any failure.
bool write_outbox_record_file(std::string_view path, const OutboxRecord& record);

// Reads the record of the regular file at a unit path; a symbolic link or
// anything but a regular file is not opened for reading.
OutboxRecordError read_outbox_record_file(std::string_view path, OutboxRecord& record);

// Offset of the handler field in an encoded record (just after the
// recipients), or -1 when the bytes are too short to tell.
long outbox_record_handler_offset(std::string_view bytes);

// Rewrites the handler field of the record file at a unit path in place (the
// load balancer's answer for a kept-back record). False on any failure.
bool set_outbox_record_handler(std::string_view path, int32_t handler);

}  // namespace zept
