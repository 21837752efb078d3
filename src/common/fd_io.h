// Writing a whole buffer to a descriptor.
#pragma once

#include <string_view>

namespace zept {

// Writes every byte, retrying after interruptions and short writes. False
// on an error (errno tells which).
bool write_all(int fd, std::string_view bytes);

}  // namespace zept
