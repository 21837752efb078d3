// Listing the files of a hand-over spool (inbox_spool.h, outbox_pending.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zept {

// The names of the regular files of this process's user directly in the
// directory at the unit path `dir` that `wanted` accepts, sorted. Links are
// never followed, neither for the directory nor for its entries.
std::vector<std::string> own_regular_files(std::string_view dir,
                                           const std::function<bool(std::string_view)>& wanted);

// A name made of `prefix` and exactly `digits` decimal digits.
bool is_numbered_name(std::string_view name, std::string_view prefix, size_t digits);

}  // namespace zept
