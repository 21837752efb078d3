// Writing and reading whole buffers of a descriptor.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace zept {

// Writes every byte, retrying after interruptions and short writes. False
// on an error (errno tells which).
bool write_all(int fd, std::string_view bytes);

// Writes every byte at `offset` (pwrite), retrying as write_all does; the
// file grows when the offset lies past its end.
bool write_all_at(int fd, std::string_view bytes, off_t offset);

// Exactly `size` bytes from `offset` (pread); none when the file ends before
// them or on an error.
std::optional<std::string> read_exact_at(int fd, size_t size, off_t offset);

}  // namespace zept
