// Paths of the unit as seen from this host.
//
// Every absolute path of the unit goes through unit_path(): the value of
// ZEPT_ROOT is put in front (unset or empty: the path as written, which is
// what the unit itself uses). /proc is never prefixed.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zept {

// The unit root, "" when ZEPT_ROOT is unset or empty. Read once per process.
const std::string& unit_root();

// The host path of a unit path.
std::string unit_path(std::string_view path);

// The unit path of a host path under the root (the root removed), or the
// host path unchanged when it is not under the root.
std::string unit_path_of_host(std::string_view host_path);

// True when `path` is an absolute unit path with no ".." component and no
// empty name, and lies inside one of the directories (or is one of the fixed
// files) of `allowed`. Entries of `allowed` ending in '/' are directories,
// others are exact file names.
bool unit_path_inside(std::string_view path,
                      std::initializer_list<std::string_view> allowed);

// A file directly inside one of the unit's temporary directories (/tmp,
// /var/tmp): the only place a request may name a file to read, move or delete.
// Callers that also accept a fixed hand-over file under /var/run use
// unit_path_inside() with that file added.
bool is_request_file_path(std::string_view path);

// An absolute unit path with no ".." component (for paths a reply names).
bool is_plain_absolute_path(std::string_view path);

}  // namespace zept
