// The files msgcore makes in the temporary directories, which everyone may
// write: new names only, never through an existing name or link, and reads
// that never follow a link or wait on a pipe. Paths are host paths unless
// the name says otherwise.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zept::msgcore {

// A new temporary name under /var/tmp starting with `stem` (the file is made,
// empty); a unit path, or "" on failure.
std::string new_temporary_name(const char* stem);

// A unit path made of a new temporary name (as above) and `suffix`, the
// decimal fields job and request names carry; the bare name is removed
// again. "" on failure.
std::string new_suffixed_name(const char* stem, std::string_view suffix);

// Reads at most `limit` bytes of the regular file at a host path, never
// following a symbolic link and never waiting on a pipe. With `whole_only`
// a larger file is refused.
bool read_regular_file(const std::string& host_path, size_t limit, std::string& out,
                       bool whole_only);

}  // namespace zept::msgcore
